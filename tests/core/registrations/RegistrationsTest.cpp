// The library's own registrations on Container::shared(). The tests share the
// process's container, so they run in this order and build on each other.
#include "core/OrientationManager.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/SUILoggerService.h"
#include "media/Feedbacks.h"
#include "network/LinkerService.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "theme/ChatTheme.h"

#include <gtest/gtest.h>

using namespace mivora;

namespace {

using LoggerKey = Factory<ChatLogger> (Container::*)();
// Pairs each logger accessor with the scope its logger must report. The accessors are member
// pointers, so one loop can call them on the shared container.
const std::pair<LoggerKey, SUILogScope> loggerKeys[] = {
    {&Container::global, SUILogScope::global},     {&Container::ui, SUILogScope::ui},
    {&Container::keychain, SUILogScope::keychain}, {&Container::socket, SUILogScope::socket},
    {&Container::network, SUILogScope::network},
};

// Stands for a screen that takes its services by injection. The tests build a new one for each
// check, so its fields reflect the container's state at that moment.
struct ChatScreen
{
    Injected<ChatLogger> log{&Container::ui};
    Injected<ChatClient> client{&Container::chatClient};
};

} // namespace

// First use of the container in this process: through sharedLoggerService().
TEST(Registrations, sharedLoggerServiceFirstGivesOneLoggerPerScope)
{
    // Has to come before any other use of the container: the case under test is the service being
    // created from outside and then found by the container's registrations.
    SUILoggerService &service = sharedLoggerService();
    for (const auto &[key, scope] : loggerKeys) {
        // The first call runs the accessor and gives a factory handle; the second resolves it.
        const std::shared_ptr<ChatLogger> fromContainer = (Container::shared().*key)()();
        EXPECT_EQ(fromContainer, service.logger(scope));
        EXPECT_EQ(fromContainer->scope(), scope);
        EXPECT_EQ(fromContainer->logs().size(), 1) << "built exactly once";
    }
    EXPECT_EQ(ChatScreen().log.wrappedValue(), service.ui.wrappedValue());
    // Compares addresses: the service reached through the function and the one the container
    // resolves must be one object, or loggers would exist twice.
    EXPECT_EQ(Container::shared().loggerService()().get(), &service);
}

TEST(Registrations, staticServicesAndTheFeedbacksDefault)
{
    EXPECT_EQ(Container::shared().feedbacks()(), Feedbacks::defaultFeedbacks());
    // Two distinct objects that still agree on the new-message feedback, so the identity check
    // above could not pass with the shared one.
    EXPECT_NE(Feedbacks::defaultFeedbacks(), Feedbacks::shared());
    EXPECT_EQ(Feedbacks::shared()->newMessage(), Feedbacks::defaultFeedbacks()->newMessage());
    EXPECT_EQ(Feedbacks::shared()->onSend(), AnyFeedback::tap());
    EXPECT_EQ(Container::shared().orientation()(), OrientationManager::shared());
    EXPECT_EQ(Container::shared().chatTheme()(), ChatTheme::defaultTheme());
    EXPECT_EQ(Container::shared().linkerService()(), LinkerService::shared());
}

TEST(Registrations, secondAutoRegisterChangesNoResolvedObject)
{
    const auto service = Container::shared().loggerService()();
    const auto global = Container::shared().global()();
    const auto feedbacks = Container::shared().feedbacks()();
    // Called directly, as a repeated run. Registering normally drops a kept instance, so the
    // comparisons below show that repeating the registrations costs no resolved object.
    Container::shared().autoRegister();
    EXPECT_EQ(Container::shared().loggerService()(), service);
    EXPECT_EQ(Container::shared().global()(), global);
    EXPECT_EQ(Container::shared().feedbacks()(), feedbacks);
    EXPECT_EQ(Container::shared().linkerService()(), LinkerService::shared());
}

TEST(Registrations, chatClientFollowsTheSharedEntryObject)
{
    // Depends on no entry object having been created earlier in this process; the null client
    // below follows from it.
    ASSERT_EQ(MivoraChatProvider::defaultValue(), nullptr);
    EXPECT_EQ(Container::shared().chatClient()(), nullptr);
    EXPECT_EQ(ChatScreen().client.wrappedValue(), nullptr);

    auto client = std::make_shared<ChatClient>();
    // Creating the entry object also makes it the provider's default, which is where the
    // container's client comes from.
    auto sdk = MainMivoraChatSDK::create(client, ChatTheme::defaultTheme());
    EXPECT_EQ(MivoraChatProvider::defaultValue(), sdk);
    // The null resolved earlier was not kept, so this call runs the factory again and finds the
    // client.
    EXPECT_EQ(Container::shared().chatClient()(), client);
    EXPECT_EQ(ChatScreen().client.wrappedValue(), client);

    // A later entry object becomes the shared one. The shared scope hands out
    // the earlier client for as long as anybody still holds it.
    auto second = std::make_shared<ChatClient>();
    MainMivoraChatSDK::create(second, ChatTheme::defaultTheme());
    EXPECT_EQ(Container::shared().chatClient()(), client);
    // Both of the test's references have to go before the weakly kept client can expire; the next
    // resolution then reaches the second one.
    sdk.reset();
    client.reset();
    EXPECT_EQ(Container::shared().chatClient()(), second);
}

TEST(Registrations, registeredHostThemeTakesEffect)
{
    const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
    EXPECT_EQ(Container::shared().chatTheme()(), builtIn);
    // What the entry view does with the host's theme (here: a theme object of its own).
    std::shared_ptr<ChatTheme> host(builtIn.get(), [](ChatTheme *) {});
    // Registering drops the theme resolved above, so the next call runs this lambda. It captures
    // host by value and so shares ownership of it.
    Container::shared().chatTheme().register_([host] { return host; });
    EXPECT_EQ(Container::shared().chatTheme()().get(), host.get());
    // The container outlives this test, so the default theme is registered again and the host's is
    // let go.
    Container::shared().chatTheme().register_([] { return ChatTheme::defaultTheme(); });
}
