/*
 * Checks how a value placed on an item reaches the items below it, and when readers are told that
 * it changed. A read takes the nearest value going up through the parent items and falls back to
 * the key's default. EnvironmentObserver signals changes, which the tests count while they set,
 * reset, move and delete items. Later tests cover defaults, many readers, popup content and the
 * shared orientation manager. Keys and standard styles live as long as the process, so a test must
 * not rely on being the first to use them.
 */
#include "ui/Environment.h"
#include "support/QmlModule.h"
#include "support/Wait.h"
#include "ui/EnvironmentValues.h"
#include "ui/ObservableEnvironment.h"
#include "ui/OrientationManager.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqml.h>

#include <memory>

using namespace mivora;

namespace {

int defaultsMade = 0;
// The tests place other numbers than 7 under this key, so reading 7 means that no provider was
// found on the way up.
const EnvironmentKey numberKey("number", [] {
    ++defaultsMade;
    return QVariant(7);
});

int seen(const QQuickItem *item)
{
    return EnvironmentValues::value(item, numberKey).toInt();
}

// root > middle > leaf, plus a reader counting what it hears.
struct Tree
{
    Tree()
    {
        middle->setParentItem(root.get());
        leaf->setParentItem(middle);
        QObject::connect(&observer, &EnvironmentObserver::changed, [this] { ++heard; });
    }
    // The order of these members matters: each initializer uses the one before it, and destruction
    // runs backwards, so the observer goes before root deletes the items it watches. Middle and
    // leaf are owned by root through their QObject parents.
    std::unique_ptr<QQuickItem> root = std::make_unique<QQuickItem>();
    QQuickItem *middle = new QQuickItem(root.get());
    QQuickItem *leaf = new QQuickItem(middle);
    EnvironmentObserver observer {leaf};
    int heard = 0;
};

} // namespace

TEST(Environment, nearestWinsAndResetFallsBack)
{
    Tree t;
    EXPECT_EQ(seen(t.leaf), 7);
    EnvironmentValues::set(t.root.get(), numberKey, 1);
    EnvironmentValues::set(t.middle, numberKey, 2);
    EXPECT_EQ(seen(t.root.get()), 1);
    EXPECT_EQ(seen(t.middle), 2);
    EXPECT_EQ(seen(t.leaf), 2);
    // One signal for each of the two sets, although leaf's own value went from 7 to 1 to 2.
    EXPECT_EQ(t.heard, 2);

    EnvironmentValues::set(t.middle, numberKey, 2); // the same value: nothing to hear
    EXPECT_EQ(t.heard, 2);
    EnvironmentValues::set(t.middle, numberKey, 3);
    EXPECT_EQ(seen(t.leaf), 3);
    EXPECT_EQ(t.heard, 3);

    EnvironmentValues::reset(t.middle, numberKey);
    // With middle's value gone the lookup carries on to root and finds 1, not the default.
    EXPECT_EQ(seen(t.leaf), 1);
    EXPECT_EQ(t.heard, 4);
    // Asks about the item itself, not about what it inherits: middle still reads 1 from root here.
    EXPECT_FALSE(EnvironmentValues::isSetOn(t.middle, numberKey));
    EnvironmentValues::reset(t.root.get(), numberKey);
    EXPECT_EQ(seen(t.leaf), 7);
    EXPECT_EQ(t.heard, 5);
}

TEST(Environment, readersHearReparentingAndProvidersGoing)
{
    Tree t;
    QQuickItem other;
    EnvironmentValues::set(&other, numberKey, 5);
    EnvironmentValues::set(t.root.get(), numberKey, 1);
    // Drops what was heard while setting up, so the counts below belong to the moves.
    t.heard = 0;

    // An ancestor moves.
    t.middle->setParentItem(&other);
    EXPECT_EQ(seen(t.leaf), 5);
    EXPECT_EQ(t.heard, 1);
    // The reader itself moves.
    t.leaf->setParentItem(t.root.get());
    EXPECT_EQ(seen(t.leaf), 1);
    EXPECT_EQ(t.heard, 2);
    // A provider between goes away.
    auto *provider = new QQuickItem;
    provider->setParentItem(t.root.get());
    EnvironmentValues::set(provider, numberKey, 9);
    // The leaf goes back under middle first, so that moving middle then carries it under the
    // provider.
    t.leaf->setParentItem(t.middle);
    t.middle->setParentItem(provider);
    EXPECT_EQ(seen(t.leaf), 9);
    t.heard = 0;
    delete provider; // middle (a QObject child of root) stays, without a parent item
    // At least one, since the number of signals sent during a deletion is not part of the rule.
    EXPECT_GE(t.heard, 1);
    // Root still holds 1 and is still middle's QObject parent, yet leaf reads the default: the
    // lookup follows parent items, not QObject ownership.
    EXPECT_EQ(seen(t.leaf), 7);
}

TEST(Environment, defaultIsMadeOnceOnFirstNeed)
{
    static int made = 0;
    // Returns a higher number on each run, so a default made twice would show up as 2. `made` is
    // static, which lets the lambda use it without a capture.
    static const EnvironmentKey onceKey("once", [] { return QVariant(++made); });
    QQuickItem root;
    EXPECT_EQ(made, 0);
    EnvironmentValues::set(&root, onceKey, 40);
    EXPECT_EQ(EnvironmentValues::value(&root, onceKey).toInt(), 40);
    // Neither setting a value nor reading one that is set may run the factory.
    EXPECT_EQ(made, 0);
    QQuickItem loose;
    EXPECT_EQ(EnvironmentValues::value(&loose, onceKey).toInt(), 1);
    // The second read gets the stored 1, and `made` below confirms a single run.
    EXPECT_EQ(EnvironmentValues::value(&loose, onceKey).toInt(), 1);
    EXPECT_EQ(made, 1);
}

TEST(Environment, colorPickerBarStyleDefaultIsACopyOfStandardTakenOnce)
{
    // The default is taken on the process's first need, which another test may
    // have had already: whatever it took, later changes to standard() stay out.
    QQuickItem item;
    // A full copy, needed to put the shared style back at the end.
    const ColorPickerBarStyle saved = ColorPickerBarStyle::standard();
    const auto taken = Environment::colorPickerBarStyleOf(&item).spacing;
    EXPECT_EQ(taken, saved.spacing);
    // standard() hands out the shared style itself, so this write changes it for the whole
    // process. Adding 8 makes sure the new spacing differs from the one already taken.
    ColorPickerBarStyle::standard().spacing = taken + 8;
    EXPECT_EQ(Environment::colorPickerBarStyleOf(&item).spacing, taken);
    EXPECT_EQ(ColorPickerBarStyle::standard().spacing, taken + 8);
    // Without this, later tests would start from the widened spacing.
    ColorPickerBarStyle::standard() = saved;
}

TEST(Environment, tenThousandReaders)
{
    QQuickItem root;
    auto *provider = new QQuickItem(&root);
    std::vector<std::unique_ptr<EnvironmentObserver>> observers;
    int heard = 0;
    for (int i = 0; i < 10000; ++i) {
        auto *item = new QQuickItem(provider);
        item->setParentItem(provider);
        observers.push_back(std::make_unique<EnvironmentObserver>(item));
        QObject::connect(observers.back().get(), &EnvironmentObserver::changed, [&] { ++heard; });
    }
    EnvironmentValues::set(&root, numberKey, 3);
    // The value is set two levels above the readers, and each of them hears it exactly once.
    EXPECT_EQ(heard, 10000);
    EnvironmentValues::set(provider, numberKey, 4);
    // The nearer provider now overrides root, which adds another 10000 signals to the first.
    EXPECT_EQ(heard, 20000);
    EXPECT_EQ(seen(provider->childItems().last()), 4);
    // The observers go before the items they watch, so the deletion below runs with no readers
    // left.
    observers.clear();
    delete provider;
    EXPECT_EQ(seen(&root), 3);
}

TEST(Environment, popupContentSeesThePopupsParent)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import MivoraChat
        Item {
            id: root
            width: 200; height: 200
            property alias popup: popup
            property alias inner: inner
            property alias host: host
            Environment.colorScheme: Ui.ColorScheme.dark
            Item { id: other; objectName: "other"; Environment.colorScheme: Ui.ColorScheme.light }
            Item {
                id: host
                Popup {
                    id: popup
                    Item { id: inner; property int scheme: Environment.colorScheme }
                }
            }
        }
    )",
        QUrl::fromLocalFile(QStringLiteral(MIVORA_BINARY_DIR "/popup.qml")));
    // The component has to finish loading its imports before create() can make an object.
    ASSERT_TRUE(test::waitUntil([&] { return !component.isLoading(); }));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    QQuickWindow window;
    auto *root = qobject_cast<QQuickItem *>(object.get());
    // A popup needs a window to open in, so the tree is placed into one first.
    root->setParentItem(window.contentItem());
    auto *popup = object->property("popup").value<QObject *>();
    auto *inner = object->property("inner").value<QQuickItem *>();
    // Already dark before the popup has ever been opened.
    EXPECT_EQ(inner->property("scheme").toInt(), int(ColorScheme::dark));
    QMetaObject::invokeMethod(popup, "open");
    // An open popup's content is shown in the window's overlay, outside root. It still has to read
    // dark, through the popup's parent, both in the QML binding and from C++.
    EXPECT_EQ(inner->property("scheme").toInt(), int(ColorScheme::dark));
    EXPECT_EQ(Environment::colorSchemeOf(inner), ColorScheme::dark);
    // The popup moves to another parent: its content follows.
    auto *other = root->findChild<QQuickItem *>("other");
    popup->setProperty("parent", QVariant::fromValue(other));
    // No events are processed in between: the binding has to be up to date as soon as the write
    // returns.
    EXPECT_EQ(inner->property("scheme").toInt(), int(ColorScheme::light));
    QMetaObject::invokeMethod(popup, "close");
}

TEST(Environment, orientationDefaultsToTheSharedManager)
{
    ASSERT_TRUE(test::importLibraryModule());
    QQuickItem root;
    QQuickItem child;
    child.setParentItem(&root);
    OrientationManager *shared = OrientationManager::shared().get();
    auto *reader = qobject_cast<Environment *>(qmlAttachedPropertiesObject<Environment>(&child));
    ASSERT_TRUE(reader);
    // Starts counting before anything is placed, so the counts of 1 and 2 below cover the two
    // changes.
    QSignalSpy changes(reader, &Environment::orientationChanged);

    // Nothing placed.
    EXPECT_EQ(ObservableEnvironment::get<OrientationManager>(&child), shared);
    EXPECT_EQ(reader->orientation(), shared);
    // Explicitly none, then the placement removed: the default again.
    ObservableEnvironment::set<OrientationManager>(&root, nullptr);
    // A placed nullptr is a value of its own and hides the default; removing the placement is what
    // brings the shared manager back.
    EXPECT_EQ(ObservableEnvironment::get<OrientationManager>(&child), nullptr);
    EXPECT_EQ(changes.count(), 1);
    ObservableEnvironment::reset<OrientationManager>(&root);
    EXPECT_EQ(ObservableEnvironment::get<OrientationManager>(&child), shared);
    EXPECT_EQ(reader->orientation(), shared);
    EXPECT_EQ(changes.count(), 2);
    // A type without a default of its own still reads as none.
    EXPECT_EQ(ObservableEnvironment::get<QObject>(&child), nullptr);
}
