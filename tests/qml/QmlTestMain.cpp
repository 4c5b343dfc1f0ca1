// Qt Quick Test runner of tests/qml. A QML or JavaScript warning during the
// run fails it, even when every test function passed.
#include <QtQuickTest/quicktest.h>

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;
QList<QString> qmlWarnings;

bool isQmlWarning(const char *category, const QString &message)
{
    const QLatin1StringView name(category ? category : "default");
    if (name == QLatin1StringView("qml") || name == QLatin1StringView("js")
        || name.startsWith(QLatin1StringView("qt.qml")))
        return true;
    static const QRegularExpression qmlLocation(QStringLiteral("\\.qml:\\d+"));
    return name == QLatin1StringView("default") && qmlLocation.match(message).hasMatch();
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isQmlWarning(context.category, message))
        qmlWarnings.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // Installed once the test library has its own handler, so both see each message.
    void qmlEngineAvailable(QQmlEngine *)
    {
        if (!previousHandler)
            previousHandler = qInstallMessageHandler(&handle);
    }
};

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    const int status = quick_test_main_with_setup(argc, argv, "mivora_qml", QUICK_TEST_SOURCE_DIR, &setup);
    if (previousHandler)
        qInstallMessageHandler(previousHandler);
    for (const QString &warning : std::as_const(qmlWarnings))
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    return status != 0 ? status : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "QmlTestMain.moc"
