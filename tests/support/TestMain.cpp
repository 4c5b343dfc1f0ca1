// GoogleTest main with the Qt application object the library expects. Model
// tester reports and QML warnings fail the test that caused them.
#include "support/FailOnWarnings.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Test programs run in parallel: each gets its own app folders below the
// ones it was given, so that none sees the files another is writing.
void useOwnAppFolders(const char *program)
{
    const QByteArray name = QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit();
    const QByteArray home = qgetenv("HOME");
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_CACHE_HOME", "/.cache"}};
    for (const auto &[variable, fallback] : folders) {
        QByteArray base = qgetenv(variable);
        if (base.isEmpty())
            base = home + fallback;
        qputenv(variable, base + "/mivora-tests/" + name);
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOwnAppFolders(argv[0]);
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
