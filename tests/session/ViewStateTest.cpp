/*
 * Checks session state objects without a user interface: keyboard visibility as a source reports
 * it, and focus as a value that compares by id. One keyboard test emits the source's signals by
 * hand and waits on the event loop for the result; the focus test reads its signal count straight
 * after the call.
 */
#include "session/FocusState.h"
#include "session/KeyboardState.h"
#include "session/PaginationHandler.h"

#include "support/Wait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace mivora;

TEST(KeyboardState, FollowsTheSourceOnTheGuiThread)
{
    auto source = std::make_unique<KeyboardSource>();
    // Ownership moves into the state below; the raw pointer stays behind to emit the source's
    // signals.
    KeyboardSource *reports = source.get();
    KeyboardState state(std::move(source));
    EXPECT_FALSE(state.isShown());

    QList<bool> seen;
    QObject::connect(&state, &KeyboardState::isShownChanged, [&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        seen.append(state.isShown());
    });
    Q_EMIT reports->willShow();
    EXPECT_FALSE(state.isShown()) << "applied on a later turn of the event loop";
    Q_EMIT reports->willHide();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    // A hide right after a show still gives two changes, in order: neither is merged away.
    EXPECT_EQ(seen, (QList<bool> {true, false}));
}

TEST(KeyboardState, StartsHiddenOverTheInputMethod)
{
    KeyboardState state;
    EXPECT_FALSE(state.isShown());
}

TEST(FocusState, FocusablesCompareAndHashByTheirUuid)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(Focusable::fromUuid(id), Focusable::fromUuid(id));
    EXPECT_EQ(qHash(Focusable::fromUuid(id)), qHash(Focusable::fromUuid(id)));
    EXPECT_NE(Focusable::fromUuid(id), Focusable::fromUuid(QUuid::createUuid()));

    GlobalFocusState focus;
    QSignalSpy changed(&focus, &GlobalFocusState::focusChanged);
    EXPECT_FALSE(focus.focus());
    focus.setFocus(Focusable::fromUuid(id));
    EXPECT_EQ(focus.focus(), Focusable::fromUuid(id));
    EXPECT_EQ(changed.size(), 1);
}
