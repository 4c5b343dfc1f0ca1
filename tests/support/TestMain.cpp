// GoogleTest main with the Qt application object the library expects. Model
// tester reports and QML warnings fail the test that caused them.
#include "support/FailOnWarnings.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Without a display (a plain terminal) the offscreen platform keeps tests runnable.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MivoraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("mivora-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    mivora::test::installFailOnWarnings();
    return RUN_ALL_TESTS();
}
