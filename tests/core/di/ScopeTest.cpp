/*
 * Checks how long each scope keeps an instance, by resolving a handle repeatedly and comparing the
 * pointers or the number of factory runs. counted() supplies factories that raise
 * container().made, so a kept instance shows as a count that stands still. Cached and singleton
 * scopes hold their objects, the shared scope only refers to them, and the graph scope lasts for
 * one outermost resolution. Singletons also outlive a container's own scope reset, and the
 * time-to-live test replaces the clock so that expiry needs no waiting.
 */
#include "DiTestSupport.h"

#include "core/di/ScopeClock.h"

using namespace mivora;
using namespace ditest;

namespace {

// One table row. The scope is a function so that it is fetched inside the loop, after SetUp(), and
// not while the table is built.
struct ScopeCase
{
    const char *name;
    std::function<std::shared_ptr<Scope>()> scope; // null: no scope
    // Also fixes the expected factory runs for two calls: 1 when the instance is the same, 2 when
    // it is not.
    bool sameInstance;
};

} // namespace

// Two top-level resolutions in a row, the first instance still held.
TEST_F(DiTest, scopesHandOutSameOrNewInstance)
{
    const ScopeCase cases[] = {
        {"none", {}, false},
        {"unique", [] { return Scope::unique(); }, false},
        {"cached", [] { return Scope::cached(); }, true},
        {"shared", [] { return Scope::shared(); }, true},
        {"singleton", [] { return Scope::singleton(); }, true},
        {"graph", [] { return Scope::graph(); }, false},
        {"own cached", [] { return std::make_shared<Scope::Cached>(); }, true},
    };
    for (const ScopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Factory<WidgetPtr> handle = counted(c.name);
        // An empty function leaves the handle as counted() made it, which is the case without any
        // scope.
        if (c.scope)
            handle.scope(c.scope());
        const WidgetPtr first = handle();
        const WidgetPtr second = handle();
        EXPECT_EQ(first == second, c.sameInstance);
        EXPECT_EQ(container().made, c.sameInstance ? 1 : 2);
    }
}

TEST_F(DiTest, sharedScopeKeepsObjectsOnlyWhileHeldElsewhere)
{
    Factory<WidgetPtr> handle = counted("sharedWidget").shared();
    std::weak_ptr<Widget> watch;
    {
        // The inner block holds the sole strong reference outside the cache; leaving it must
        // destroy the widget.
        const WidgetPtr held = handle();
        watch = held;
        EXPECT_EQ(handle(), held);
    }
    EXPECT_TRUE(watch.expired()) << "the cache must not own the object";
    // The expired entry counts as a miss, so the factory runs a second time and numbers its widget
    // 2.
    EXPECT_EQ(handle()->serial, 2);

    // A value type is never kept; an empty optional object is not kept either.
    int values = 0;
    // An int has no owner to refer to weakly, so the shared scope cannot keep it and the factory
    // runs on each call.
    auto value = container().makeFactory<int>("sharedValue", [&] { return ++values; }).shared();
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(value(), 2);
    int optionals = 0;
    auto none = container()
                    .makeFactory<std::optional<WidgetPtr>>("sharedOptional",
                                                           [&]() -> std::optional<WidgetPtr> {
                                                               ++optionals;
                                                               return std::nullopt;
                                                           })
                    .shared();
    EXPECT_FALSE(none().has_value());
    EXPECT_FALSE(none().has_value());
    EXPECT_EQ(optionals, 2);
}

TEST_F(DiTest, absentInstancesAreNotKept)
{
    // Both scopes hold strong references, so a stored empty result would stick and hide an
    // instance that becomes available later.
    for (const auto &scope : {std::shared_ptr<Scope>(Scope::cached()), std::shared_ptr<Scope>(Scope::singleton())}) {
        SetUp();
        auto handle = container().maybe().scope(scope);
        handle();
        handle();
        // Two calls and two runs: the empty result of the first was not stored.
        EXPECT_EQ(container().made, 2);
        int nulls = 0;
        // A null pointer counts as absent just as an empty optional does.
        auto null = container().makeFactory<WidgetPtr>("nullWidget", [&] {
            ++nulls;
            return WidgetPtr();
        });
        null.scope(scope);
        null();
        null();
        EXPECT_EQ(nulls, 2);
    }
}

TEST_F(DiTest, graphSharesOneInstancePerOutermostResolution)
{
    auto inner = counted("graphInner").graph();
    std::pair<WidgetPtr, WidgetPtr> seen;
    auto outer = container().makeFactory<int>("graphOuter", [&] {
        // Both calls run inside outer's resolution, so the graph cache is still alive for the
        // second one.
        seen = {inner(), inner()};
        return 0;
    });
    outer();
    EXPECT_EQ(seen.first, seen.second);
    // Holding the first widget keeps its address from being reused, so the inequality below cannot
    // fail by chance.
    const WidgetPtr firstRound = seen.first;
    outer();
    EXPECT_NE(seen.first, firstRound);
    EXPECT_EQ(ResolutionDepthGuard::depth(), 0);
}

TEST_F(DiTest, timeToLiveSlidesOnHitsAndExpiresAtTheLimit)
{
    double now = 1000;
    // The lambda reads `now` by reference, so raising the variable is all it takes to move time
    // on.
    ScopeClock::set([&] { return now; });
    auto handle = counted("ttl").cached().timeToLive(10);
    const WidgetPtr first = handle();
    now += 9.9;
    EXPECT_EQ(handle(), first) << "a hit inside the limit";
    // Now 1019.8, which is 19.8 after creation but 9.9 after the last hit, so the instance is
    // still good.
    now += 9.9;
    EXPECT_EQ(handle(), first) << "the hit restarted the limit";
    // Now 1029.8, a full 10 after the last hit: the limit itself already counts as expired.
    now += 10;
    const WidgetPtr second = handle();
    EXPECT_NE(second, first) << "exactly at the limit is expired";
    EXPECT_EQ(handle(), second) << "the new instance is kept";

    auto zero = counted("ttlZero").singleton().timeToLive(0);
    // At limit 0 an age of 0 is already expired, so even the singleton scope makes a new object
    // each time.
    EXPECT_NE(zero(), zero());

    // Without a caching scope the time-to-live changes nothing.
    auto unique = counted("ttlUnique").unique().timeToLive(100);
    EXPECT_NE(unique(), unique());
}

TEST_F(DiTest, singletonIsSharedByContainersAndDroppedByItsReset)
{
    auto other = std::make_shared<TestContainer>();
    auto here = container().widget().singleton();
    // Both containers use the same key, and the singleton cache is found by key alone, not by
    // container.
    auto there = other->widget().singleton();
    const WidgetPtr one = here();
    EXPECT_EQ(there(), one);

    // Container resets reach the container's own cache; singletons live in the scope object and go
    // only with its own reset().
    container().manager().reset(std::shared_ptr<Scope>(Scope::singleton()));
    EXPECT_EQ(here(), one) << "a container's scope reset leaves singletons";
    Scope::singleton()->reset();
    EXPECT_NE(here(), one);
}

TEST_F(DiTest, containerScopeResetDropsOnlyThatScope)
{
    auto cachedHandle = counted("resetCached").cached();
    auto sharedHandle = counted("resetShared").shared();
    const WidgetPtr cachedOne = cachedHandle();
    // Held through the reset, since the shared scope's entry would otherwise expire by itself and
    // prove nothing.
    const WidgetPtr sharedOne = sharedHandle();
    container().manager().reset(std::shared_ptr<Scope>(Scope::cached()));
    EXPECT_NE(cachedHandle(), cachedOne);
    EXPECT_EQ(sharedHandle(), sharedOne);
}
