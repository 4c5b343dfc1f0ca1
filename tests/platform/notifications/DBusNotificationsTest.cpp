// The freedesktop backend against a notification service of the test's own
// on the session bus.
#include "platform/notifications/DBusUserNotificationCenter.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"

#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// A name of the test's own, so a desktop's real notification service on the same bus is neither
// called nor pushed aside.
const QString serviceName = QStringLiteral("org.mivora.test.Notifications");

// Plays the notification service. The class info sets the interface name under which slots and
// signals are exported, and their C++ names and parameter types become the D-Bus members: Notify
// takes susssasa{sv}i and returns u. Changing a parameter type here changes the signature that
// callers have to match.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Filled by position in Notify, so the fields must keep the order of its parameters.
    struct Call
    {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append(Call {appName, replacesId, icon, summary, body, actions, hints, timeout});
        // The size after appending serves as the id: the first call gets 1, the third gets 3. Zero
        // is never handed out, as in the protocol it means "replaces nothing".
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    // Emitting these from a test sends them over the bus, since the object is registered with its
    // signals exported.
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

class Recorder : public UserNotificationCenterDelegate
{
public:
    QList<NotificationResponse> responses;
    void didReceive(UserNotificationCenter &, const NotificationResponse &response,
        std::function<void()> completionHandler) override
    {
        responses.append(response);
        completionHandler();
    }
};

// Gives the add a value to return, so that an outcome holding true means success and one without a
// value means that add threw. The request is taken by value because the coroutine may outlive the
// caller's argument; the center is only pointed to and must outlive the task.
QCoro::Task<bool> added(UNUserNotificationCenterProtocol *center, NotificationRequest request)
{
    co_await center->add(std::move(request));
    co_return true;
}

// One "identifier=title" string for each pending request, in the order the center lists them. A
// failed query looks like an empty list.
QStringList pendingIds(UNUserNotificationCenterProtocol &center)
{
    QStringList ids;
    const TaskOutcome<QList<NotificationRequest>> pending = awaitTask(center.pendingNotificationRequests());
    for (const NotificationRequest &request : pending.value.value_or(QList<NotificationRequest>()))
        ids << request.identifier + "=" + request.content.title;
    return ids;
}

// Without a trigger the request is meant to be shown at once instead of becoming pending.
NotificationRequest request(
    const QString &id, const QString &title, std::optional<NotificationTrigger> trigger = {})
{
    NotificationRequest made;
    made.identifier = id;
    made.content.title = title;
    made.trigger = std::move(trigger);
    return made;
}

class DBusNotifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // A named connection separate from sessionBus(), so center and service meet as two peers
        // on the bus.
        m_serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
        // The object is registered before the name: once the name can be seen, calls to it already
        // find their target.
        ASSERT_TRUE(m_serviceBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(m_serviceBus->registerService(serviceName));
        center = std::make_unique<DBusUserNotificationCenter>(QDBusConnection::sessionBus(), serviceName);
        center->setDelegate(&recorder);
    }
    void TearDown() override
    {
        // The center goes first, while the recorder it was given as delegate and the service it
        // talks to still exist.
        center.reset();
        // Null when SetUp skipped, after which TearDown still runs.
        if (m_serviceBus) {
            m_serviceBus->unregisterService(serviceName);
            m_serviceBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            // Qt closes a named connection only when no QDBusConnection object refers to it any
            // more, so ours is dropped before the disconnect.
            m_serviceBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        }
    }

    FakeNotificationService service;
    Recorder recorder;
    std::unique_ptr<DBusUserNotificationCenter> center;

private:
    std::unique_ptr<QDBusConnection> m_serviceBus;
};

} // namespace

TEST_F(DBusNotifications, requestWithoutTriggerIsShownAtOnceWithItsBodyEscaped)
{
    NotificationRequest shown = request("now", "Title");
    shown.content.body = QStringLiteral("a<b> & \"c\"");
    shown.content.categoryIdentifier = QStringLiteral("mivora.chat");
    ASSERT_TRUE(awaitTask(added(center.get(), shown)).value);
    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 1; }));
    const FakeNotificationService::Call &call = service.calls[0];
    EXPECT_EQ(call.appName, QCoreApplication::applicationName());
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Title");
    // Only the characters that would start markup or an entity are replaced; the quotes arrive as
    // they were.
    EXPECT_EQ(call.body, "a&lt;b&gt; &amp; \"c\"");
    // The protocol lists actions as key and label in turn: "default" is the key that comes back in
    // ActionInvoked, "Open" the text.
    EXPECT_EQ(call.actions, (QStringList {"default", "Open"}));
    EXPECT_EQ(call.hints.value("category").toString(), "mivora.chat");
    // In the protocol -1 leaves the time on screen to the service.
    EXPECT_EQ(call.timeout, -1);
    EXPECT_TRUE(pendingIds(*center).isEmpty());
}

TEST_F(DBusNotifications, actionsAndClosesBecomeResponses)
{
    // Each add is awaited before the next, so the ids follow the list: "one" gets 1, "two" gets 2
    // and "three" gets 3.
    for (const char *id : {"one", "two", "three"})
        ASSERT_TRUE(awaitTask(added(center.get(), request(id, id))).value);
    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 3; }));
    // Wait until the centre knows the ids the service gave.
    const auto emitAndWait = [&](auto emitSignal, qsizetype responses) {
        emitSignal();
        return waitUntil([&] { return recorder.responses.size() == responses; });
    };
    ASSERT_TRUE(emitAndWait([&] { Q_EMIT service.ActionInvoked(1, "default"); }, 1));
    EXPECT_EQ(recorder.responses[0].request.identifier, "one");
    EXPECT_EQ(recorder.responses[0].actionIdentifier, NotificationResponse::defaultActionIdentifier());
    // The close after an action, and a close for another reason (expired), report nothing.
    Q_EMIT service.NotificationClosed(1, 2);
    Q_EMIT service.NotificationClosed(3, 1);
    // Signals from one connection arrive in the order sent, so the closes of 1 and 3 are handled
    // before this one. Had either been reported, the second response would not be "two".
    ASSERT_TRUE(emitAndWait([&] { Q_EMIT service.NotificationClosed(2, 2); }, 2));
    EXPECT_EQ(recorder.responses[1].request.identifier, "two");
    EXPECT_EQ(recorder.responses[1].actionIdentifier, NotificationResponse::dismissActionIdentifier());
    Q_EMIT service.NotificationClosed(3, 2);
    // An absence can only be shown by waiting, so this takes the full 300 milliseconds when the
    // test passes.
    EXPECT_FALSE(waitUntil([&] { return recorder.responses.size() > 2; }, std::chrono::milliseconds(300)));
}

TEST_F(DBusNotifications, triggersSchedulePendingRequests)
{
    CalendarTrigger calendar;
    // Far enough ahead to stay pending throughout the test.
    calendar.dateComponents.year = 2099;
    calendar.dateComponents.month = 1;
    calendar.dateComponents.day = 1;
    // The interval has to outlast the two adds below, as "soon" must still be pending at the first
    // check.
    ASSERT_TRUE(
        awaitTask(added(center.get(), request("soon", "Soon", TimeIntervalTrigger {0.3, false}))).value);
    ASSERT_TRUE(awaitTask(added(center.get(), request("later", "Later", calendar))).value);
    ASSERT_TRUE(
        awaitTask(added(center.get(), request("where", "Where", LocationTrigger {{1, 2, 100, "r"}, true})))
            .value);
    EXPECT_EQ(pendingIds(*center), (QStringList {"soon=Soon", "later=Later", "where=Where"}));

    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 1; }));
    EXPECT_EQ(service.calls[0].summary, "Soon");
    EXPECT_EQ(pendingIds(*center), (QStringList {"later=Later", "where=Where"}));

    // Same identifier: replaced. A refused request keeps the one it would replace.
    ASSERT_TRUE(awaitTask(added(center.get(), request("later", "Later 2", calendar))).value);
    // A repeating interval of 30 seconds is refused, while the in-memory test below gets one of 60
    // accepted.
    const auto refused
        = awaitTask(added(center.get(), request("later", "Bad", TimeIntervalTrigger {30, true})));
    EXPECT_TRUE(errorOf<NotificationError>(refused));
    // The replacement moved to the end: "later" stood before "where" and now follows it. The title
    // "Later 2" shows that the refused request changed nothing.
    EXPECT_EQ(pendingIds(*center), (QStringList {"where=Where", "later=Later 2"}));

    center->removePendingNotificationRequests({"where"});
    EXPECT_EQ(pendingIds(*center), (QStringList {"later=Later 2"}));
    center->removeAllPendingNotificationRequests();
    EXPECT_TRUE(pendingIds(*center).isEmpty());
}

TEST_F(DBusNotifications, authorizationFollowsTheService)
{
    std::optional<bool> granted;
    center->requestAuthorization(7, [&](bool ok, std::exception_ptr) { granted = ok; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    // Nobody owns this name on the bus, so there is no service to grant anything.
    DBusUserNotificationCenter absent(
        QDBusConnection::sessionBus(), QStringLiteral("org.mivora.test.Nobody"));
    granted.reset();
    std::exception_ptr error;
    absent.requestAuthorization(7, [&](bool ok, std::exception_ptr e) {
        granted = ok;
        error = e;
    });
    // Waiting for the answer covers the error too, since the callback sets both before the loop is
    // checked again.
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
    EXPECT_TRUE(error);
}

TEST(CalendarComponents, nextDateMatchesTheGivenParts)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime after(QDate(2024, 5, 1), QTime(10, 30, 0), utc);
    struct Case
    {
        DateComponents components;
        std::optional<QDateTime> expected;
    };
    DateComponents daily;
    daily.hour = 9;
    daily.minute = 0;
    daily.timeZone = utc;
    // Taken from a full date and time, so it can match one moment only: 11:30 on 1 May. The one
    // below is 9:30 the same day, already over at 10:30, and has no next date.
    DateComponents exact = DateComponents::of(after.addSecs(3600), utc);
    DateComponents past = DateComponents::of(after.addSecs(-3600), utc);
    DateComponents feb30;
    feb30.month = 2;
    feb30.day = 30;
    feb30.timeZone = utc;
    // At 10:30 on 1 May the daily 9:00 has passed, so the next is on 2 May. No year has a 30
    // February, so the search has to end with nothing instead of going on forever.
    for (const Case &c : {Case {daily, QDateTime(QDate(2024, 5, 2), QTime(9, 0), utc)},
             Case {exact, after.addSecs(3600)}, Case {past, std::nullopt}, Case {feb30, std::nullopt}})
        EXPECT_EQ(c.components.nextDate(after), c.expected);
    EXPECT_EQ(exact.date(), after.addSecs(3600));
    // Hour and minute without a day do not name a single date.
    EXPECT_EQ(daily.date(), std::nullopt);
}

TEST(InMemoryCenter, addsReplacesAndRefusesLikeTheService)
{
    InMemoryUserNotificationCenter memory;
    ASSERT_TRUE(awaitTask(added(&memory, request("a", "A", TimeIntervalTrigger {60, true}))).value);
    ASSERT_TRUE(awaitTask(added(&memory, request("a", "A2", TimeIntervalTrigger {60, true}))).value);
    ASSERT_TRUE(awaitTask(added(&memory, request("now", "Now"))).value);
    // Set only now, so the three adds above succeed. The request below would be acceptable by
    // itself; its refusal comes from this.
    memory.setAddFailure(QStringLiteral("refused"));
    EXPECT_TRUE(errorOf<NotificationError>(
        awaitTask(added(&memory, request("a", "A3", TimeIntervalTrigger {90, false})))));
    // "now" had no trigger and went straight to the delivered ones; "A2" replaced "A" and outlived
    // the refused "A3".
    EXPECT_EQ(pendingIds(memory), (QStringList {"a=A2"}));
    ASSERT_EQ(memory.delivered().size(), 1);
    EXPECT_EQ(memory.delivered()[0].identifier, "now");
}

#include "DBusNotificationsTest.moc"
