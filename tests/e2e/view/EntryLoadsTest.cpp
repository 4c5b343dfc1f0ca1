// The entry view's loads against the devserver.
#include "persistence/SceneStorage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "theme/ChatTheme.h"
#include "view/chat/MivoraContentController.h"

#include "support/DevServer.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// The SDK, the storage and a logged-in user "UE" with key "KE" are ready before each test. Both
// names come back in the request paths that the tests count.
class EntryLoads : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        // The keychain and the notification centre are process-wide, so they are swapped for
        // in-memory ones before the SDK is created and can reach for them.
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
        sdk = MainMivoraChatSDK::create("KE", std::nullopt, "UE", ChatTheme::defaultTheme());
        storage = std::make_shared<SceneStorage>(
            "entry", std::make_shared<QSettings>(dir.filePath("scene.ini"), QSettings::IniFormat));
    }
    void TearDown() override
    {
        // Takes back the delays and the seeded sessions, which the server would otherwise keep for
        // the next test.
        server().control({{"httpDelay", QJsonObject()}, {"userSessions", QJsonObject()}});
    }

    static qsizetype requestsTo(const QString &path)
    {
        qsizetype count = 0;
        // Adds 1 for each logged request whose path matches exactly. The log may already hold
        // requests, so callers take a count first and compare against it.
        for (const QJsonObject &entry : server().log("http"))
            count += entry["path"].toString() == path;
        return count;
    }

    QTemporaryDir dir;
    std::shared_ptr<MainMivoraChatSDK> sdk;
    std::shared_ptr<SceneStorage> storage;
};

} // namespace

TEST_F(EntryLoads, firstAppearanceLoadsBothListsALaterOneOnlyConnects)
{
    const qsizetype sessionsBefore = requestsTo("/sessions/UE");
    const qsizetype threadsBefore = requestsTo("/threads/KE");
    MivoraContentController controller(storage);
    // The storage is new and nothing has been loaded, so the controller begins with the skeleton
    // until appear() starts the loads.
    EXPECT_EQ(controller.state(), MivoraContentController::State::skeleton);
    controller.appear();
    // The connect and the refresh each load both lists.
    ASSERT_TRUE(waitUntil([&] {
        // Waits for the results, the request counts and the end of loading together. The lists can
        // be full after the first of the two loads, so row counts alone would let the checks run
        // too early.
        return controller.sessionsModel()->rowCount() == 4 && controller.threads().size() == 3
            && requestsTo("/sessions/UE") == sessionsBefore + 2 && requestsTo("/threads/KE") == threadsBefore + 2
            && !controller.isLoading();
    }));
    EXPECT_EQ(requestsTo("/threads/KE"), threadsBefore + 2);
    EXPECT_EQ(storage->value<QList<Session>>("sessions", {}).size(), 4);
    EXPECT_EQ(storage->value<QList<ChatThread>>("threads", {}).size(), 3);
    // A key set in the environment wins over the one given to the SDK, so the expected value
    // depends on where the test runs.
    EXPECT_EQ(controller.apiKey(), qEnvironmentVariableIsSet("MIVORA_API_KEY") ? qEnvironmentVariable("MIVORA_API_KEY") : "KE");
    EXPECT_EQ(controller.userId(), "UE");

    // Back from a chat screen: a connect (three loads), no refresh.
    const qsizetype settingsBefore = requestsTo("/widget/v3/settings/KE");
    controller.appear();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/threads/KE") == threadsBefore + 3; }));
    // One more request on each path is the mark of a lone connect. A refresh on top would bring a
    // second load of both lists.
    EXPECT_EQ(requestsTo("/widget/v3/settings/KE"), settingsBefore + 1);
    EXPECT_EQ(requestsTo("/sessions/UE"), sessionsBefore + 3);
}

TEST_F(EntryLoads, anotherUserSeesNoneOfTheEarlierUsersSessions)
{
    // One session seeded for the user UE-B, with a session id that can't be mistaken for one of
    // the four belonging to UE.
    const QJsonObject own {{"active", true},
        {"message",
            QJsonObject {{"_id", "m-other"},
                {"msg", QJsonObject {{"mid", "m-other"}, {"text", "Ваш заказ"}, {"type", "outbound"}}},
                {"type", "outbound"}, {"sessionId", "session-of-UE-B"}, {"time", "2024-05-01T10:00:00.000Z"}}},
        {"originators", QJsonArray {}}, {"threadId", "thread-orders"}};
    ASSERT_TRUE(server().control({{"userSessions", QJsonObject {{"UE-B", QJsonArray {own}}}}}));
    MivoraContentController controller(storage);
    controller.appear();
    ASSERT_TRUE(waitUntil([&] { return controller.sessionsModel()->rowCount() == 4 && !controller.isLoading(); }));

    // Neither shown nor stored for B, also while B's own list is on its way.
    ASSERT_TRUE(server().control({{"httpDelay", QJsonObject {{"/sessions/UE-B", 500}}}}));
    sdk->chatClient()->setConfig(ChatClientConfig::fromStrings("KE", std::nullopt, "UE-B", std::nullopt));
    // Read straight after setConfig, with no wait between: the old list must be dropped as part of
    // the switch itself. The 500 ms delay makes sure that B's answer can't have arrived yet.
    EXPECT_EQ(controller.sessionsModel()->rowCount(), 0);
    EXPECT_TRUE(storage->value<QList<Session>>("sessions", {}).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return controller.sessionsModel()->rowCount() == 1; }));
    EXPECT_EQ(controller.sessionsModel()->sessions()[0].message.sessionId, "session-of-UE-B");

    // The same user again: the list stays.
    sdk->chatClient()->setConfig(ChatClientConfig::fromStrings("KE", std::nullopt, "UE-B", std::nullopt));
    // Again checked without a wait, so a list that was cleared and then loaded anew would show up
    // here as 0 rows.
    EXPECT_EQ(controller.sessionsModel()->rowCount(), 1);
}

TEST_F(EntryLoads, anEarlierRunsListOfAnotherUserIsNeverShown)
{
    {
        // The inner scope ends the first controller, so whatever the next one knows must come from
        // the storage.
        MivoraContentController controller(storage);
        controller.appear();
        ASSERT_TRUE(waitUntil([&] { return controller.sessionsModel()->rowCount() == 4 && !controller.isLoading(); }));
    }
    // The stored owner is a digest, not the user id.
    EXPECT_FALSE(storage->text("sessionsOwner").value_or(QString()).contains("UE"));

    // Same user, next run: the stored list shows at once.
    EXPECT_EQ(MivoraContentController(storage).sessionsModel()->rowCount(), 4);

    // Another user, next run: nothing of the first user, shown or stored.
    sdk->chatClient()->setConfig(ChatClientConfig::fromStrings("KE", std::nullopt, "UE-B", std::nullopt));
    // No controller was alive when the user changed. The constructor alone has to notice that the
    // stored list belongs to somebody else, and to empty it in the storage as well as in the
    // model.
    MivoraContentController controller(storage);
    EXPECT_EQ(controller.sessionsModel()->rowCount(), 0);
    EXPECT_TRUE(storage->value<QList<Session>>("sessions", {}).isEmpty());
}
