/*
 * Checks the members that fetch a service from a container: when each one resolves, what it keeps
 * afterwards, and how resets and scopes change the answer. The DiTest fixture installs a new
 * TestContainer before each test, and the injected members reach it through pointers to its
 * methods. Its default factories count into made, and a widget's serial is that count, so the
 * numbers tell a reused instance from a new one.
 */
#include "DiTestSupport.h"

#include "core/di/Injected.h"
#include "core/di/InjectedType.h"
#include "core/di/Resolving.h"

using namespace mivora;
using namespace ditest;

namespace {

// Resolves while it is being constructed, so the container must be installed before an Owner is
// made.
struct Owner
{
    Injected<WidgetPtr> widget{&TestContainer::widget};
};

// Building one resolves nothing; each member waits for its first read.
struct LazyOwner
{
    LazyInjected<WidgetPtr> widget{&TestContainer::widget};
    LazyInjected<std::optional<int>> maybe{&TestContainer::maybe};
    WeakLazyInjected<WidgetPtr> weak{&TestContainer::plain};
};

// Adds resolving by type, which TestContainer does not have.
class TypedContainer : public ManagedContainer, public Resolving
{
};

} // namespace

TEST_F(DiTest, injectedResolvesWhenOwnerIsBuilt)
{
    Owner first;
    EXPECT_EQ(container().made, 1);
    Owner second;
    // widget() is cached, so the second owner gets the same instance and no new one is counted.
    EXPECT_EQ(second.widget.wrappedValue(), first.widget.wrappedValue());
    EXPECT_EQ(second.widget->serial, 1);

    // Registering also drops the cached instance; otherwise the third owner would still get serial
    // 1.
    container().widget().register_([] { return std::make_shared<Widget>(Widget{100}); });
    Owner third;
    EXPECT_EQ(third.widget->serial, 100);
    EXPECT_EQ(first.widget->serial, 1) << "an owner keeps what it got";

    // Removes the replacement factory but not the instance it made, so the first owner now gets
    // serial 100.
    first.widget.resolve(FactoryResetOptions::registration);
    EXPECT_EQ(first.widget.wrappedValue(), third.widget.wrappedValue())
        << "the cached instance survives a registration reset";
    // Clears the cache as well. The default factory runs again and made goes from 1 to 2.
    first.widget.resolve(FactoryResetOptions::all);
    EXPECT_EQ(first.widget->serial, 2);

    first.widget.setWrappedValue(std::make_shared<Widget>(Widget{9}));
    EXPECT_EQ((*first.widget).serial, 9);
}

TEST_F(DiTest, lazyInjectedResolvesOnFirstReadOnly)
{
    LazyOwner owner;
    EXPECT_EQ(container().made, 0);
    // Looks without resolving, so made stays 0 until the next read.
    EXPECT_FALSE(owner.widget.resolvedOrNil().has_value());
    const WidgetPtr read = owner.widget.wrappedValue();
    EXPECT_EQ(owner.widget.resolvedOrNil(), read);
    EXPECT_EQ(owner.widget->serial, 1);
    EXPECT_EQ(container().made, 1);

    // An optional service that gives nothing is resolved once.
    EXPECT_FALSE(owner.maybe.wrappedValue().has_value());
    EXPECT_FALSE(owner.maybe.wrappedValue().has_value());
    // One widget and one run of maybe(): an empty result counts as resolved and is not asked for
    // again.
    EXPECT_EQ(container().made, 2);
}

TEST_F(DiTest, lazyInjectedSetterBeforeAndAfterFirstRead)
{
    LazyOwner before;
    before.widget.setWrappedValue(std::make_shared<Widget>(Widget{9}));
    EXPECT_EQ(before.widget->serial, 1) << "the first read resolves over the value set";

    LazyOwner after;
    // This read is what lets the value set next stay; without it the first read would resolve over
    // it.
    after.widget.wrappedValue();
    after.widget.setWrappedValue(std::make_shared<Widget>(Widget{9}));
    EXPECT_EQ(after.widget->serial, 9);
}

TEST_F(DiTest, weakLazyInjectedGivesNothingOnceReleased)
{
    // The shared scope set through this handle applies to the registration, so the owner's weak
    // member gets the same instance.
    auto handle = container().plain().shared();
    LazyOwner owner;
    {
        // These two are the only strong pointers, so the widget is gone when the block ends.
        const WidgetPtr elsewhere = handle();
        const WidgetPtr held = owner.weak.wrappedValue();
        EXPECT_EQ(held, elsewhere);
    }
    EXPECT_EQ(owner.weak.wrappedValue(), nullptr);
    EXPECT_EQ(container().made, 1) << "no second resolution";
    owner.weak.setWrappedValue(nullptr);
    EXPECT_EQ(owner.weak.wrappedValue(), nullptr);
}

TEST_F(DiTest, resolvingByTypeIsSeparateFromKeyedRegistrations)
{
    auto typed = std::make_shared<TypedContainer>();
    EXPECT_FALSE(typed->resolve<WidgetPtr>().has_value());
    typed->register_<WidgetPtr>([] { return std::make_shared<Widget>(Widget{1}); });
    EXPECT_EQ((*typed->resolve<WidgetPtr>())->serial, 1);
    typed->register_<WidgetPtr>([] { return std::make_shared<Widget>(Widget{2}); }).cached();
    const WidgetPtr second = *typed->resolve<WidgetPtr>();
    EXPECT_EQ(second->serial, 2);
    EXPECT_EQ(*typed->resolve<WidgetPtr>(), second) << "the scope set on the handle applies";

    // A keyed registration of the same type does not answer by type, nor the reverse.
    typed->makeFactory<int>("number", [] { return 1; }).register_([] { return 2; });
    EXPECT_FALSE(typed->resolve<int>().has_value());
    typed->register_<int>([] { return 3; });
    // The replacement for the key still wins over the default 1, and the 3 registered by type does
    // not reach it.
    EXPECT_EQ(typed->makeFactory<int>("number", [] { return 1; })(), 2);

    EXPECT_EQ(InjectedType<WidgetPtr>(*typed).wrappedValue(), second);
    // A container that cannot resolve by type gives an empty result, not an error.
    EXPECT_FALSE(InjectedType<WidgetPtr>(container()).wrappedValue().has_value());
    EXPECT_FALSE(InjectedType<WidgetPtr>().wrappedValue().has_value()) << "the shared container does not resolve by type";
}

TEST_F(DiTest, freeResolveByKeyPath)
{
    const WidgetPtr first = resolve(&TestContainer::widget);
    EXPECT_EQ(resolve(&TestContainer::widget), first);
}

namespace {
class Service : public QObject
{
};
} // namespace

TEST_F(DiTest, objectServicesAreHandedOutAsSharedPointers)
{
    // A QObject cannot be copied, so its product is a shared pointer, while a plain type is handed
    // out as itself.
    static_assert(std::is_same_v<ProductOf<Service>, std::shared_ptr<Service>>);
    static_assert(std::is_same_v<ProductOf<int>, int>);
    auto handle = container().makeFactory<Service>("service", [] { return std::make_shared<Service>(); }).shared();
    // Keeps the service alive; in the shared scope the next call could otherwise build a new one.
    const std::shared_ptr<Service> held = handle();
    EXPECT_EQ(handle(), held);
}
