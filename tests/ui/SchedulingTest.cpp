/*
 * Checks that scheduled callbacks run in deadline order on a clock the test moves by hand, and
 * that a popup drags, clears and times out on that same scheduler. The fixture switches the shared
 * scheduler to the manual clock before a test and back to the real one afterwards, so advance()
 * alone decides what has run. One test keeps the real clock and waits on the event loop instead.
 * Popup timing hangs on two calls in order: setting the item, then reporting that its content
 * appeared.
 */
#include "support/Wait.h"
#include "ui/MainScheduler.h"
#include "ui/PopupController.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

using namespace mivora;
using namespace std::chrono_literals;

namespace {

// Every test here runs on the shared scheduler's manual clock.
class ManualClock : public ::testing::Test
{
protected:
    void SetUp() override { scheduler().useManualClock(); }
    void TearDown() override { scheduler().useRealClock(); }
    static MainScheduler &scheduler() { return MainScheduler::shared(); }
};

struct PopupFixture
{
    // The default height of 80 fixes the numbers used in the drag cases: half of it, 40, is the
    // distance to pass for clearing, and 80 itself is the limit a drag stays under.
    explicit PopupFixture(Qt::Alignment alignment, qreal height = 80)
    {
        popup->setAlignment(alignment);
        popup->setContentSize({120, height});
    }
    void show(const QString &item)
    {
        popup->setItem(item);
        // This call starts the 4.2 s timer. With setItem() alone the popup counts as shown but
        // stays up indefinitely.
        popup->contentAppeared();
    }
    std::unique_ptr<PopupController> popup = std::make_unique<PopupController>();
};

} // namespace

TEST_F(ManualClock, actionsRunInDeadlineOrderAndCanBeCancelled)
{
    QStringList ran;
    scheduler().schedule(300ms, [&] { ran << "c"; });
    scheduler().schedule(100ms, [&] { ran << "a"; });
    ScheduledAction cancelled = scheduler().schedule(200ms, [&] { ran << "x"; });
    // Shares the 100 ms deadline with "a", so the two must run in the order they were scheduled.
    scheduler().schedule(100ms, [&] {
        ran << "b";
        // Scheduled while time moves on: runs within the same advance.
        scheduler().schedule(50ms, [&] { ran << "b+50"; });
    });
    EXPECT_TRUE(cancelled.isPending());
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());

    scheduler().advance(99ms);
    EXPECT_TRUE(ran.isEmpty());
    // Reaches exactly 300 ms, so an action due at the very end of an advance still runs. "b+50" is
    // due at 150 because its delay counts from the moment "b" ran; counted from the end of the
    // advance it would be due at 350 and still be pending.
    scheduler().advance(201ms);
    EXPECT_EQ(ran, (QStringList {"a", "b", "b+50", "c"}));
    EXPECT_EQ(scheduler().pendingCount(), 0);
}

TEST_F(ManualClock, actionOfADestroyedContextIsDropped)
{
    bool ran = false;
    auto context = std::make_unique<QObject>();
    scheduler().schedule(
        10ms, [&] { ran = true; }, context.get());
    context.reset();
    scheduler().advance(20ms);
    EXPECT_FALSE(ran);
}

// Uses plain TEST rather than the fixture, because the manual clock would never move by itself
// here.
TEST(MainScheduler, realClockRunsFromTheEventLoop)
{
    bool ran = false;
    MainScheduler::shared().schedule(20ms, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
}

TEST_F(ManualClock, popupDragsAtHeight80)
{
    struct Case
    {
        const char *name;
        Qt::Alignment alignment;
        QList<qreal> moves; // vertical translations, in order
        qreal offsetBeforeRelease;
        bool cleared;
    };
    // Traced for the bottom edge: 40 is not more than half of 80, so the popup stays, while 41
    // clears it. Moves of 80 or more towards the edge are ignored, so the steady drag keeps its
    // last accepted offset of 79. Away from the edge there is no such limit, and -200 is taken as
    // it is. Top alignment mirrors the signs.
    const Case cases[] = {
        {"bottom, released at 40 keeps", Qt::AlignBottom, {12, 30, 40}, 40, false},
        {"bottom, released at 41 clears", Qt::AlignBottom, {12, 30, 41}, 41, true},
        {"bottom, steady to 120 stops under 80 and clears", Qt::AlignBottom, {20, 60, 79, 80, 100, 120}, 79,
            true},
        {"bottom, upward never clears", Qt::AlignBottom, {-20, -200}, -200, false},
        {"bottom centred is bottom", Qt::AlignBottom | Qt::AlignHCenter, {50}, 50, true},
        {"top, upward past half clears", Qt::AlignTop, {-20, -41}, -41, true},
        {"top, downward never clears", Qt::AlignTop, {20, 300}, 300, false},
        {"top, steady upward stops above -80", Qt::AlignTop, {-50, -79.5, -80, -90}, -79.5, true},
        {"centre does not drag", Qt::AlignCenter, {50, 100}, 0, false},
        {"corner does not drag", Qt::AlignBottom | Qt::AlignRight, {50, 100}, 0, false},
        {"under 10 px moves nothing", Qt::AlignBottom, {3, 9.9}, 0, false},
    };
    for (const Case &c : cases) {
        PopupFixture f(c.alignment);
        f.show("item");
        for (const qreal y : c.moves)
            f.popup->dragMoved({0, y});
        EXPECT_EQ(f.popup->offset(), c.offsetBeforeRelease) << c.name;
        f.popup->dragEnded();
        EXPECT_EQ(f.popup->isShown(), !c.cleared) << c.name;
        // The offset returns to 0 whether or not the release cleared the popup, so the next
        // showing starts in place.
        EXPECT_EQ(f.popup->offset(), 0) << c.name;
    }
}

TEST_F(ManualClock, popupDismissesPerShowing)
{
    // Replaced at 3 s: the same showing, cleared at 4.2 s.
    {
        PopupFixture f(Qt::AlignBottom);
        f.show("first");
        scheduler().advance(3000ms);
        f.popup->setItem("second");
        f.popup->contentAppeared(); // the content was rebuilt in place: no new timer
        // 3000 + 1199 is 4199 ms, one short of the limit counted from the first item, so the
        // replacement must not have restarted the timer.
        scheduler().advance(1199ms);
        EXPECT_EQ(f.popup->item().toString(), "second");
        scheduler().advance(1ms);
        EXPECT_FALSE(f.popup->isShown());
        EXPECT_EQ(scheduler().pendingCount(), 0);
    }
    // Dragged away at 1 s, a new item at 2 s: the new showing lasts its own 4.2 s.
    {
        PopupFixture f(Qt::AlignBottom);
        f.show("first");
        scheduler().advance(1000ms);
        f.popup->dragMoved({0, 60});
        f.popup->dragEnded();
        EXPECT_FALSE(f.popup->isShown());
        scheduler().advance(1000ms);
        f.show("second");
        // The second showing began at 2 s. By 5.2 s the first showing's limit of 4.2 s has passed,
        // so a timer left over from it would have cleared the new item by now.
        scheduler().advance(3200ms); // 5.2 s
        EXPECT_TRUE(f.popup->isShown());
        scheduler().advance(999ms);
        EXPECT_TRUE(f.popup->isShown());
        scheduler().advance(1ms); // 6.2 s
        EXPECT_FALSE(f.popup->isShown());
    }
    // Cleared by the caller: its timer goes with the showing.
    {
        PopupFixture f(Qt::AlignTop);
        f.show("first");
        f.popup->setItem(QVariant());
        EXPECT_EQ(scheduler().pendingCount(), 0);
    }
}

TEST_F(ManualClock, destroyedPopupWritesNothing)
{
    auto f = std::make_unique<PopupFixture>(Qt::AlignBottom);
    int writes = 0;
    QObject::connect(f->popup.get(), &PopupController::itemChanged, [&] { ++writes; });
    f->show("item");
    // Discards the signals sent by the showing itself, so that only those from destruction onwards
    // are counted.
    writes = 0;
    f.reset();
    EXPECT_EQ(scheduler().pendingCount(), 0);
    scheduler().advance(5000ms);
    EXPECT_EQ(writes, 0);
}

TEST_F(ManualClock, popupNotOnScreenHasNoTimer)
{
    PopupFixture f(Qt::AlignBottom);
    f.popup->setItem("waiting");
    // Well beyond 4.2 s, which shows that the time spent waiting to appear is not charged to the
    // showing.
    scheduler().advance(10000ms);
    EXPECT_TRUE(f.popup->isShown());
    f.popup->contentAppeared();
    scheduler().advance(4200ms);
    EXPECT_FALSE(f.popup->isShown());
}
