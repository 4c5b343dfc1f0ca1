#include "core/MainThread.h"
#include "core/DateError.h"
#include "core/Throwing.h"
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

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace mivora;

TEST(MainThread, RunsLaterInOrderOnTheGuiThread)
{
    QList<int> order;
    runOnMain([&] { order.append(1); });
    runOnMainQueue([&] { order.append(2); });
    runOnMainActor([&] { order.append(3); });
    EXPECT_TRUE(order.isEmpty()); // never inline
    QThread *ranOn = nullptr;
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
        co_return;
    });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(test::waitUntil([&] { return finished && threw; }));
}

TEST(MainThread, EscapedErrorsGoToTheReporterNotTheEventLoop)
{
    QStringList reported;
    setEscapedErrorReporter([&](const QString &message, std::exception_ptr error) {
        try {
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
    runOnMain([&] { after = true; });
    const bool done = test::waitUntil([&] { return after && reported.size() == 2; });
    setEscapedErrorReporter({});
    ASSERT_TRUE(done) << reported.join(u'|').toStdString();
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
    EXPECT_EQ(unwrapOrThrow(shared, error), shared);
    EXPECT_THROW(unwrapOrThrow(std::shared_ptr<int>(), error), DateError);
    int value = 1;
    EXPECT_EQ(unwrapOrThrow(&value, error), &value);
    EXPECT_THROW(unwrapOrThrow(static_cast<int *>(nullptr), error), DateError);

    EXPECT_NO_THROW(trueOrThrow(true, error));
    EXPECT_THROW(trueOrThrow(false, error), DateError);
}

TEST(UiHelpers, ScreenSizeAndKeyWindow)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ui::screenWidth(), screen->size().width());
    EXPECT_EQ(ui::screenHeight(), screen->size().height());
    QWindow *expected = QGuiApplication::applicationState() == Qt::ApplicationActive
        ? QGuiApplication::focusWindow()
        : nullptr;
    EXPECT_EQ(ui::keyWindow(), expected);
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
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    auto *field = window->findChild<QQuickItem *>(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasActiveFocus(); }, std::chrono::seconds(5)));

    int ran = 0;
    ui::endEditing([&] { ++ran; });
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_EQ(ran, 1);
    // Nothing being edited: the action still runs.
    ui::endEditing([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    ui::endEditing();
}
