/*
 * Drives container registrations through handles: each test takes a handle from an accessor such
 * as widget(), adds modifiers, calls it to resolve, and checks which factory ran and whether an
 * instance was kept. Handles from the same accessor work on state stored in the container under
 * one FactoryKey, so a change made through one handle shows up through another. Serials tell the
 * factories apart: a registered lambda returns a number such as 100 or 7, while the built-in
 * widget factory gives 1 on its first run. Where a test loops over cases, it calls SetUp() again
 * so that the next case does not inherit the previous one's state.
 */
#include "DiTestSupport.h"

#include "core/di/RecursiveLock.h"

#include <QThread>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace mivora;
using namespace ditest;

TEST(FactoryKey, comparesTextsByContentAndTypesByIdentity)
{
    // Two arrays with the same text, so equality of the keys can come only from comparing
    // characters, not pointers.
    const char first[] = "chatTheme";
    const char second[] = "chatTheme";
    // Guards the premise: at one shared address, a plain pointer comparison would pass the checks
    // below as well.
    ASSERT_NE(static_cast<const void *>(first), static_cast<const void *>(second));
    const FactoryKey a(typeid(int), first);
    const FactoryKey b(typeid(int), second);
    EXPECT_EQ(a, b);
    // Equal keys must hash alike, or a hashed lookup would miss an entry stored under the other
    // copy of the text.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == FactoryKey(typeid(long), first));
    // The shorter text is a prefix of the longer one, so a comparison that stopped at the end of
    // the shorter would wrongly match.
    EXPECT_FALSE(a == FactoryKey(typeid(int), "chatThemes"));
}

TEST_F(DiTest, registerReplacesFactoryAndDropsKeptInstance)
{
    // Spelling out the base pointer type gives the braced list one element type, which the
    // range-for needs to deduce it.
    for (const auto &scope : {std::shared_ptr<Scope>(Scope::cached()), std::shared_ptr<Scope>(Scope::singleton())}) {
        SetUp();
        auto handle = container().widget().scope(scope);
        const WidgetPtr before = handle();
        EXPECT_EQ(handle(), before);
        // Registering has to drop the kept instance too; otherwise the scope would go on returning
        // `before` and the new factory would not run.
        handle.register_([] { return std::make_shared<Widget>(Widget{100}); });
        EXPECT_EQ(handle()->serial, 100);
        // A fresh read of the registration finds the registered factory.
        EXPECT_EQ(container().widget().scope(scope)()->serial, 100);
    }
}

TEST_F(DiTest, registeringWhileAutoRegisteringKeepsKeptInstance)
{
    // This first resolution also uses up the first auto-registration run, so the hook set next
    // does nothing until it is re-armed.
    const WidgetPtr kept = container().widget()();
    container().hook = [](TestContainer &c) {
        c.widget().register_([] { return std::make_shared<Widget>(Widget{100}); });
    };
    container().manager().reset(FactoryResetOptions::registration); // re-arms the hook
    // The lookup runs the hook, which registers the 100 factory. Outside auto-registration that
    // would drop the instance; here the kept one must survive.
    EXPECT_EQ(container().widget()(), kept);
    // One run for the first resolution, one after the reset.
    EXPECT_EQ(container().autoRegisterRuns, 2);
    // Dropping just the instance lets the factory that the hook registered show itself.
    container().widget().reset(FactoryResetOptions::scope);
    EXPECT_EQ(container().widget()()->serial, 100);
}

TEST_F(DiTest, scopeChangeMakesNewInstanceSameScopeKeepsIt)
{
    const WidgetPtr first = container().widget()();
    EXPECT_EQ(container().widget()(), first) << "re-applying the same scope keeps the instance";
    // Moving from the cached to the singleton scope abandons the cached instance, although the key
    // and the factory are unchanged.
    const WidgetPtr second = container().widget().singleton()();
    EXPECT_NE(second, first);
    // The first cached() here leaves the singleton scope again; later calls re-apply the same
    // scope and so agree.
    EXPECT_EQ(container().widget().cached()(), container().widget().cached()());
    EXPECT_NE(container().widget().cached()(), second);
}

TEST_F(DiTest, containerResetOptions)
{
    // The override would give null, so the serial checks below also show that it is not chosen. It
    // is here to fill argumentContexts for the context reset.
    auto handle = container().widget().onArg(QStringLiteral("--x"), [] { return WidgetPtr(); });
    handle.register_([] { return std::make_shared<Widget>(Widget{100}); });
    const WidgetPtr kept = handle();
    ContainerManager &m = container().manager();
    ASSERT_EQ(container().autoRegisterRuns, 1);

    m.reset(FactoryResetOptions::none);
    EXPECT_EQ(m.registrations().size(), 1u);
    EXPECT_EQ(handle(), kept);

    m.reset(FactoryResetOptions::context);
    EXPECT_FALSE(m.optionsFor(handle.registration.key)->argumentContexts.has_value());
    EXPECT_TRUE(m.optionsFor(handle.registration.key)->scope) << "other options stay";

    // Only instances go: the registered factory stays, so the next call builds another 100 instead
    // of falling back to the default.
    m.reset(FactoryResetOptions::scope);
    EXPECT_EQ(m.cache().size(), 0u);
    EXPECT_EQ(handle()->serial, 100);
    EXPECT_EQ(container().autoRegisterRuns, 1) << "a scope reset does not re-arm the hook";

    // The reverse case: the factory goes and the instance stays, so 100 still comes back. The
    // lookup runs auto-registration again, taking the count from 1 to 2.
    m.reset(FactoryResetOptions::registration);
    EXPECT_EQ(handle()->serial, 100) << "the cached instance stays";
    EXPECT_EQ(container().autoRegisterRuns, 2);

    // With factory, options and instance gone, the same handle falls back to the built-in factory,
    // and the count reaches 3.
    m.reset(FactoryResetOptions::all);
    EXPECT_TRUE(m.options().empty());
    EXPECT_EQ(handle()->serial, 1) << "default factory, no scope stored by a bare handle call";
    EXPECT_EQ(container().autoRegisterRuns, 3);

    auto fresh = std::make_shared<TestContainer>();
    // Resetting contexts where no options exist must not create empty entries along the way.
    fresh->manager().reset(FactoryResetOptions::context);
    EXPECT_TRUE(fresh->manager().options().empty());
}

TEST_F(DiTest, perKeyResets)
{
    auto a = container().widget();
    auto b = container().plain();
    a.register_([] { return std::make_shared<Widget>(Widget{100}); });
    b.register_([] { return std::make_shared<Widget>(Widget{200}); });
    const WidgetPtr kept = a();

    // b is left alone on purpose: its 200 shows that the reset is limited to a's key.
    a.reset(FactoryResetOptions::registration);
    EXPECT_EQ(a(), kept) << "the cached instance stays";
    EXPECT_EQ(b()->serial, 200) << "other keys keep their registrations";

    a.reset(FactoryResetOptions::all);
    EXPECT_EQ(container().manager().optionsFor(a.registration.key), nullptr);
    // Resolves through the registration itself. Going through widget() would apply its scope
    // modifier and store options again, which would spoil the next check.
    EXPECT_EQ(a.registration.resolve({})->serial, 1);
    EXPECT_EQ(container().manager().optionsFor(a.registration.key), nullptr) << "resolving stores no options";
}

TEST_F(DiTest, pushAndPopRestoreRegistrationsOptionsAndInstances)
{
    ContainerManager &m = container().manager();
    m.pop(); // empty stack: nothing
    const WidgetPtr kept = container().widget()();
    // The saved state includes the instance just made, so pop() can bring back that very object
    // and not merely its factory.
    m.push();
    container().widget().register_([] { return std::make_shared<Widget>(Widget{100}); });
    // plain() has no stored options before this call, so after pop() its entry must be gone rather
    // than emptied.
    container().plain().singleton();
    EXPECT_EQ(container().widget()()->serial, 100);
    m.pop();
    EXPECT_EQ(container().widget()(), kept);
    EXPECT_EQ(m.optionsFor(container().plain().registration.key), nullptr);
    EXPECT_EQ(m.stackSize(), 0u);
}

TEST_F(DiTest, argumentOverridesFollowLaunchAndRuntimeArguments)
{
    // Argument 0 is normally the program's own name, which gives the test a launch argument
    // without needing special flags.
    const QString launch = QCoreApplication::arguments().value(0);
    ASSERT_FALSE(launch.isEmpty());
    // These handles have no scope, so each call chooses a factory afresh and a changed argument
    // shows at once.
    auto overridden = [](Factory<WidgetPtr> handle, int serial) {
        return handle()->serial == serial;
    };
    auto onLaunch = counted("launchArg").onArg(launch, [] { return std::make_shared<Widget>(Widget{7}); });
    EXPECT_TRUE(overridden(onLaunch, 7));

    auto onOther = counted("otherArg").onArg(QStringLiteral("--not-given"),
                                             [] { return std::make_shared<Widget>(Widget{7}); });
    EXPECT_FALSE(overridden(onOther, 7));
    // The value comes first and the key second. Here the awaited text is just the key, which must
    // not match.
    FactoryContext::setArg(QStringLiteral("something else"), QStringLiteral("--not-given"));
    EXPECT_FALSE(overridden(onOther, 7)) << "matched by value, not key";
    FactoryContext::setArg(QStringLiteral("--not-given"), QStringLiteral("mode"));
    EXPECT_TRUE(overridden(onOther, 7));
    // Removal goes by key, unlike matching, which goes by value.
    FactoryContext::removeArg(QStringLiteral("mode"));
    EXPECT_FALSE(overridden(onOther, 7));

    // An empty list is still stored as a present but empty map, and with nothing to match the
    // override cannot apply.
    auto empty = counted("emptyArgs").onArgs({}, [] { return std::make_shared<Widget>(Widget{7}); });
    const auto options = container().manager().optionsFor(empty.registration.key);
    ASSERT_TRUE(options && options->argumentContexts);
    EXPECT_TRUE(options->argumentContexts->isEmpty());
    EXPECT_FALSE(overridden(empty, 7));
}

TEST_F(DiTest, processKindOverridesAndSkippedContexts)
{
    auto deviceOnly = counted("deviceOnly").onDevice([] { return std::make_shared<Widget>(Widget{7}); });
    EXPECT_EQ(deviceOnly()->serial, 7);
    // Changed after the override was stored: the process kind is read when resolving, not when
    // registering.
    FactoryContext::current().isSimulator = true;
    EXPECT_NE(deviceOnly()->serial, 7) << "the device override is not consulted on the simulator";

    // One factory stored for two kinds. The simulator flag is still set here, so it is the
    // simulator entry that gives 8.
    auto both = counted("both").context({FactoryContextType::device(), FactoryContextType::simulator()},
                                        [] { return std::make_shared<Widget>(Widget{8}); });
    EXPECT_EQ(both()->serial, 8);

    // These contexts are dropped at the modifier call itself: not even an options entry is created
    // for the key.
    for (auto context : {FactoryContextType::preview(), FactoryContextType::test(), FactoryContextType::debug()}) {
        auto skipped = counted("skipped").context({context}, [] { return WidgetPtr(); });
        EXPECT_EQ(container().manager().optionsFor(skipped.registration.key), nullptr);
    }
}

TEST_F(DiTest, overrideInstanceIsKeptAndOverrideDoesNotDropKeptInstance)
{
    auto handle = container().widget();
    const WidgetPtr kept = handle();
    // Unlike register_(), adding an override leaves the kept instance in place, so it takes effect
    // only after a scope reset.
    handle.onDevice([] { return std::make_shared<Widget>(Widget{7}); });
    EXPECT_EQ(handle(), kept);
    handle.reset(FactoryResetOptions::scope);
    const WidgetPtr fromOverride = handle();
    EXPECT_EQ(fromOverride->serial, 7);
    // What an override makes is kept by the scope like any other instance.
    EXPECT_EQ(handle(), fromOverride);
}

TEST_F(DiTest, onceFreezesEarlierModifiers)
{
    int ttlWrites = 0;
    // Imitates an accessor that ends in once() and then a modifier. The counter doubles as the
    // time-to-live, so the single read below stores 1.
    auto read = [&] {
        ++ttlWrites;
        return container().widget().once().timeToLive(ttlWrites);
    };
    read();
    const FactoryKey key = container().widget().registration.key;
    EXPECT_TRUE(container().manager().optionsFor(key)->once);

    // A later scope modifier on a fresh handle is skipped; those after once() apply.
    auto again = container().widget().singleton().once().timeToLive(5);
    // singleton() came before once() on a key already frozen, so cached stays. timeToLive(5) came
    // after once() and replaces the 1.
    EXPECT_EQ(container().manager().optionsFor(key)->scope, Scope::cached());
    EXPECT_EQ(container().manager().optionsFor(key)->ttl, 5);

    // This handle has not called once() while the stored options have, so its registration is
    // ignored. `again` carries the mark and may register.
    container().widget().register_([] { return std::make_shared<Widget>(Widget{100}); });
    EXPECT_NE(again()->serial, 100) << "a fresh handle may not register";
    again.register_([] { return std::make_shared<Widget>(Widget{100}); });
    EXPECT_EQ(again()->serial, 100);

    // Clearing the options clears the once mark with them, so modifiers before once() count again.
    container().widget().reset(FactoryResetOptions::all);
    container().widget().singleton();
    EXPECT_EQ(container().manager().optionsFor(key)->scope, Scope::singleton()) << "back to the first read";
}

TEST_F(DiTest, onceHandleRegistersOnKeyWhoseOptionsWereReset)
{
    // The options can vanish through the handle's key or through the whole container; both ways
    // must leave the key open to registration.
    const std::function<void(TestContainer &)> resets[] = {
        [](TestContainer &c) { c.widget().reset(FactoryResetOptions::all); },
        [](TestContainer &c) { c.manager().reset(FactoryResetOptions::all); },
    };
    for (const auto &reset : resets) {
        SetUp();
        auto handle = container().widget().once();
        reset(container());
        ASSERT_EQ(container().manager().optionsFor(handle.registration.key), nullptr);
        // With no stored options there is no once mark to disagree with the handle's, so the
        // registration is accepted.
        handle.register_([] { return std::make_shared<Widget>(Widget{100}); });
        EXPECT_EQ(handle()->serial, 100);
        // Stored options with once false still refuse it.
        container().widget();
        handle.register_([] { return std::make_shared<Widget>(Widget{200}); });
        // An accepted registration would have dropped the kept 100 and shown 200.
        EXPECT_EQ(container().widget()()->serial, 100);
    }
}

TEST_F(DiTest, decoratorsRunOnEveryResolutionRegistrationsFirst)
{
    QStringList calls;
    container().decorator([&](const std::any &value) {
        // The container's decorator gets every type wrapped in std::any. The pointer form of
        // any_cast gives null on another type instead of throwing.
        if (const auto *widget = std::any_cast<WidgetPtr>(&value))
            calls << QStringLiteral("container %1").arg((*widget)->serial);
    });
    auto handle = container().widget().decorator(
        [&](const WidgetPtr &widget) { calls << QStringLiteral("registration %1").arg(widget->serial); });
    handle();
    handle();
    // The second call returns the kept widget, serial 1 again, yet both decorators run: they
    // belong to resolving, not to making.
    EXPECT_EQ(calls, QStringList({"registration 1", "container 1", "registration 1", "container 1"}));
}

TEST_F(DiTest, parameterFactoryCachesFirstInstanceForEveryParameter)
{
    auto handle = container().makeParameterFactory<int, WidgetPtr>("byNumber", [](const int &n) {
        return std::make_shared<Widget>(Widget{n});
    });
    EXPECT_EQ(handle(1)->serial, 1);
    EXPECT_EQ(handle(2)->serial, 2) << "no scope: every call runs the factory";
    handle.cached();
    // The instance is kept per key, without regard to the parameter: 3 is built and kept, so
    // asking for 4 still gives 3.
    EXPECT_EQ(handle(3)->serial, 3);
    EXPECT_EQ(handle(4)->serial, 3);
}

TEST_F(DiTest, promisedRegistrationIsEmptyUntilRegistered)
{
    auto promised = container().promised<WidgetPtr>("promised");
    // An unregistered promise resolves to the type's empty value: a null pointer here, an empty
    // optional below.
    EXPECT_EQ(promised(), nullptr);
    promised.register_([] { return std::make_shared<Widget>(Widget{5}); });
    EXPECT_EQ(promised()->serial, 5);
    EXPECT_FALSE(container().promised<std::optional<int>>("promisedValue")().has_value());
}

TEST_F(DiTest, autoRegisterRunsOnceDespiteItsOwnRegistrations)
{
    // The hook itself goes through accessors that register and set scopes. A run that re-entered
    // auto-registration from there would recurse or be counted twice.
    container().hook = [](TestContainer &c) {
        c.widget().register_([] { return std::make_shared<Widget>(Widget{100}); });
        c.plain().singleton();
    };
    EXPECT_EQ(container().widget()()->serial, 100);
    container().plain()();
    EXPECT_EQ(container().autoRegisterRuns, 1);
}

TEST_F(DiTest, nestedResolutionOnSameThreadDoesNotBlock)
{
    auto inner = container().widget();
    // inner() resolves while outer's own resolution is under way on this thread, so a
    // non-recursive lock would block here. Serial 1 read twice gives 2.
    auto outer = container().makeFactory<int>("outer", [&] { return inner()->serial + inner()->serial; });
    EXPECT_EQ(outer(), 2);
}

TEST_F(DiTest, throwingFactoryLeavesLockFreeAndDepthRight)
{
    auto failing = container().makeFactory<int>("failing", []() -> int { throw std::runtime_error("boom"); });
    // Nesting makes the exception unwind through two resolutions, so both levels of depth and
    // locking have to be undone.
    auto outer = container().makeFactory<int>("outerFailing", [&] { return failing(); });
    EXPECT_THROW(outer(), std::runtime_error);
    EXPECT_EQ(ResolutionDepthGuard::depth(), 0);
    EXPECT_FALSE(container().manager().autoRegistering);
    // Tried from another thread because a recursive lock can be taken again by the thread that
    // holds it, which would hide a leak.
    auto other = std::async(std::launch::async, [] {
        std::unique_lock lock(globalRecursiveLock(), std::try_to_lock);
        return lock.owns_lock();
    });
    EXPECT_TRUE(other.get()) << "the lock is free";

    // The graph cache is emptied at depth 0 even when the outer factory threw.
    auto graph = counted("graphAfterThrow").graph();
    auto outerGraph = container().makeFactory<int>("outerGraph", [&]() -> int {
        // Fills the graph cache inside an outer resolution, so the throw that follows leaves an
        // instance for the cleanup to remove.
        graph();
        throw std::runtime_error("late");
    });
    EXPECT_THROW(outerGraph(), std::runtime_error);
    const int made = container().made;
    graph();
    // A leftover graph instance would be returned without running the factory, and the count would
    // not move.
    EXPECT_EQ(container().made, made + 1);
}

TEST_F(DiTest, twoThreadsResolvingAtOnceGetOneSingleton)
{
    // Atomic because a failure of the lock would have both threads in the factory at once.
    std::atomic<int> made = 0;
    auto handle = container().makeFactory<WidgetPtr>("raced", [&] {
        ++made;
        QThread::msleep(50); // both threads are inside resolution by now
        return std::make_shared<Widget>(Widget{made});
    });
    handle.singleton();
    // A starting gate: both threads wait on the shared future, and set_value() lets them go
    // together.
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto resolveOnce = [&] {
        start.wait();
        return handle();
    };
    auto a = std::async(std::launch::async, resolveOnce);
    auto b = std::async(std::launch::async, resolveOnce);
    go.set_value();
    const WidgetPtr first = a.get();
    EXPECT_EQ(first, b.get());
    // Equal pointers alone could hide a second object that was built and thrown away; the count
    // rules that out.
    EXPECT_EQ(made.load(), 1);
}
