/*
 * Drives the navigation stack controller without a window, by path writes, links, back steps and
 * navigator calls, and compares the pagesChanged signals and the resulting paths with what is
 * expected. Tests on StackFixture run twice: at platform level 16 several screens arrive in one
 * change, at 15 they arrive one by one. There the time stands still until a test advances the
 * scheduler. The remaining tests cover links outside a stack, elements of a wrong type, the lookup
 * of builders and a destination tied to a flag.
 */
#include "NavigationTestSupport.h"
#include "navigation/DestinationBuilderHolder.h"
#include "navigation/Navigation.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/NavigationStackController.h"
#include "navigation/Navigator.h"
#include "navigation/ScreenTypeRegistry.h"
#include "platform/version/PlatformVersion.h"
#include "ui/Environment.h"
#include "ui/ObservableEnvironment.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

using namespace mivora;
using namespace mivora::test;
using namespace std::chrono_literals;

namespace {

// One pagesChanged: pages kept, values pushed, animated.
struct PageChange
{
    // Counted from the bottom of the stack: going back from a b c gives keep 2 and nothing pushed.
    int keep;
    QList<QVariant> pushed;
    bool animated;
    friend bool operator==(const PageChange &a, const PageChange &b)
    {
        return a.keep == b.keep && navigation::sameValues(a.pushed, b.pushed) && a.animated == b.animated;
    }
    // The type goes before each value, so a failed comparison tells the text 5 from the number 5.
    friend std::ostream &operator<<(std::ostream &out, const PageChange &c)
    {
        out << "keep " << c.keep << " push [";
        for (const QVariant &v : c.pushed)
            out << v.typeName() << ' ' << v.toString().toStdString() << ' ';
        return out << "]" << (c.animated ? " animated" : "");
    }
};

// A stack on the system route (level 16) or the compatible one (level 15).
class StackFixture : public ManualClockTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        PlatformVersion::setCurrent(GetParam() ? 16 : 15, 0);
        stack.setItem(&item);
        QObject::connect(&stack, &NavigationStackController::pagesChanged,
            [this](int keep, const QVariantList &pages, bool animated) {
                QList<QVariant> pushed;
                for (const QVariant &page : pages) {
                    const QVariantMap map = page.toMap();
                    // A page that passes no value is recorded as the text empty, so a test should
                    // not push that text itself.
                    pushed.append(map.value("passesValue").toBool() ? map.value("value") : QVariant("empty"));
                }
                changes.append({keep, pushed, animated});
            });
        stack.destinationBuilder()->addBuilder(QStringLiteral("String"), &pageComponent);
        stack.destinationBuilder()->addBuilder(QStringLiteral("Int"), &pageComponent);
    }
    void TearDown() override
    {
        // The level is static state shared by the whole process; without the reset the next test
        // would inherit it.
        PlatformVersion::reset();
        ManualClockTest::TearDown();
    }
    bool system() const { return GetParam(); }
    QList<PageChange> takeChanges() { return std::exchange(changes, {}); }

    // Members are destroyed from last to first, so the component goes before its engine and the
    // stack before the item it was given.
    QQmlEngine engine;
    QQmlComponent pageComponent {&engine};
    QQuickItem item;
    NavigationStackController stack;
    QList<PageChange> changes;
};

QList<QVariant> strings(const char *text)
{
    QList<QVariant> list;
    for (const QString &s : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts))
        list.append(s);
    return list;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Routes, StackFixture, ::testing::Values(true, false),
    [](const auto &info) { return info.param ? "system" : "compatible"; });

// At level 15 the expected route is the compatible one throughout, so the effect of the policy
// shows only in the run at level 16.
TEST_P(StackFixture, routeFollowsLevelAndPolicy)
{
    EXPECT_EQ(stack.usesSystemRoute(), system());
    EXPECT_EQ(Environment::isWithinNavigationStackOf(&item), system());
    QQuickItem outer;
    item.setParentItem(&outer);
    EnvironmentValues::set(
        &outer, Environment::useNavigationStackKey, QVariant::fromValue(UseNavigationStackPolicy::never));
    EXPECT_FALSE(stack.usesSystemRoute());
    EXPECT_FALSE(Environment::isWithinNavigationStackOf(&item));
    item.setParentItem(nullptr);
    EXPECT_EQ(Environment::isWithinNavigationStackOf(&item), system());
    // The objects of the stack are what its content sees.
    EXPECT_EQ(ObservableEnvironment::get<PathAppender>(&item), stack.pathAppender());
    EXPECT_EQ(ObservableEnvironment::get<Navigator>(&item), stack.navigator());
}

TEST_P(StackFixture, linkPushesOneScreenAndTheCallersPathFollows)
{
    stack.setPath({});
    stack.appear();
    takeChanges();
    stack.pathAppender()->append(QStringLiteral("a"));
    // The clock is not advanced: one added screen fits in one update on both routes, so it is
    // there when append returns.
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("a"), true}}));
    EXPECT_EQ(stack.path(), strings("a"));
    EXPECT_EQ(stack.depth(), 1);
}

// Three new screens are more than the compatible route takes in one update. It starts on a later
// turn, which advance(0ms) runs, and adds a screen every 650 ms: a at 0, b at 650, c at 1300.
TEST_P(StackFixture, emptyToThreeArrivesAtOnceOrStepByStep)
{
    QList<QVariantList> callerPaths;
    QObject::connect(
        &stack, &NavigationStackController::pathChanged, [&] { callerPaths.append(stack.path()); });
    stack.appear();
    stack.setPath(strings("a b c"));
    if (system()) {
        EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("a b c"), true}}));
        EXPECT_EQ(stack.workingPath(), strings("a b c"));
        return;
    }
    // The caller's path is rewritten to each step as its screen lands.
    EXPECT_TRUE(stack.workingPath().isEmpty());
    scheduler().advance(0ms);
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("a"), true}}));
    EXPECT_EQ(stack.path(), strings("a"));
    scheduler().advance(650ms);
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{1, strings("b"), true}}));
    scheduler().advance(650ms);
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{2, strings("c"), true}}));
    // The first entry is the caller's own write. The path is then cut back to a and grows again,
    // so a listener sees it shrink before it reaches the target.
    EXPECT_EQ(callerPaths,
        (QList<QVariantList> {strings("a b c"), strings("a"), strings("a b"), strings("a b c")}));
}

// The path is held until the stack appears. On the compatible route the first screen comes with
// the appearance itself, unanimated, so b follows at 0 ms and c already at 650.
TEST_P(StackFixture, aStackThatStartsWithThreeShowsThemOnFirstAppearance)
{
    stack.setPath(strings("a b c"));
    EXPECT_TRUE(takeChanges().isEmpty()); // nothing is shown before the first appearance
    stack.appear();
    if (system()) {
        EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("a b c"), false}}));
        return;
    }
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("a"), false}}));
    scheduler().advance(0ms);
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{1, strings("b"), true}}));
    scheduler().advance(650ms);
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{2, strings("c"), true}}));
    EXPECT_EQ(stack.path(), strings("a b c"));
}

TEST_P(StackFixture, backCutsToThePagesStillShownAndACutByCodeOnlyOnce)
{
    stack.setPath(strings("a b c"));
    stack.appear();
    scheduler().advance(2000ms);
    takeChanges();

    EXPECT_TRUE(stack.goBack());
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{2, {}, true}}));
    EXPECT_EQ(stack.path(), strings("a b"));

    // Shrinking is one update on either route, so the change is there at once. The long advance
    // after it shows that no second cut follows.
    stack.setPath(strings("a"));
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{1, {}, true}}));
    EXPECT_EQ(stack.workingPath(), strings("a"));
    scheduler().advance(2000ms);
    EXPECT_TRUE(takeChanges().isEmpty());
    EXPECT_EQ(stack.path(), strings("a"));

    EXPECT_TRUE(stack.goBack());
    EXPECT_FALSE(stack.goBack());
    EXPECT_TRUE(stack.path().isEmpty());
}

TEST_P(StackFixture, aBackStepOrAPushEndsTheSteppingUnderWay)
{
    stack.appear();
    stack.setPath(strings("a b c d"));
    scheduler().advance(650ms);
    EXPECT_TRUE(stack.goBack());
    // The routes stand at different points here: level 16 has had all four screens, level 15 only
    // those stepped in by 650 ms. The path is therefore read rather than written out.
    const QList<QVariant> afterBack = stack.workingPath();
    stack.pathAppender()->append(QStringLiteral("x"));
    // Longer than the remaining steps would take at 650 ms each, so a stepping still alive would
    // have added its screens by now.
    scheduler().advance(3000ms);
    EXPECT_EQ(stack.workingPath(), afterBack + strings("x"));
    EXPECT_EQ(stack.path(), stack.workingPath());
}

TEST_P(StackFixture, aSecondPushOfTheTopWhileItMovesInIsIgnored)
{
    stack.appear();
    stack.pathAppender()->append(QStringLiteral("chat"));
    // No view plays a transition here, so the test raises the flag itself. While it is up, a value
    // equal to the top is dropped and a different one goes through; once it is down, the top may
    // be repeated.
    stack.setTransitionRunning(true);
    stack.pathAppender()->append(QStringLiteral("chat"));
    EXPECT_EQ(stack.workingPath(), strings("chat"));
    // Another value, or the same one once the page is in, pushes again.
    stack.pathAppender()->append(QStringLiteral("other"));
    stack.setTransitionRunning(false);
    stack.pathAppender()->append(QStringLiteral("other"));
    EXPECT_EQ(stack.workingPath(), strings("chat other other"));
}

// The text "5" is not the number 5 wherever the stack compares values: the
// typed path follows the working path, the page is built anew for the text,
// and pushing the text while the number moves in is no second push of the top.
TEST_P(StackFixture, aTextIsNeverTheNumberItSpells)
{
    stack.setPath(variants({5}));
    stack.appear();
    scheduler().advance(0ms);
    takeChanges();

    // Writes the working path directly; the typed path has to follow, type included. keep is 0
    // because the element at index 0 counts as a different one.
    stack.pathHolder()->setPath(strings("5"));
    ASSERT_EQ(stack.path().size(), 1);
    EXPECT_EQ(stack.path().first().metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(takeChanges(), (QList<PageChange> {{0, strings("5"), true}}));

    // Now the text is on top and moving in while the number is pushed. The guard against a double
    // push must let it through.
    stack.setTransitionRunning(true);
    stack.pathAppender()->append(5);
    const QList<QVariant> working = stack.workingPath();
    ASSERT_EQ(working.size(), 2);
    EXPECT_EQ(working.last().metaType(), QMetaType::fromType<int>());
}

TEST_P(StackFixture, typedStackLeavesLocalDestinationsOutOfTheTypedPath)
{
    stack.setDataType(QStringLiteral("Int"));
    stack.setPath(variants({1}));
    stack.appear();
    scheduler().advance(0ms);
    const QVariant local = QVariant::fromValue(LocalDestinationID::random());
    stack.pathHolder()->setPath(variants({1, local}));
    EXPECT_EQ(stack.path(), variants({1}));
    EXPECT_EQ(stack.workingPath(), variants({1, local}));
    // With the local destination in the middle the indexes part: 2 is at index 2 of the working
    // path and at index 1 of the typed one.
    stack.pathHolder()->setPath(variants({1, local, 2}));
    EXPECT_EQ(stack.path(), variants({1, 2}));
    EXPECT_EQ(stack.workingPath(), variants({1, local, 2}));
}

TEST_P(StackFixture, navigatorWorksOnTheTypedPathInUse)
{
    stack.appear();
    stack.navigator()->push(QStringLiteral("a"));
    stack.navigator()->push(QStringLiteral("b"));
    scheduler().advance(0ms);
    EXPECT_EQ(stack.workingPath(), strings("a b"));
    stack.navigator()->popToRoot();
    EXPECT_TRUE(stack.workingPath().isEmpty());

    // A caller's path behind a C++ binding.
    NBNavigationPath callerPath(strings("x"));
    NavigationStackController bound;
    // The binding refers to callerPath, which is declared first and so outlives the stack that
    // writes to it.
    bound.setPathBinding(ValueBinding<NBNavigationPath>::of(callerPath));
    bound.appear();
    scheduler().advance(0ms);
    bound.pathAppender()->append(QStringLiteral("y"));
    EXPECT_EQ(callerPath.elements, strings("x y"));
}

// Navigation::append returns whether something was pushed. A refused call leaves the path alone,
// while the number goes in although no builder is registered for it.
TEST(NavigationLink, tapsWithoutValueOrOutsideAStackDoNothing)
{
    QQuickItem lonely;
    EXPECT_FALSE(Navigation::append(&lonely, 1));
    QQuickItem stackItem;
    QQuickItem link(&stackItem);
    NavigationStackController stack;
    stack.setItem(&stackItem);
    stack.appear();
    EXPECT_FALSE(Navigation::append(&link, QVariant()));
    EXPECT_TRUE(stack.workingPath().isEmpty());
    EXPECT_TRUE(Navigation::append(&link, 1));
    EXPECT_EQ(stack.workingPath(), variants({1}));
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others. The stack is built
// inside the statement, so it exists only in the child process that dies.
TEST(StackControllerDeathTest, anElementOfAnotherTypeStopsTheProgram)
{
    // In this style the child starts the test binary afresh instead of going on from a fork, which
    // matters once a library has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            NavigationStackController stack;
            stack.setDataType(QStringLiteral("Int"));
            stack.appear();
            stack.pathAppender()->append(QStringLiteral("text"));
        },
        "Cannot add String to stack of Int");
}

TEST(DestinationBuilderHolder, buildsByTypeClassChainAndLocalIdentifier)
{
    registerTestScreens();
    QQmlEngine engine;
    QQmlComponent empty(&engine), first(&engine), second(&engine), cardPage(&engine), photoPage(&engine),
        local(&engine);
    DestinationBuilderHolder holder(&empty);

    // Registering a type again keeps the later builder.
    holder.addBuilder(QStringLiteral("Int"), &first);
    holder.addBuilder(QStringLiteral("Int"), &second);
    DestinationView view = holder.build(7);
    EXPECT_EQ(view.component, &second);
    EXPECT_EQ(view.value, QVariant(7));
    EXPECT_TRUE(view.passesValue);
    // A type without a builder shows the empty view; the others still show theirs.
    EXPECT_EQ(holder.build(QStringLiteral("x")).component, &empty);
    EXPECT_FALSE(holder.build(QStringLiteral("x")).passesValue);
    holder.addBuilder<Screen>([&](const Screen &screen) {
        return DestinationView {&first, screen.title, true};
    });
    EXPECT_EQ(holder.build(QVariant::fromValue(Screen {1, "t"})).value, QVariant("t"));

    // A class builder serves subclasses until the subclass has its own.
    PhotoCard photo;
    const QVariant element = QVariant::fromValue(&photo);
    holder.addBuilder(QStringLiteral("Card"), &cardPage);
    EXPECT_EQ(holder.build(element).component, &cardPage);
    holder.addBuilder(QStringLiteral("PhotoCard"), &photoPage);
    EXPECT_EQ(holder.build(element).component, &photoPage);

    // A local destination, until its builder is removed.
    const LocalDestinationID id = LocalDestinationID::random();
    holder.addLocalBuilder(id, [&] { return DestinationView {&local, {}, false}; });
    EXPECT_EQ(holder.build(QVariant::fromValue(id)).component, &local);
    holder.removeLocalBuilder(id);
    EXPECT_EQ(holder.build(QVariant::fromValue(id)).component, &empty);
}

// Flag and path drive each other: raising the flag puts the identifier on the working path, and
// taking the identifier off the path lowers the flag. The destination reaches the stack through
// content's parent item.
TEST_F(ManualClockTest, localDestinationFollowsItsFlag)
{
    QQmlEngine engine;
    QQmlComponent page(&engine);
    QQuickItem stackItem;
    QQuickItem content(&stackItem);
    content.setParentItem(&stackItem);
    NavigationStackController stack;
    stack.setItem(&stackItem);
    stack.appear();
    auto destination = std::make_unique<NavigationDestination>(&content);
    // In QML the engine makes these two calls around the setting of properties; an object made in
    // C++ has to get them by hand.
    destination->classBegin();
    destination->setDestination(&page);
    destination->componentComplete();
    const QVariant id = QVariant::fromValue(destination->identifier());

    destination->setIsPresented(true);
    EXPECT_EQ(stack.workingPath(), variants({id}));
    EXPECT_EQ(stack.destinationBuilder()->build(id).component, &page);
    // Going back past it clears the flag.
    stack.goBack();
    EXPECT_FALSE(destination->isPresented());
    EXPECT_TRUE(stack.workingPath().isEmpty());

    // Cleared by the caller while a screen lies above it: only its identifier goes.
    destination->setIsPresented(true);
    // The path is now the identifier with above on top, so lowering the flag is no plain pop.
    stack.pathAppender()->append(QStringLiteral("above"));
    destination->setIsPresented(false);
    EXPECT_EQ(stack.workingPath(), strings("above"));

    // Changes elsewhere keep the flag while the identifier is in the path.
    destination->setIsPresented(true);
    stack.pathAppender()->append(QStringLiteral("more"));
    EXPECT_TRUE(destination->isPresented());

    // Once the destination goes, its builder goes on a later turn.
    const LocalDestinationID identifier = destination->identifier();
    destination.reset();
    // The removal is queued, so the builder still answers until processEvents delivers it. This
    // stack was given no empty view, so an identifier without a builder then yields a null
    // component.
    EXPECT_EQ(stack.destinationBuilder()->build(QVariant::fromValue(identifier)).component, &page);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.destinationBuilder()->build(QVariant::fromValue(identifier)).component, nullptr);
}

// The meta-objects of the shared fixtures' classes.
#include "moc_NavigationTestSupport.cpp"
