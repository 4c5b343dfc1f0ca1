/*
 * Loads a tiny QML document that imports the library's module, to get its types registered.
 */
#include "support/QmlModule.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace mivora::test {

bool importLibraryModule()
{
    // The engine may go at the end: QML type registrations belong to the process.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport MivoraChat\nQtObject {}", QUrl());
    if (!component.isReady())
        ADD_FAILURE() << "the module did not load: " << component.errorString().toStdString();
    return component.isReady();
}

} // namespace mivora::test
