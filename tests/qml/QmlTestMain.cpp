// Qt Quick Test runner of tests/qml. An error or warning the QML engine
// reports (a failed binding, a missing name, a type error, a binding loop)
// fails the run, even when every test function passed.
#include "QmlTesting.h"

#include <QtQuickTest/quicktest.h>

#include <QGuiApplication>
#include <QList>
#include <QQmlEngine>
#include <QQmlError>
#include <QString>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdio>

namespace {

QList<QString> qmlWarnings;

// What the Qt Quick tests need beyond the library: where screenshots go.
class TestSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotDirectory READ screenshotDirectory CONSTANT)

public:
    using QObject::QObject;
    QString screenshotDirectory() const { return QStringLiteral(MIVORA_SCREENSHOT_DIR); }
};

// Moves the X keyboard focus away from every window of the test, so that the
// application turns inactive, and back to a window.
class FocusTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool dropFocus() const
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return false;
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
        return true;
    }
    // The same server time as dropFocus(): Qt's own activation would be older and ignored.
    Q_INVOKABLE bool focus(QWindow *window) const
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !window)
            return false;
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
            static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
        return true;
    }
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        registerAppTesting(this);
        registerBubbleTesting(this);
        registerScreenTesting(this);
        registerOwned<FocusTesting>("FocusTesting", this);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmlRegisterSingletonInstance("MivoraTest", 1, 0, "TestSupport", new TestSupport(engine));
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                qmlWarnings.append(warning.toString());
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    const int status = quick_test_main_with_setup(argc, argv, "mivora_qml", QUICK_TEST_SOURCE_DIR, &setup);
    for (const QString &warning : std::as_const(qmlWarnings))
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    return status != 0 ? status : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "QmlTestMain.moc"
