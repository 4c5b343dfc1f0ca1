// The logic of the local-notification debug screens on a centre in memory.
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/LocalNotificationEditorController.h"
#include "sdk/LocalNotificationListController.h"

#include "support/TaskOutcome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// Fills in only what the tests compare; the other fields keep their defaults.
NotificationRequest pending(const QString &id, const QString &title, NotificationTrigger trigger)
{
    NotificationRequest request;
    request.identifier = id;
    request.content.title = title;
    request.trigger = trigger;
    return request;
}

// Writes each request as "id=title" in the centre's order, so one list comparison covers identity,
// title and position. A read that yields no value gives an empty list too.
QStringList pendingIds(InMemoryUserNotificationCenter &center)
{
    const TaskOutcome<QList<NotificationRequest>> outcome = awaitTask(center.pendingNotificationRequests());
    QStringList ids;
    for (const NotificationRequest &request : outcome.value.value_or(QList<NotificationRequest>()))
        ids << request.identifier + "=" + request.content.title;
    return ids;
}

// Wraps add() in a task that has a result: true is reached only when add() did not throw. The
// request is taken by value so that the coroutine owns it while suspended.
QCoro::Task<bool> added(UNUserNotificationCenterProtocol *center, NotificationRequest request)
{
    co_await center->add(std::move(request));
    co_return true;
}

// Waits for the save to end; a task that ends without a value counts as not saved.
bool saved(LocalNotificationEditorController &editor)
{
    return awaitTask(editor.saveNow()).value.value_or(false);
}

// GoogleTest builds a new fixture for each test, so every test starts with the same three pending
// requests and an untouched editor.
class DebugScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One request for each kind of trigger. The order matters: the tests address a, b and c as
        // rows 0, 1 and 2.
        for (const NotificationRequest &request : {pending("a", "A", TimeIntervalTrigger {120, true}),
                 pending("b", "B", CalendarTrigger {}), pending("c", "C", LocationTrigger {})})
            ASSERT_TRUE(awaitTask(added(&center, request)).value);
        // List and editor share one centre, so what the editor saves is what the list and
        // pendingIds() read.
        list.setUserNotificationCenter(&center);
        editor.setUserNotificationCenter(&center);
    }

    // Declared before the controllers, so it is destroyed after them; they are given its address.
    InMemoryUserNotificationCenter center;
    LocalNotificationListController list;
    LocalNotificationEditorController editor;
};

} // namespace

TEST_F(DebugScreens, listReloadsAndDeletes)
{
    QSignalSpy changed(&list, &LocalNotificationListController::requestsChanged);
    list.reload();
    // The reload finishes later, and rows() is only worth reading once the signal has come.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    ASSERT_EQ(list.rows().size(), 3);
    EXPECT_EQ(list.rows()[1].toMap().value("title"), "B");

    // Two rows at once: one call on the centre, no reload.
    list.remove({2, 0});
    // Both numbers refer to the rows as they were before the call: 2 is c and 0 is a, so b is
    // left. Applying them one after the other must not shift the second.
    EXPECT_EQ(pendingIds(center), (QStringList {"b=B"}));
    ASSERT_EQ(list.notificationRequests().size(), 1);
    // One signal for the pair of rows: the reload was the first, this removal is the second.
    EXPECT_EQ(changed.count(), 2);

    list.removeAll();
    ASSERT_TRUE(waitUntil([&] { return list.isEmpty() && changed.count() == 3; }));
    EXPECT_TRUE(pendingIds(center).isEmpty());

    // Anything but a notification centre is no centre.
    QObject other;
    list.setUserNotificationCenter(&other);
    // The refused object leaves the earlier centre in place; it does not clear it.
    EXPECT_EQ(list.userNotificationCenter(), &center);
}

TEST_F(DebugScreens, newRequestDefaultsAndValidity)
{
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(editor.property("identifier").toString(), "mivora.chat");
    EXPECT_EQ(editor.property("userInfoString").toString(), "{}");
    EXPECT_EQ(editor.triggerKind(), QString());
    struct Case
    {
        QString identifier, title, subtitle, body;
        bool valid;
    };
    // Valid means a non-empty identifier and at least one of title, subtitle and body. The first
    // row has no text at all, the last has every text but no identifier.
    for (const Case &c : {Case {"mivora.chat", "", "", "", false}, Case {"mivora.chat", "T", "", "", true},
             Case {"mivora.chat", "", "S", "", true}, Case {"mivora.chat", "", "", "B", true},
             Case {"", "T", "S", "B", false}}) {
        // All four are set in each round, so no row inherits text from the one before.
        editor.setProperty("identifier", c.identifier);
        editor.setProperty("title", c.title);
        editor.setProperty("subtitle", c.subtitle);
        editor.setProperty("bodyString", c.body);
        EXPECT_EQ(editor.isValid(), c.valid) << c.identifier.toStdString() << c.title.toStdString();
    }

    // The last row left the identifier empty, which would make the save fail.
    editor.setProperty("identifier", "mivora.chat");
    editor.setProperty("title", "Hello");
    ASSERT_TRUE(saved(editor));
    ASSERT_EQ(center.delivered().size(), 1) << "no trigger: delivered at once";
    const NotificationContent content = center.delivered()[0].content;
    EXPECT_EQ(content.interruptionLevel, quint64(InterruptionLevel::passive));
    EXPECT_TRUE(content.userInfo.isEmpty());
    EXPECT_EQ(content.badge, std::nullopt);
}

TEST_F(DebugScreens, userInfoAndBadge)
{
    struct Case
    {
        QString text;
        QVariantMap expected;
    };
    // Only a JSON object gives a map, nested objects included. An array, a bare number and
    // unparsable text each give an empty map, not an error.
    for (const Case &c :
        {Case {R"({"mivora": {"threadId": "t"}})", {{"mivora", QVariantMap {{"threadId", "t"}}}}},
            Case {"[1, 2]", {}}, Case {"3", {}}, Case {"not json", {}}}) {
        editor.setProperty("userInfoString", c.text);
        EXPECT_EQ(editor.userInfo(), c.expected) << c.text.toStdString();
    }
    // An invalid QVariant means no badge, while 0 is a badge value of its own. The last step
    // checks that a badge once set can be taken away again.
    editor.setProperty("badge", QVariant());
    EXPECT_EQ(editor.content().badge, std::nullopt);
    editor.setProperty("badge", 0);
    EXPECT_EQ(editor.content().badge, 0);
    editor.setProperty("badge", QVariant());
    EXPECT_EQ(editor.content().badge, std::nullopt);
}

TEST_F(DebugScreens, triggersKeepTheirKindWithAMinuteFloor)
{
    const NotificationRequest interval = pending("i", "I", TimeIntervalTrigger {30, false});
    editor.edit(interval);
    EXPECT_EQ(editor.triggerKind(), "timeInterval");
    struct Case
    {
        double typed;
        double stored;
    };
    // Below the floor, 5 becomes 60; 60 is the floor itself and stays, as does 3600.
    for (const Case &c : {Case {5, 60}, Case {3600, 3600}, Case {60, 60}}) {
        editor.setTimeInterval(c.typed);
        EXPECT_EQ(editor.timeInterval(), c.stored);
        EXPECT_FALSE(editor.repeats()) << "repeats unchanged";
    }
    // Loads the 30-second request afresh, since the loop left 60 behind. Changing only the repeat
    // flag must still raise 30 to 60.
    editor.edit(interval);
    editor.setRepeats(true);
    EXPECT_EQ(std::get<TimeIntervalTrigger>(*editor.trigger()), (TimeIntervalTrigger {60, true}));

    editor.edit(pending("k", "K", CalendarTrigger {}));
    EXPECT_EQ(editor.triggerKind(), "calendar");
    // The few seconds allow for the time that passes between loading the request and reading the
    // clock here.
    EXPECT_LE(qAbs(editor.calendarDate().secsTo(QDateTime::currentDateTime())), 5) << "no date: now";
    // Date and time are typed separately, and each must leave the other half alone: together they
    // give 3 February 2031, 07:45 local time. Switching on repeats afterwards must not lose them.
    editor.setProperty("calendarDateText", "2031-02-03");
    editor.setProperty("calendarTimeText", "07:45");
    editor.setRepeats(true);
    const auto &calendar = std::get<CalendarTrigger>(*editor.trigger());
    EXPECT_EQ(calendar.dateComponents.date()->toLocalTime(), QDateTime(QDate(2031, 2, 3), QTime(7, 45)));
    EXPECT_TRUE(calendar.repeats);

    // Only the repeat flag may change; the region has to come through as it was.
    editor.edit(pending("l", "L", LocationTrigger {{1, 2, 3, "r"}, false}));
    editor.setRepeats(true);
    EXPECT_EQ(std::get<LocationTrigger>(*editor.trigger()), (LocationTrigger {{1, 2, 3, "r"}, true}));
}

TEST_F(DebugScreens, editingReplacesOrAddsAndARefusalKeepsTheRequest)
{
    list.reload();
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 3; }));

    // Same identifier: replaced in place, trigger kept.
    editor.setEditedRequest(list.requestAt(0));
    // Row 0 is request a. Its identifier is left alone, so the save replaces it and it keeps the
    // first place.
    editor.setProperty("title", "A2");
    ASSERT_TRUE(saved(editor));
    EXPECT_EQ(pendingIds(center), (QStringList {"a=A2", "b=B", "c=C"}));

    // Another identifier: the edited request stays, a second one is added.
    editor.setProperty("identifier", "a-copy");
    ASSERT_TRUE(saved(editor));
    EXPECT_EQ(pendingIds(center), (QStringList {"a=A2", "b=B", "c=C", "a-copy=A2"}));

    // Refused: the pending request is untouched.
    QSignalSpy failed(&editor, &LocalNotificationEditorController::saveFailed);
    center.setAddFailure(QStringLiteral("refused"));
    // Back to an identifier that is pending, so this save would be a replacement. Were the old
    // request removed before the new one is accepted, the refusal would lose a=A2.
    editor.setProperty("identifier", "a");
    editor.setProperty("title", "A3");
    EXPECT_FALSE(saved(editor));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(pendingIds(center), (QStringList {"a=A2", "b=B", "c=C", "a-copy=A2"}));
}
