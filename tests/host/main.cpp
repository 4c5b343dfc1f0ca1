// Loads Main.qml, which uses the library's QML types, and checks what it drew.
// Exit status 0 and one line "host ok <version>" when all worked.
#include "core/Library.h"
#include "symbols/SymbolGlyphs.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // No import path of its own: linking the library is all `import MivoraChat` needs.
    QQmlApplicationEngine engine;
    bool warned = false;
    QObject::connect(&engine, &QQmlEngine::warnings, [&warned](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            std::fprintf(stderr, "%s\n", qPrintable(warning.toString()));
        warned = true;
    });
    engine.load(QUrl(QStringLiteral("qrc:/host/Main.qml")));
    if (engine.rootObjects().isEmpty() || warned)
        return 1;
    QObject *root = engine.rootObjects().constFirst();
    auto *label = root->findChild<QQuickItem *>(QStringLiteral("label"));
    const QString glyph = root->property("glyph").toString();
    if (!label || label->property("symbol").toString() != QStringLiteral("doc.fill")
        || glyph != QString(mivora::SymbolGlyphs::glyphFor(u"doc.fill"))) {
        std::fprintf(stderr, "the library's QML types did not draw\n");
        return 1;
    }
    std::printf("host ok %s\n", qPrintable(mivora::libraryVersion()));
    return 0;
}
