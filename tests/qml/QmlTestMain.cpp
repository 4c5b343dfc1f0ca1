// Qt Quick Test runner of tests/qml. An error or warning the QML engine
// reports (a failed binding, a missing name, a type error, a binding loop)
// fails the run, even when every test function passed.
#include "QmlTesting.h"

#include <QtQuickTest/quicktest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

// Wheel events as a mouse wheel or a touchpad sends them, with the phase and
// pixel delta that QtTest's mouseWheel() cannot give.
class WheelTesting : public QObject
{
    Q_OBJECT

public:
    WheelTesting() { clock.start(); }

    // A turn at (x, y) of `item`: `angle` in eighths of a degree (120 a notch),
    // `pixels` as a touchpad gives them (0: none), `phase` a Qt::ScrollPhase.
    Q_INVOKABLE bool scroll(QQuickItem *item, qreal x, qreal y, int angle, int pixels, int phase) const
    {
        if (!item || !item->window())
            return false;
        const QPointF at = item->mapToScene(QPointF(x, y));
        const auto scrollPhase = static_cast<Qt::ScrollPhase>(phase);
        QWheelEvent event(at, item->window()->mapToGlobal(at), QPoint(0, pixels), QPoint(0, angle), Qt::NoButton,
            Qt::NoModifier, scrollPhase, false,
            pixels != 0 ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
        event.setTimestamp(static_cast<ulong>(clock.elapsed()));
        QCoreApplication::sendEvent(item->window(), &event);
        return true;
    }

private:
    QElapsedTimer clock;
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
        registerPointerTesting(this);
        registerFrameTesting(this);
        registerOwned<FocusTesting>("FocusTesting", this);
        registerOwned<WheelTesting>("WheelTesting", this);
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
    // Qt Quick Test's waitForRendering() waits on a signal spy for the window's
    // frameSwapped(); the threaded render loop emits it on the render thread,
    // which can write into a spy that the test thread has just destroyed. The
    // basic loop renders and emits on the test thread. Scenes that also run on
    // the threaded loop (tests/CMakeLists.txt sets QSG_RENDER_LOOP for them)
    // wait with FrameTesting.waitForFrame instead.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // Qt Quick deletes some of a window's scene graph objects with deleteLater()
    // when the window goes, which the test runner does after its event loop's
    // end: they are deleted before the application.
    qAddPostRoutine([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    Setup setup;
    const int status = quick_test_main_with_setup(argc, argv, "mivora_qml", QUICK_TEST_SOURCE_DIR, &setup);
    for (const QString &warning : std::as_const(qmlWarnings))
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are checked here, with every thread left standing idle, not at
    // exit: there the GL driver's and other libraries' threads are joined as
    // the check starts, and LeakSanitizer's tracer can crash on a thread that
    // is in the middle of exiting ("Tracer caught signal 11"). The pool's
    // threads, which end on their own when idle, are ended first (the pool
    // goes with the application in some Qt versions).
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->waitForDone();
    __lsan_do_leak_check();
#endif
    return status != 0 ? status : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "QmlTestMain.moc"
