/*
 * Checks that status bar taps are reported only while the attached item appears, and that the
 * appearance watcher follows an item, its ancestors and its window. Taps come from a test backend
 * placed in the shared status bar, which the first test has to take out again. Both tests wait on
 * the event loop after showing a window, because it does not appear at once.
 */
#include "ui/StatusBarTap.h"
#include "platform/statusbar/StatusBar.h"
#include "support/QmlModule.h"
#include "support/Wait.h"
#include "ui/Appearance.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqml.h>

using namespace mivora;

TEST(StatusBarTap, reportsEachTapWhileTheItemAppears)
{
    ASSERT_TRUE(test::importLibraryModule());
    auto backend = std::make_unique<TestStatusBarBackend>();
    // Kept because ownership moves away in the next step; the pointer is used only until the
    // backend is replaced at the end.
    TestStatusBarBackend *bar = backend.get();
    StatusBar::shared().setBackend(std::move(backend));

    QQuickWindow window;
    window.resize(100, 100);
    QQuickItem item(window.contentItem());
    auto *tap = qobject_cast<StatusBarTap *>(qmlAttachedPropertiesObject<StatusBarTap>(&item));
    ASSERT_TRUE(tap);
    QSignalSpy taps(tap, &StatusBarTap::tapped);

    bar->simulateTap(); // the window is not shown yet
    EXPECT_EQ(taps.count(), 0);

    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return ui::isAppeared(&item); }));
    ASSERT_TRUE(test::waitUntil([&] {
        bar->simulateTap();
        return taps.count() > 0;
    }));
    // The loop above may have sent several taps before one was reported, so later counts are
    // relative to this one.
    const int before = taps.count();
    bar->simulateTap();
    bar->simulateTap();
    EXPECT_EQ(taps.count(), before + 2);

    item.setVisible(false);
    bar->simulateTap();
    EXPECT_EQ(taps.count(), before + 2);

    StatusBar::shared().setBackend(nullptr);
    EXPECT_TRUE(qobject_cast<DesktopStatusBarBackend *>(StatusBar::shared().backend()));
}

TEST(Appearance, followsVisibilityAndTheWindow)
{
    QQuickWindow window;
    window.resize(100, 100);
    QQuickItem parent(window.contentItem());
    QQuickItem item(&parent);
    AppearanceWatcher watcher(&item);
    QSignalSpy appeared(&watcher, &AppearanceWatcher::appeared);
    QSignalSpy disappeared(&watcher, &AppearanceWatcher::disappeared);
    EXPECT_FALSE(watcher.isAppeared());

    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.isAppeared(); }));
    EXPECT_EQ(appeared.count(), 1);
    // The item's own visible flag is untouched, so the watcher has to notice the change through
    // the parent.
    parent.setVisible(false); // an ancestor hides
    EXPECT_FALSE(watcher.isAppeared());
    EXPECT_EQ(disappeared.count(), 1);
    parent.setVisible(true);
    EXPECT_EQ(appeared.count(), 2);
    item.setParentItem(nullptr); // out of the window
    EXPECT_FALSE(watcher.isAppeared());
    window.hide();
    // Back under a visible parent, but the window is hidden by now, so the item still does not
    // appear.
    item.setParentItem(&parent);
    EXPECT_FALSE(watcher.isAppeared());
}
