/*
 * Checks that the symbol names the library may show can be drawn from the icon font it ships. The
 * first test ties each mapped name to a character the font really has, so the later ones need only
 * ask isMapped. Those gather names from different places: a text scan of the sources, the button,
 * log level and log scope functions, the symbols picked for files, and the demo server's fixtures.
 * The scan and the fixtures are read below MIVORA_SOURCE_DIR, so the source tree must be there
 * when the tests run.
 */
#include "symbols/SymbolGlyphs.h"
#include "logging/LogLevel.h"
#include "logging/SUILogScope.h"
#include "model/Session.h"
#include "symbols/SFSymbol.h"
#include "ui/StandardButtonType.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace mivora;

TEST(SymbolGlyphs, EveryMappedNameIsAGlyphOfTheShippedFont)
{
    // Loaded straight from the resource, so the check does not depend on the font having been
    // registered by fontFamily(). The size plays no part in which characters are supported.
    const QRawFont font(QStringLiteral(":/mivora.chat.sdk/fonts/MaterialIcons-Regular.ttf"), 24);
    ASSERT_TRUE(font.isValid());
    const QStringList names = SymbolGlyphs::mappedNames();
    // A floor, not an exact count: it keeps the loop from passing on an empty or badly shortened
    // list.
    EXPECT_GE(names.size(), 70);
    for (const QString &name : names) {
        const QChar glyph = SymbolGlyphs::glyphFor(name);
        EXPECT_TRUE(SymbolGlyphs::isMapped(name));
        EXPECT_FALSE(glyph.isNull()) << qPrintable(name);
        EXPECT_TRUE(font.supportsCharacter(glyph)) << qPrintable(name);
    }
}

namespace {

// The symbol names the library's sources name: every catalogue name written as
// a text literal with a dot in it (C++ and QML), and in QML every catalogue name
// given to a symbol property ("symbol: ...", "name: ..." and the like).
QSet<QString> namesInSources()
{
    // Only lower-case letters, digits and dots may stand between the quotes, so a literal with a
    // space, slash or capital is never taken for a name.
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z0-9.]+)")re"));
    static const QRegularExpression symbolProperty(
        QStringLiteral(R"re(\b(symbol|symbolName|actionSymbol|name|imageName)\s*:)re"));
    QSet<QString> names;
    QDirIterator files(QStringLiteral(MIVORA_SOURCE_DIR "/src"), {QStringLiteral("*.qml"),
        QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral("/src/symbols/SF")))
            continue; // the catalogue itself
        QFile file(path);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one. An unreadable file fails the test and adds no names.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const bool qml = path.endsWith(QStringLiteral(".qml"));
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.trimmed().startsWith(QStringLiteral("//")))
                continue;
            // Judged for the whole line: in QML, symbol: "star" counts without a dot. In C++ a
            // bare "star" is passed over, as it may be an ordinary word.
            const bool symbolLine = qml && symbolProperty.match(line).hasMatch();
            for (auto it = literal.globalMatch(line); it.hasNext();) {
                const QString text = it.next().captured(1);
                if ((text.contains(u'.') || symbolLine) && SFSymbol::fromRawValue(text))
                    names.insert(text);
            }
        }
    }
    return names;
}

} // namespace

TEST(SymbolGlyphs, EveryNameTheLibraryUsesHasAGlyph)
{
    QSet<QString> names = namesInSources();
    EXPECT_GE(names.size(), 30); // the scan finds them
    // Taken from the functions themselves, since a name without a dot in C++ would slip through
    // the scan.
    for (const StandardButtonType type : standardButton::allCases())
        names.insert(standardButton::imageName(type));
    // Each level from 0 to 6 must convert, as the result is dereferenced unchecked.
    for (int level = 0; level <= 6; ++level)
        names.insert(logLevelEmoji(*logLevelFromRawValue(level)));
    for (const SUILogScope scope : allLogScopes())
        names.insert(logScopeSymbol(scope));
    for (const QString &name : std::as_const(names))
        EXPECT_TRUE(SymbolGlyphs::isMapped(name)) << qPrintable(name);
}

TEST(SymbolGlyphs, SymbolsTheLibraryPicksItselfAreMapped)
{
    // Every document symbol, and the session fallback symbol.
    for (const char *file : {"a.doc", "a.xlsx", "a.ppt", "a.pdf", "a.txt", "a.jpg", "a.png", "a.gif", "a.mp3",
             "a.wav", "a.mov", "a.zip", "a.html", "a"}) {
        const QString name = SFSymbol::symbolForFileUrl(QUrl::fromLocalFile(QLatin1String(file))).name();
        EXPECT_TRUE(SymbolGlyphs::isMapped(name)) << qPrintable(name);
    }
    EXPECT_TRUE(SymbolGlyphs::isMapped(SFSymbol(SFSymbol::bubbleLeftAndBubbleRightFill).name()));
}

TEST(SymbolGlyphs, OtherNamesDrawNothingAndAreLoggedOnce)
{
    // Static because the handler has to be a plain function pointer, so its lambda cannot capture
    // a local.
    static QStringList logged;
    // Replaces the handler in place, so the warnings provoked here do not reach it. It has to be
    // put back before the test ends.
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
              if (type == QtWarningMsg && qstrcmp(context.category, "mivora.core") == 0)
                  logged.append(text);
          });
    const SymbolGlyphs glyphs;
    // Six entries but five distinct names, as no.such.symbol comes twice; hence the five log lines
    // expected below. yensign is a real catalogue name that has no glyph.
    for (const char16_t *name : {u"", u"no.such.symbol", u"Doc.fill", u"doc.fill ", u"yensign", u"no.such.symbol"}) {
        EXPECT_FALSE(SymbolGlyphs::isMapped(name));
        EXPECT_TRUE(SymbolGlyphs::glyphFor(name).isNull());
        EXPECT_EQ(glyphs.glyph(QString::fromUtf16(name)), QString());
    }
    // Asked while messages are still collected, so a warning about a mapped name would raise the
    // count above five.
    EXPECT_EQ(glyphs.glyph(QStringLiteral("doc.fill")), QString(SymbolGlyphs::glyphFor(u"doc.fill")));
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged.size(), 5) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("no glyph for the symbol name \"no.such.symbol\"; it draws nothing")))
        << logged.join(u'\n').toStdString();
}

TEST(SymbolGlyphs, FontIsRegisteredOnFirstUse)
{
    // Must come before the look into the font database, since this call is what registers the
    // font.
    const QString family = SymbolGlyphs::fontFamily();
    EXPECT_EQ(family, QStringLiteral("Material Icons"));
    EXPECT_TRUE(QFontDatabase::families().contains(family));
}

// Session badges show the symbol nearest to the server's icon text: the demo
// server's icons (sessions and the widget's channels) each draw a glyph.
TEST(SymbolGlyphs, TheDemoServersIconsDrawAGlyph)
{
    // Matches the raw text instead of parsed JSON, so an icon is found at whatever depth it sits,
    // an empty one included.
    static const QRegularExpression icon(QStringLiteral(R"re("icon"\s*:\s*"([^"]*)")re"));
    int icons = 0;
    for (const char *fixture : {"sessions.json", "widget-settings.json"}) {
        QFile file(QStringLiteral(MIVORA_SOURCE_DIR "/devserver/fixtures/") + QLatin1String(fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture;
        // The loop step counts matches over both files, for the floor at the end that catches a
        // pattern finding nothing.
        for (auto it = icon.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext(); ++icons) {
            Session::Theme theme;
            theme.icon = it.next().captured(1);
            const QString name = theme.symbol().name();
            EXPECT_TRUE(SymbolGlyphs::isMapped(name)) << qPrintable(theme.icon) << " -> " << qPrintable(name);
        }
    }
    EXPECT_GE(icons, 4);
}
