// The typing row and indicator on the shared scheduler's manual clock: when the
// indicator shows and goes, whose timer clears what, and the dot cycles.
#include "ui/MainScheduler.h"
#include "view/chat/TypingIndicator.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

using namespace mivora;
using namespace std::chrono_literals;

namespace {

// The scheduler is shared by the whole process, so each test switches it to the manual clock and
// hands it back on the real one. Time moves only through advance(), which makes the checks exact
// to the millisecond without any waiting.
class TypingTest : public ::testing::Test
{
protected:
    void SetUp() override { scheduler().useManualClock(); }
    void TearDown() override { scheduler().useRealClock(); }
    static MainScheduler &scheduler() { return MainScheduler::shared(); }

    // The row bound to a chat state that clears its event when asked.
    struct Row
    {
        Row()
        {
            // Plays the owner's part: the controller only reports that the time ran out, and the
            // row goes when the owner sets an empty event. That call comes back into the
            // controller from inside its own signal.
            QObject::connect(&controller, &TypingRawController::expired, [this] {
                ++expiries;
                controller.setTypingEvent({});
            });
        }
        void show(const QVariant &originator, const QVariant &timeout)
        {
            QVariantMap event {{QStringLiteral("originator"), originator}};
            // An invalid value leaves the key out altogether, which is how the tests make an event
            // without a timeout.
            if (timeout.isValid())
                event.insert(QStringLiteral("timeout"), timeout);
            controller.setTypingEvent(event);
        }
        TypingRawController controller;
        int expiries = 0;
    };
};

// Finite values are held between 0 and 300000 ms, and a fraction such as 0.4 comes down to 0. NaN
// and both infinities count as no usable timeout and give 60000 ms, so infinity does not end up at
// the upper limit.
TEST_F(TypingTest, hideDelayOfServerTimeouts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double timeout;
        std::chrono::milliseconds delay;
    } cases[] = {
        {1500, 1500ms},
        {60000, 60000ms},
        {0, 0ms},
        {-5, 0ms},
        {1e12, 300000ms},
        {nan, 60000ms},
        {infinity, 60000ms},
        {-infinity, 60000ms},
        {0.4, 0ms},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TypingRawController::hideDelay(c.timeout), c.delay) << c.timeout;
}

TEST_F(TypingTest, indicatorGoesWhenItsTimeoutRanOut)
{
    const struct
    {
        QVariant timeout;
        std::chrono::milliseconds shownFor;
    } cases[] = {
        {1500.0, 1500ms},
        {QVariant(), 60000ms}, // no timeout
        {std::numeric_limits<double>::quiet_NaN(), 60000ms},
        {-5.0, 0ms},
        {1e12, 300000ms},
    };
    for (const auto &c : cases) {
        Row row;
        row.show(QStringLiteral("Anna"), c.timeout);
        // Even a delay of zero shows the row at first, as its timer can only fire once the clock
        // is advanced.
        ASSERT_TRUE(row.controller.shown());
        EXPECT_EQ(row.controller.originator(), u"Anna");
        if (c.shownFor > 0ms) {
            // Stops one millisecond short: for 1500 the clock goes 1499 and then 1. Rows with no
            // delay skip this, since it would ask for a negative step.
            scheduler().advance(c.shownFor - 1ms);
            EXPECT_TRUE(row.controller.shown()) << c.timeout.toDouble();
        }
        scheduler().advance(1ms);
        EXPECT_FALSE(row.controller.shown()) << c.timeout.toDouble();
        EXPECT_EQ(row.expiries, 1);
    }
}

TEST_F(TypingTest, eventsWithoutOriginatorShowNothingAndStartNoTimer)
{
    // The key is present each time, but with an invalid, a null or a numeric value. Only a string
    // counts as an originator.
    for (const QVariant &originator : {QVariant(), QVariant::fromValue(nullptr), QVariant(42)}) {
        Row row;
        row.show(originator, 10.0);
        EXPECT_FALSE(row.controller.shown());
        EXPECT_FALSE(row.controller.isTimerPending());
        scheduler().advance(20ms);
        EXPECT_EQ(row.expiries, 0);
    }
    Row empty;
    empty.show(QString(), 10.0);
    EXPECT_TRUE(empty.controller.shown()) << "an empty name is still a name";
}

TEST_F(TypingTest, newEventWhileShownKeepsTheFirstTimer)
{
    Row row;
    row.show(QStringLiteral("Anna"), 1000.0);
    scheduler().advance(600ms);
    row.show(QStringLiteral("Boris"), 60000.0);
    EXPECT_EQ(row.controller.originator(), u"Boris");
    // Boris replaces the name but starts no timer of his own. The one from Anna's event, set for
    // 1000 ms, still ends the showing at 600 + 400, in spite of the 60000 in the second event.
    EXPECT_EQ(scheduler().pendingCount(), 1);
    scheduler().advance(400ms);
    EXPECT_FALSE(row.controller.shown());
    EXPECT_EQ(row.expiries, 1);
}

// The owner clears early and shows a new event: the first timer is gone, the
// new showing runs its own full time.
TEST_F(TypingTest, clearedThenNewEventRunsItsOwnTimer)
{
    Row row;
    row.show(QStringLiteral("Anna"), 1000.0);
    scheduler().advance(500ms);
    row.controller.setTypingEvent({});
    EXPECT_FALSE(row.controller.isTimerPending());
    row.show(QStringLiteral("Anna"), 1000.0);
    // The clock is now at 1100 ms, past the 1000 of the first showing. The second began at 500 and
    // ends at 1500, which the next 400 ms reach. Clearing by hand is no expiry, so the count is 1.
    scheduler().advance(600ms);
    EXPECT_TRUE(row.controller.shown()) << "the first showing's timer cleared the second";
    scheduler().advance(400ms);
    EXPECT_FALSE(row.controller.shown());
    EXPECT_EQ(row.expiries, 1);
}

TEST_F(TypingTest, timerDiesWithTheRow)
{
    auto row = std::make_unique<Row>();
    row->show(QStringLiteral("Anna"), 1000.0);
    row.reset();
    // The timer has to be gone as soon as the row is, before the clock moves; otherwise it would
    // fire into a destroyed controller.
    EXPECT_EQ(scheduler().pendingCount(), 0);
    scheduler().advance(2s); // nothing left to write into
}

TEST_F(TypingTest, dotsCycleEveryEightTenthsWithOverlap)
{
    TypingIndicatorController indicator;
    indicator.setRunning(true);
    // A cycle starts every 800 ms and sets 0, 1, 2 and 3 dots at 0, 300, 600 and 900 ms from its
    // start. The last step falls 100 ms into the next cycle, so from 800 on the count runs 0, 3,
    // 1, 2.
    const struct
    {
        std::chrono::milliseconds at;
        int dots;
    } steps[] = {{0ms, 0}, {299ms, 0}, {300ms, 1}, {600ms, 2}, {799ms, 2}, {800ms, 0}, {900ms, 3}, {1100ms, 1},
        {1400ms, 2}, {1600ms, 0}, {1700ms, 3}, {1900ms, 1}};
    std::chrono::milliseconds now = 0ms;
    for (const auto &step : steps) {
        // The table holds times from the start, while advance() takes the distance from the
        // present moment.
        scheduler().advance(step.at - now);
        now = step.at;
        EXPECT_EQ(indicator.dotsCount(), step.dots) << step.at.count();
    }
    indicator.setRunning(false);
    EXPECT_EQ(scheduler().pendingCount(), 0);
    const int stopped = indicator.dotsCount();
    scheduler().advance(5s);
    EXPECT_EQ(indicator.dotsCount(), stopped);
}

TEST_F(TypingTest, labelKeepsTheOriginatorLiteral)
{
    // The table's entry reads "<text> ..." with the text put in once, as it is.
    const QString plain = TypingIndicatorController::label(QStringLiteral("Анна"));
    ASSERT_TRUE(plain.contains(u"Анна"));
    const qsizetype at = plain.indexOf(u"Анна");
    for (const QString &name : {QStringLiteral("%@"), QStringLiteral("%1"), QStringLiteral("<b>x</b>")}) {
        QString expected = plain;
        // Replaces the four letters of "Анна" in the real label, so the expected text follows
        // whatever wording the table has. The names look like placeholders or markup and would
        // come out changed if they were formatted a second time or escaped.
        expected.replace(at, 4, name);
        EXPECT_EQ(TypingIndicatorController::label(name), expected) << name.toStdString();
    }
}

TEST_F(TypingTest, invertedColours)
{
    EXPECT_EQ(TypingIndicatorController::inverted(QColor(0, 0, 0)), QColor(255, 255, 255));
    // Each colour channel becomes 255 minus itself, so 51 gives 204, while the alpha of 128 is
    // left alone.
    EXPECT_EQ(TypingIndicatorController::inverted(QColor(255, 0, 51, 128)), QColor(0, 255, 204, 128));
}

} // namespace
