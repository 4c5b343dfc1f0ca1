// The rating bubble's logic: sends on the action bus, haptics, the thanks for its own
// request only, titles, and state kept across delegates.
#include "core/Dates.h"
#include "core/LocaleString.h"
#include "core/NotificationCenter.h"
#include "logging/SUILoggerService.h"
#include "media/HapticStyle.h"
#include "model/ActionDataSubject.h"
#include "platform/haptics/RecordingHapticsBackend.h"
#include "support/Wait.h"
#include "view/chat/bubble/BubbleStateStore.h"
#include "view/chat/bubble/RateEventController.h"

#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace mivora;
using mivora::test::waitUntil;

namespace {

using HapticKind = RecordingHapticsBackend::Call::Kind;

// Each test gets a recording haptics backend and a list of the rate payloads that went over the
// bus. Only a RateAction is kept, as its serialized socket JSON; other actions on the same subject
// are passed over.
class RateEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds its own shared pointer to the recorder, so whatever resolves the
        // backend during a test gets the instance the assertions read.
        keys::hapticsBackend().register_([backend = haptics] { return backend; });
        // What earlier tests left on its way (a thanks notice's haptic) lands here first.
        firedHaptics();
        // `receiver` is the context object of the connection. The subject outlives the test, and
        // destroying `receiver` with the fixture is what disconnects the lambda that captures
        // `this`.
        QObject::connect(&actionDataSubject(), &ActionDataSubject::sent, &receiver, [this](const ActionData &action) {
            if (const auto *rate = std::get_if<RateAction>(&action.action()))
                sent.append(QString::fromStdString(boost::json::serialize(rate->socketPayload())));
        });
    }
    void TearDown() override
    {
        // Without this, later tests would go on resolving this test's recorder, which the
        // registered factory keeps alive.
        keys::hapticsBackend().register_([] { return std::make_shared<LogHapticsBackend>(); });
    }

    // The fired haptics, once a marker selection fired after everything before it.
    QList<HapticKind> firedHaptics()
    {
        // The marker is an impact, a kind the loop below leaves out, so it does not show up in the
        // result. Waiting for it works as a flush because feedback fires in the order it was
        // started.
        detail::startFeedback(AnyFeedback(SystemHaptic(HapticStyle::impact())));
        EXPECT_TRUE(waitUntil([&] { return !haptics->calls(HapticKind::impactFired).isEmpty(); }));
        QList<HapticKind> kinds;
        for (const auto &call : haptics->calls())
            if (call.kind == HapticKind::selectionFired || call.kind == HapticKind::notificationFired)
                kinds.append(call.kind);
        // Clearing makes each call report only what fired since the previous one. It also removes
        // the old marker, which would otherwise end the next wait at once.
        haptics->clear();
        return kinds;
    }

    static void postRate(const QString &eventId)
    {
        NotificationCenter::default_().post(notifications::didPostRate(), {}, {{QStringLiteral("eventId"), eventId}});
    }

    // Counts from log index `from`, so a test takes the log's size first and earlier tests' lines
    // stay out. A line at another level than info does not count.
    static int didPostedLines(qsizetype from)
    {
        int count = 0;
        for (const LogEvent &line : sharedLoggerService().global->logs().mid(from))
            count += line.message() == QLatin1String("RateEvent did posted") && line.level() == LogLevel::info;
        return count;
    }

    std::shared_ptr<RecordingHapticsBackend> haptics = std::make_shared<RecordingHapticsBackend>();
    QObject receiver;
    QStringList sent;
};

RateEventData request(std::optional<QString> agentId, std::optional<QString> dt, std::optional<QString> originator)
{
    return RateEventData({.eventId = QStringLiteral("ev-1"), .agentId = agentId, .dt = dt, .originator = originator});
}

} // namespace

// Three taps, 3, 3 and 5, must give two payloads, since repeating the current score sends nothing.
// Each payload has its own selection haptic.
TEST_F(RateEventTest, tapsSendRateActionsOncePerChange)
{
    const QDateTime tapped(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::systemTimeZone());
    const QString now = dates::string(tapped);
    // Only the part up to the milliseconds is compared, because what follows may depend on the
    // machine's time zone.
    ASSERT_TRUE(now.startsWith(QLatin1String("2024-05-06T07:08:09.123"))) << now.toStdString();
    struct Case
    {
        std::optional<QString> agentId;
        std::optional<QString> dt;
        std::string first;
    };
    // The first case passes the agent id and date of the request through unchanged. In the second
    // both are absent: the `agentId` key is left out altogether and `dt` falls back to the time of
    // the controller's clock.
    const Case cases[] = {
        {QStringLiteral("ag-7"), QStringLiteral("2024-01-02T03:04:05Z"),
            R"({"eventId":"ev-1","type":"rate","score":3,"originator":"agent","agentId":"ag-7","dt":"2024-01-02T03:04:05Z"})"},
        {std::nullopt, std::nullopt,
            R"({"eventId":"ev-1","type":"rate","score":3,"originator":"agent","dt":")" + now.toStdString() + "\"}"},
    };
    for (const Case &c : cases) {
        sent.clear();
        RateEventController controller;
        controller.setClock([tapped] { return tapped; });
        // The bot title never changes the action's originator.
        controller.setEvent(request(c.agentId, c.dt, QStringLiteral("SupportBot")));
        controller.tap(3);
        controller.tap(3);
        controller.tap(5);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0].toStdString(), c.first);
        // With the score put back to 3 the second payload must equal the first, so nothing but the
        // score differs between the two. The key is part of the search text, which keeps other
        // digits 5 untouched.
        EXPECT_EQ(QString(sent[1]).replace(QStringLiteral("\"score\":5"), QStringLiteral("\"score\":3")), sent[0]);
        EXPECT_EQ(controller.rating(), 5);
        EXPECT_TRUE(controller.waiting());
        EXPECT_EQ(firedHaptics(), QList({HapticKind::selectionFired, HapticKind::selectionFired}));
    }
}

TEST_F(RateEventTest, thanksOnlyForItsOwnRequest)
{
    RateEventController tapped;
    tapped.setEvent(request(std::nullopt, std::nullopt, std::nullopt));
    RateEventController untouched;
    untouched.setEventId(QStringLiteral("ev-2"));
    tapped.tap(4);
    EXPECT_EQ(firedHaptics(), QList({HapticKind::selectionFired}));

    // The count is taken from this mark twice. The zero right after the foreign notices could come
    // too early for a delayed line, but such a line would raise the later count above 1.
    const qsizetype mark = sharedLoggerService().global->logs().size();
    postRate(QStringLiteral("ev-other"));
    // A notice without user info carries no event id, and must match no bubble rather than all of
    // them.
    NotificationCenter::default_().post(notifications::didPostRate());
    EXPECT_FALSE(tapped.isSubitted());
    EXPECT_EQ(didPostedLines(mark), 0);

    postRate(QStringLiteral("ev-1"));
    EXPECT_TRUE(tapped.isSubitted());
    EXPECT_FALSE(tapped.waiting());
    EXPECT_FALSE(untouched.isSubitted());
    // The line is recorded a turn later; the other notices wrote none.
    EXPECT_TRUE(waitUntil([&] { return didPostedLines(mark) >= 1; }));
    EXPECT_EQ(didPostedLines(mark), 1);
    EXPECT_EQ(firedHaptics(), QList({HapticKind::notificationFired}));

    // Thanked: a second notice changes nothing, and the stars are gone.
    postRate(QStringLiteral("ev-1"));
    // A tap after the thanks is ignored: the rating stays at 4 and no selection haptic is played.
    tapped.tap(2);
    EXPECT_EQ(tapped.rating(), 4);
    EXPECT_TRUE(firedHaptics().isEmpty());

    // An untapped bubble thanks for its own notice too.
    postRate(QStringLiteral("ev-2"));
    EXPECT_TRUE(untouched.isSubitted());
    EXPECT_EQ(firedHaptics(), QList({HapticKind::notificationFired}));
}

TEST_F(RateEventTest, createdThankedOrRestoredPlaysNoHaptic)
{
    // Declared before the controllers that are given its address, so it is destroyed after them.
    BubbleStateStore store;
    {
        RateEventController thanked;
        // The flag is set before the id and the store are known, so this also checks that state
        // held by the controller is carried into the store once both are there. `thankedAgain`
        // reads it back below.
        thanked.setIsSubitted(true);
        thanked.setEventId(QStringLiteral("ev-1"));
        thanked.setStateStore(&store);
        EXPECT_TRUE(thanked.isSubitted());

        RateEventController rated;
        rated.setStateStore(&store);
        rated.setEventId(QStringLiteral("ev-2"));
        rated.tap(2);
    }
    // The single selection comes from `rated`'s tap; creating `thanked` in its final state adds no
    // notification haptic.
    EXPECT_EQ(firedHaptics(), QList({HapticKind::selectionFired}));

    // New delegates for the same requests, built in either order.
    RateEventController again;
    again.setEventId(QStringLiteral("ev-2"));
    again.setStateStore(&store);
    EXPECT_EQ(again.rating(), 2);
    EXPECT_TRUE(again.waiting());
    RateEventController thankedAgain;
    thankedAgain.setStateStore(&store);
    thankedAgain.setEventId(QStringLiteral("ev-1"));
    EXPECT_TRUE(thankedAgain.isSubitted());
    RateEventController other;
    other.setStateStore(&store);
    other.setEventId(QStringLiteral("ev-3"));
    EXPECT_EQ(other.rating(), 0);
    EXPECT_FALSE(other.isSubitted());
    // Covers all three new controllers: taking over a rating or a thanked state from the store is
    // silent, unlike a tap or a notice.
    EXPECT_TRUE(firedHaptics().isEmpty());

    // The thanks reach the store: a later delegate is thanked.
    postRate(QStringLiteral("ev-2"));
    RateEventController third;
    third.setStateStore(&store);
    third.setEventId(QStringLiteral("ev-2"));
    EXPECT_TRUE(third.isSubitted());
}

// The store itself has to take in the notice here, as the controller that sent the rating is
// already destroyed. The rating of 5 must survive next to the new thanked state.
TEST_F(RateEventTest, noticeForAScrolledAwayBubbleReachesTheStore)
{
    BubbleStateStore store;
    {
        RateEventController scrolledAway;
        scrolledAway.setStateStore(&store);
        scrolledAway.setEventId(QStringLiteral("ev-1"));
        scrolledAway.tap(5);
    }
    EXPECT_EQ(firedHaptics(), QList({HapticKind::selectionFired}));

    // No bubble of either request exists when the notices come.
    postRate(QStringLiteral("ev-1"));
    postRate(QStringLiteral("ev-9"));

    RateEventController back;
    back.setEventId(QStringLiteral("ev-1"));
    back.setStateStore(&store);
    EXPECT_TRUE(back.isSubitted());
    EXPECT_EQ(back.rating(), 5);
    RateEventController other;
    other.setStateStore(&store);
    other.setEventId(QStringLiteral("ev-2"));
    EXPECT_FALSE(other.isSubitted());
    // Thanks found again are not felt again.
    EXPECT_TRUE(firedHaptics().isEmpty());
}

TEST(RateEventTitle, botWhenTheOriginatorSaysBot)
{
    // The match is on the letters "bot" anywhere and in any case, so "robot" counts while "b o t"
    // does not. An empty originator and an absent one both give the agent title.
    const std::pair<std::optional<QString>, LocaleString> cases[] = {
        {QStringLiteral("SupportBot"), LocaleString::rateBot},
        {QStringLiteral("BOT"), LocaleString::rateBot},
        {QStringLiteral("robot"), LocaleString::rateBot},
        {QStringLiteral("b o t"), LocaleString::rateAgent},
        {QString(), LocaleString::rateAgent},
        {std::nullopt, LocaleString::rateAgent},
        {QStringLiteral("Анна"), LocaleString::rateAgent},
    };
    // If both keys had the same text, the loop would pass whichever title was chosen.
    ASSERT_NE(localized(LocaleString::rateBot), localized(LocaleString::rateAgent));
    for (const auto &[originator, key] : cases)
        EXPECT_EQ(RateEventController::title(originator), localized(key)) << originator.value_or("absent").toStdString();
}
