/*
 * Checks how work reaches the GUI thread and where its errors go, then the helpers that throw a
 * given error, and the UI helpers for windows and focus. Plain calls and coroutines are queued and
 * run only when the event loop turns, which the tests bring about with test::waitUntil. Two calls
 * are queued during static initialization, before there is an application object. The error
 * reporter is shared by the whole process, so a test that sets one has to take it off again.
 */
#include "core/MainThread.h"
#include "core/DateError.h"
#include "core/Throwing.h"
#include "network/ClientError.h"
#include "ui/UiHelpers.h"

#include "support/Wait.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace mivora;

namespace {

// Work submitted before main() makes the application object.
QList<int> &earlyRuns()
{
    // Built on first use, so the list is ready whenever the early work asks for it.
    static QList<int> runs;
    return runs;
}
// Stays null until the second early call has run.
QThread *earlyThread = nullptr;
// The initializer is the point here: it runs before main() and queues both calls. They capture
// nothing and touch only static data, so they may run at any later time.
const bool submittedEarly = [] {
    runOnMain([] { earlyRuns().append(1); });
    runOnMain([] {
        earlyRuns().append(2);
        earlyThread = QThread::currentThread();
    });
    return true;
}();

} // namespace

TEST(MainThread, WorkSubmittedBeforeTheApplicationRunsOnceItExists)
{
    ASSERT_TRUE(submittedEarly);
    // Waiting for at least two lets a call that ran twice end the wait and show up in the
    // comparison below, instead of as a timeout.
    ASSERT_TRUE(test::waitUntil([] { return earlyRuns().size() >= 2; }));
    EXPECT_EQ(earlyRuns(), (QList<int> {1, 2}));
    EXPECT_EQ(earlyThread, QCoreApplication::instance()->thread());
}

TEST(MainThread, RunsLaterInOrderOnTheGuiThread)
{
    QList<int> order;
    // The three functions have to share one order, so each is given one number.
    runOnMain([&] { order.append(1); });
    runOnMainQueue([&] { order.append(2); });
    runOnMainActor([&] { order.append(3); });
    EXPECT_TRUE(order.isEmpty()); // never inline
    QThread *ranOn = nullptr;
    // The worker has ended before the event loop turns again, so its call is queued behind 1 to 3
    // and has to run although the thread that submitted it is gone.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        runOnMain([&] {
            ranOn = QThread::currentThread();
            order.append(4);
        });
    }));
    worker->start();
    worker->wait();
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (QList<int> {1, 2, 3, 4}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(MainThread, AsyncBodyRunsAndEscapedErrorsStop)
{
    bool finished = false;
    // The captures live in the lambda object, not in the coroutine frame, so the body has to be
    // kept alive while the coroutine is suspended on the timer.
    asyncOnMainActor([&]() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
        finished = true;
    });
    bool threw = false;
    asyncOnMainActor([&]() -> QCoro::Task<> {
        threw = true;
        throw DateError(DateError::Kind::invalidFormat);
        // Never reached, but it makes the lambda a coroutine; without it the body would be a plain
        // function that throws before any task exists.
        co_return;
    });
    // The timer can fire only once the event loop turns, so the first body cannot be done yet.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(test::waitUntil([&] { return finished && threw; }));
}

TEST(MainThread, EscapedErrorsGoToTheReporterNotTheEventLoop)
{
    QStringList reported;
    setEscapedErrorReporter([&](const QString &message, std::exception_ptr error) {
        try {
            // An exception_ptr can be looked into only by rethrowing it. The message is recorded
            // only if the error still arrives as a DateError.
            std::rethrow_exception(error);
        } catch (const DateError &) {
            reported.append(message);
        }
    });
    bool after = false;
    runOnMain([] { throw DateError(DateError::Kind::invalidFormat); });
    asyncOnMainActor([]() -> QCoro::Task<> {
        throw DateError(DateError::Kind::invalidFormat);
        co_return;
    });
    // Queued last, so it shows that neither error kept later work from running.
    runOnMain([&] { after = true; });
    const bool done = test::waitUntil([&] { return after && reported.size() == 2; });
    // Taken off before the assertions: the reporter refers to locals of this test, and ASSERT_TRUE
    // returns on failure.
    setEscapedErrorReporter({});
    ASSERT_TRUE(done) << reported.join(u'|').toStdString();
    // The messages tell a plain call from a coroutine, and their order is the order of submission.
    EXPECT_EQ(reported,
        (QStringList {QStringLiteral("Error escaped a main-thread call"),
            QStringLiteral("Error escaped a main-thread task")}));
}

TEST(Throwing, UnwrapAndTrueOrThrow)
{
    const DateError error(DateError::Kind::valueNotFound);
    EXPECT_EQ(unwrapOrThrow(std::optional<int>(5), error), 5);
    try {
        unwrapOrThrow(std::optional<int>(), error);
        FAIL() << "no throw";
    } catch (const DateError &e) {
        EXPECT_EQ(e.kind(), DateError::Kind::valueNotFound);
        EXPECT_EQ(e.localizedDescription(), error.localizedDescription());
    }
    auto shared = std::make_shared<int>(7);
    // An optional gives its value, but a pointer comes back as the pointer itself, with null as
    // the missing case.
    EXPECT_EQ(unwrapOrThrow(shared, error), shared);
    EXPECT_THROW(unwrapOrThrow(std::shared_ptr<int>(), error), DateError);
    int value = 1;
    EXPECT_EQ(unwrapOrThrow(&value, error), &value);
    // The cast gives the null a pointee type, which a bare nullptr does not carry.
    EXPECT_THROW(unwrapOrThrow(static_cast<int *>(nullptr), error), DateError);

    EXPECT_NO_THROW(trueOrThrow(true, error));
    EXPECT_THROW(trueOrThrow(false, error), DateError);
}

// An error given through a reference to a base class is thrown as its own class.
TEST(Throwing, ThrowsTheErrorsOwnClass)
{
    const DateError date(DateError::Kind::valueNotFound);
    const ClientError::Unexpected unexpected(QStringLiteral("boom"));
    // Each helper sees the error only as const Error &, where a plain throw of the parameter would
    // copy just the Error part.
    const std::function<void(const Error &)> throwers[] = {
        [](const Error &e) { unwrapOrThrow(std::optional<int>(), e); },
        [](const Error &e) { unwrapOrThrow(std::shared_ptr<int>(), e); },
        [](const Error &e) { trueOrThrow(false, e); },
    };
    for (const Error *error : {static_cast<const Error *>(&date), static_cast<const Error *>(&unexpected)}) {
        for (const auto &thrower : throwers) {
            try {
                thrower(*error);
                ADD_FAILURE() << "no throw";
            } catch (const Error &caught) {
                // typeid on a reference to a polymorphic class gives the class of the actual
                // object, so a sliced copy would show as Error.
                EXPECT_EQ(typeid(caught), typeid(*error)) << typeid(caught).name();
                EXPECT_EQ(caught.localizedDescription(), error->localizedDescription());
            }
        }
    }
    // The same one level down: the static type is ClientError, the class thrown has to be
    // Unexpected.
    const ClientError &base = unexpected;
    EXPECT_THROW(trueOrThrow(false, base), ClientError::Unexpected);
}

namespace {

// A host's own error classes: they override nothing of the library's.
class HostError : public Error
{
public:
    using Error::Error;
};

// Adds no data, so only its type can show that a helper threw just the DateError part.
class HostDateError : public DateError
{
public:
    using DateError::DateError;
};

// Throws `error` through each helper, given as its own class; the classes thrown.
template<class E> std::vector<const std::type_info *> thrownClasses(const E &error)
{
    // Objects given by typeid live as long as the program, so the pointers stay valid after the
    // caught error and the one passed in are gone.
    std::vector<const std::type_info *> thrown;
    const std::function<void()> throwers[] = {
        [&] { unwrapOrThrow(std::optional<int>(), error); },
        [&] { unwrapOrThrow(std::shared_ptr<int>(), error); },
        [&] { unwrapOrThrow(static_cast<int *>(nullptr), error); },
        [&] { trueOrThrow(false, error); },
    };
    for (const auto &thrower : throwers) {
        try {
            thrower();
            // Stands for a helper that did not throw; void equals no error class, so the caller's
            // comparison fails.
            thrown.push_back(&typeid(void));
        } catch (const Error &caught) {
            EXPECT_EQ(caught.localizedDescription(), error.localizedDescription());
            thrown.push_back(&typeid(caught));
        }
    }
    return thrown;
}

} // namespace

// A host's error class given as itself is thrown as itself, whether it derives
// from the library's base class or from one of its error classes.
TEST(Throwing, ThrowsAHostsErrorClassAsItself)
{
    for (const std::type_info *thrown : thrownClasses(HostError(QStringLiteral("host failure"))))
        EXPECT_EQ(*thrown, typeid(HostError)) << thrown->name();
    for (const std::type_info *thrown : thrownClasses(HostDateError(DateError::Kind::valueNotFound)))
        EXPECT_EQ(*thrown, typeid(HostDateError)) << thrown->name();
    EXPECT_THROW(trueOrThrow(false, HostError(QStringLiteral("x"))), HostError);
}

// X focus moved off every window of the application makes it inactive: no key
// window then. The screen's size is the X screen's.
TEST(UiHelpers, KeyWindowOnlyWhileTheApplicationIsActive)
{
    // Null when Qt runs on a platform plugin other than xcb; the focus changes below need the X
    // connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        GTEST_SKIP() << "needs an X display";
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *xScreen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    ASSERT_NE(xScreen, nullptr);
    // X counts device pixels, Qt device-independent ones: 1920 pixels at a ratio of 2 are a width
    // of 960.
    const qreal ratio = qGuiApp->devicePixelRatio();
    EXPECT_EQ(ui::screenWidth(), xScreen->width_in_pixels / ratio);
    EXPECT_EQ(ui::screenHeight(), xScreen->height_in_pixels / ratio);

    QWindow window;
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    // requestActivate only asks for the focus; it arrives with a later event.
    ASSERT_TRUE(test::waitUntil([&] { return ui::keyWindow() == &window; }, std::chrono::seconds(5)));

    // Sent straight to the X server, so that the focus leaves the window while it stays open.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // xcb buffers requests; without the flush the server might not see this one while the test
    // waits.
    xcb_flush(connection);
    ASSERT_TRUE(test::waitUntil(
        [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, std::chrono::seconds(5)));
    EXPECT_EQ(ui::keyWindow(), nullptr);
    // The window is still shown, so the null above comes from the lost activation and not from a
    // closed window.
    EXPECT_TRUE(window.isVisible());

    // With the focus back on the window, it has to become the key window again.
    xcb_set_input_focus(
        connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_TRUE(test::waitUntil([&] { return ui::keyWindow() == &window; }, std::chrono::seconds(5)));
}

TEST(UiHelpers, EndEditingTakesTheFocusAndRunsTheAction)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\n"
        "Window { width: 200; height: 100; visible: true\n"
        "  TextInput { objectName: 'field'; width: 100; height: 20; focus: true; text: 'typed' } }",
        QUrl());
    // Declared after the engine and the component, so the window is destroyed before them.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    // An item has active focus only in an active window, so the window is activated before the
    // field is given the focus.
    window->requestActivate();
    auto *field = window->findChild<QQuickItem *>(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasActiveFocus(); }, std::chrono::seconds(5)));

    int ran = 0;
    ui::endEditing([&] { ++ran; });
    // Checked without a wait: the focus has to be gone and the action run by the time endEditing
    // returns.
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_EQ(ran, 1);
    // Nothing being edited: the action still runs.
    ui::endEditing([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    // The action may be left out.
    ui::endEditing();
}
