// The library's own registrations on Container::shared(). The tests share the
// process's container; the one about its first use runs in a process of its own.
#include "core/MainThread.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/SUILoggerService.h"
#include "media/Feedbacks.h"
#include "media/HapticStyle.h"
#include "network/LinkerService.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "theme/ChatTheme.h"
#include "ui/OrientationManager.h"

#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace mivora;

namespace {

using LoggerKey = Factory<ChatLogger> (*)(Container &);
// Pairs each logger key with the scope its logger must report. Only scopes listed here are checked
// by the loop below, so a new scope logger needs a row of its own.
const std::pair<LoggerKey, SUILogScope> loggerKeys[] = {
    {&keys::global, SUILogScope::global},
    {&keys::ui, SUILogScope::ui},
    {&keys::keychain, SUILogScope::keychain},
    {&keys::socket, SUILogScope::socket},
    {&keys::network, SUILogScope::network},
};

// Plays the part of a view with injected members. The checks build a new temporary each time, so a
// value resolved for an earlier screen cannot answer for a later one.
struct ChatScreen
{
    // The key function itself is handed over, not a resolved logger; Injected does the lookup
    // through it.
    Injected<ChatLogger> log {&keys::ui};
    Injected<ChatClient> client {&keys::chatClient};
};

} // namespace

// First use of the container in this process: through sharedLoggerService().
TEST(Registrations, sharedLoggerServiceFirstGivesOneLoggerPerScope)
{
    // The body runs only in the child process. In the shared one an earlier test may have resolved
    // a logger already, and the first use could not be observed.
    if (!test::runsInChildProcess())
        return;
    // This must stay the first call that touches the container: resolving a key before it would
    // exercise a different first use.
    SUILoggerService &service = sharedLoggerService();
    for (const auto &[key, scope] : loggerKeys) {
        const std::shared_ptr<ChatLogger> fromContainer = key(Container::shared())();
        EXPECT_EQ(fromContainer, service.logger(scope));
        EXPECT_EQ(fromContainer->scope(), scope);
        // A logger just built is expected to hold a single entry, so a second one would show that
        // its set-up ran again for the same scope.
        EXPECT_EQ(fromContainer->logs().size(), 1) << "built exactly once";
    }
    EXPECT_EQ(ChatScreen().log.wrappedValue(), service.ui.wrappedValue());
    EXPECT_EQ(keys::loggerService()().get(), &service);
}

TEST(Registrations, errorsEscapingMainThreadWorkReachTheGlobalLogger)
{
    const std::shared_ptr<ChatLogger> global = sharedLoggerService().global.wrappedValue();
    // The logger is shared with the other tests and may hold lines already, so the test waits for
    // growth and not for a fixed count.
    const qsizetype before = global->logs().size();
    runOnMain([] { throw std::runtime_error("boom"); });
    // The work may run after runOnMain returns. Stopping here on a timeout keeps last() from
    // reading an older entry as if it were the new one.
    ASSERT_TRUE(test::waitUntil([&] { return global->logs().size() > before; }));
    const LogEvent event = global->logs().last();
    EXPECT_EQ(event.level(), LogLevel::error);
    EXPECT_TRUE(event.message().contains(QStringLiteral("Error escaped a main-thread call")))
        << event.message().toStdString();
}

TEST(Registrations, staticServicesAndTheFeedbacksDefault)
{
    EXPECT_EQ(keys::feedbacks()(), Feedbacks::defaultFeedbacks());
    // Two separate objects: the key must give the default one, so mixing it up with shared() would
    // show in the check above.
    EXPECT_NE(Feedbacks::defaultFeedbacks(), Feedbacks::shared());
    EXPECT_NE(Feedbacks::shared()->newMessage().wrapped(), nullptr);
    EXPECT_NE(Feedbacks::defaultFeedbacks()->onSend().wrapped(), nullptr);
    EXPECT_NE(keys::hapticsBackend()(), nullptr);
    EXPECT_EQ(keys::orientation()(), OrientationManager::shared());
    EXPECT_EQ(keys::chatTheme()(), ChatTheme::defaultTheme());
    EXPECT_EQ(keys::linkerService()(), LinkerService::shared());
}

TEST(Registrations, secondAutoRegisterChangesNoResolvedObject)
{
    // Holding these pointers across the second registration keeps the objects alive, so equality
    // afterwards means the same object and not a new one at a reused address.
    const auto service = keys::loggerService()();
    const auto global = keys::global()();
    const auto feedbacks = keys::feedbacks()();
    Container::shared().autoRegister();
    EXPECT_EQ(keys::loggerService()(), service);
    EXPECT_EQ(keys::global()(), global);
    EXPECT_EQ(keys::feedbacks()(), feedbacks);
    EXPECT_EQ(keys::linkerService()(), LinkerService::shared());
}

TEST(Registrations, chatClientFollowsTheSharedEntryObject)
{
    // Needs a process in which no entry object was made before; a test that creates one has to
    // come after this one.
    ASSERT_EQ(MivoraChatProvider::defaultValue(), nullptr);
    EXPECT_EQ(keys::chatClient()(), nullptr);
    EXPECT_EQ(ChatScreen().client.wrappedValue(), nullptr);

    // Set before the first entry object is created, because creating one asks the current centre
    // for permission.
    UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
    const auto config = [](const char *user) {
        return ChatClientConfig::fromStrings("key", std::nullopt, user, std::nullopt);
    };
    auto client = std::make_shared<ChatClient>(config("u1"));
    auto sdk = MainMivoraChatSDK::create(client, ChatTheme::defaultTheme());
    EXPECT_EQ(MivoraChatProvider::defaultValue(), sdk);
    EXPECT_EQ(keys::chatClient()(), client);
    EXPECT_EQ(ChatScreen().client.wrappedValue(), client);

    // A later entry object becomes the shared one. The shared scope hands out
    // the earlier client for as long as anybody still holds it.
    auto second = std::make_shared<ChatClient>(config("u2"));
    MainMivoraChatSDK::create(second, ChatTheme::defaultTheme());
    EXPECT_EQ(keys::chatClient()(), client);
    // Both of the test's own holds on the u1 client go, the entry object and the pointer. Only
    // then can the key resolve again and give the u2 client.
    sdk.reset();
    client.reset();
    EXPECT_EQ(keys::chatClient()(), second);
}

TEST(Registrations, registeredHostThemeTakesEffect)
{
    const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
    EXPECT_EQ(keys::chatTheme()(), builtIn);
    // What the entry view does with the host's theme. The host's object here
    // is a second owner of the built-in one: only its ownership tells the two apart.
    std::shared_ptr<ChatTheme> host(builtIn.get(), [](ChatTheme *) {});
    // Comparing shared_ptrs with == looks at the address only, which is equal here. Neither
    // ordering before the other means one control block, hence one owner. The host's empty deleter
    // keeps the theme from being destroyed twice.
    const auto sameOwner = [](const std::shared_ptr<ChatTheme> &a, const std::shared_ptr<ChatTheme> &b) {
        return !a.owner_before(b) && !b.owner_before(a);
    };
    ASSERT_FALSE(sameOwner(host, builtIn));
    keys::chatTheme().register_([host] { return host; });
    EXPECT_TRUE(sameOwner(keys::chatTheme()(), host));
    // Also puts the built-in theme back for later tests, since the container lives as long as the
    // process.
    keys::chatTheme().register_([] { return ChatTheme::defaultTheme(); });
    EXPECT_TRUE(sameOwner(keys::chatTheme()(), builtIn));
}
