#pragma once

#include "core/di/Container.h"
#include "core/di/Factory.h"
#include "core/di/FactoryOptions.h"
#include "core/di/Scope.h"
#include "core/di/ScopeClock.h"

#include <functional>
#include <memory>

namespace ditest {

struct Widget
{
    int serial = 0;
};
using WidgetPtr = std::shared_ptr<Widget>;

// A container with a counted, replaceable auto-registration hook. shared() is
// the instance the current test installed.
class TestContainer : public mivora::ManagedContainer, public mivora::AutoRegistering
{
public:
    static TestContainer &shared() { return *current(); }
    static std::shared_ptr<TestContainer> &current()
    {
        static std::shared_ptr<TestContainer> instance;
        return instance;
    }

    void autoRegister() override
    {
        ++autoRegisterRuns;
        if (hook)
            hook(*this);
    }

    // A registration counting the instances its default factory makes.
    mivora::Factory<WidgetPtr> widget()
    {
        return makeFactory<WidgetPtr>(__func__, [this] { return std::make_shared<Widget>(Widget{++made}); })
            .cached();
    }
    mivora::Factory<WidgetPtr> plain()
    {
        return makeFactory<WidgetPtr>(__func__, [this] { return std::make_shared<Widget>(Widget{++made}); });
    }
    mivora::Factory<std::optional<int>> maybe()
    {
        return makeFactory<std::optional<int>>(__func__, [this]() -> std::optional<int> {
            ++made;
            return std::nullopt;
        });
    }

    int autoRegisterRuns = 0;
    int made = 0;
    std::function<void(TestContainer &)> hook;
};

// A fresh shared test container, the real clock, no run-time arguments and no
// kept singletons for every test.
class DiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestContainer::current() = std::make_shared<TestContainer>();
        mivora::Scope::singleton()->reset();
        mivora::ScopeClock::set({});
        mivora::FactoryContext::current().runtimeArguments.clear();
        mivora::FactoryContext::current().isSimulator = false;
    }
    void TearDown() override { mivora::ScopeClock::set({}); }

    TestContainer &container() { return TestContainer::shared(); }

    // A handle on the test container whose factory counts into `made`.
    mivora::Factory<WidgetPtr> counted(const char *key)
    {
        return container().makeFactory<WidgetPtr>(key, [this] {
            return std::make_shared<Widget>(Widget{++container().made});
        });
    }
};

} // namespace ditest
