// The chat client and the notification tap against the devserver. The shared
// entry object is process-wide: the tests run in this order.
#include "sdk/ChatClient.h"
#include "logging/SUILoggerService.h"
#include "network/NetworkService.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/AppGroupContainer.h"
#include "sdk/ChatRemoteNotificationHandler.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/NotificationsHandler.h"
#include "theme/ChatTheme.h"

#include "network/NetworkTestSupport.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::LogCapture;

namespace {

QCoro::Task<bool> connected(ChatClient *client)
{
    co_await client->connect();
    co_return true;
}

// HTTP clients made by the host's factory (registered before any load).
int hostClients = 0;

std::shared_ptr<InMemoryUserNotificationCenter> center()
{
    static const auto made = [] {
        keys::networkClient().register_([] {
            ++hostClients;
            return std::shared_ptr<NetworkClient>(std::make_shared<NetworkService>());
        });
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        auto c = std::make_shared<InMemoryUserNotificationCenter>();
        UserNotificationCenter::setCurrent(c);
        return c;
    }();
    return made;
}

class ChatClientE2E : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        center();
    }
    void TearDown() override
    {
        server().control({{"httpStatus", QJsonObject()}, {"httpDelay", QJsonObject()}});
    }
    static LogCapture globalLog() { return LogCapture(sharedLoggerService().global.wrappedValue()); }
    // Requests of the three loads so far (control commands are logged too).
    static qsizetype loadRequests()
    {
        qsizetype count = 0;
        for (const QJsonObject &entry : server().log("http"))
            count += entry["path"].toString() != "/__control";
        return count;
    }
    static qsizetype requestsTo(const QString &path)
    {
        qsizetype count = 0;
        for (const QJsonObject &entry : server().log("http"))
            count += entry["path"].toString() == path;
        return count;
    }
};

} // namespace

TEST_F(ChatClientE2E, creatingSendsNothingAndConnectLoadsInOrder)
{
    const qsizetype before = server().log("http").size();
    LogCapture lines = globalLog();
    ChatClient client(ChatClientConfig::fromStrings("K1", std::nullopt, "U1", std::nullopt));
    EXPECT_FALSE(client.appSettings());
    EXPECT_TRUE(client.sessions().isEmpty());
    EXPECT_TRUE(client.threads().isEmpty());
    EXPECT_TRUE(lines.messages().isEmpty());
    EXPECT_EQ(server().log("http").size(), before);

    QSignalSpy sessionsChanged(&client, &ChatClient::sessionsChanged);
    ASSERT_TRUE(awaitTask(connected(&client)).value);
    EXPECT_GE(hostClients, 1) << "the loads go through the host's HTTP client";
    const QList<QJsonObject> requests = server().waitForLog("http", before + 3).mid(before);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0]["path"].toString(), "/widget/v3/settings/K1");
    EXPECT_EQ(requests[0]["query"].toObject(), (QJsonObject {{"clientKey", "K1"}, {"type", "chat.corner"}}));
    EXPECT_EQ(requests[1]["path"].toString(), "/sessions/U1");
    EXPECT_EQ(requests[1]["url"].toString(), "/sessions/U1?ownerId=K1&algorithm=undefined");
    EXPECT_EQ(requests[2]["path"].toString(), "/threads/K1");
    EXPECT_EQ(requests[2]["query"].toObject(), (QJsonObject {{"algorithm", "public"}}));

    ASSERT_TRUE(waitUntil([&] { return sessionsChanged.count() == 1 && !client.threads().isEmpty(); }));
    EXPECT_TRUE(client.appSettings());
    EXPECT_FALSE(client.sessions().isEmpty());
    EXPECT_EQ(client.property("sessions").toList().size(), client.sessions().size());
    // A new-message notification of a loaded session is answered with that message.
    NotificationContent content;
    content.categoryIdentifier = QStringLiteral("mivora.chat");
    content.userInfo.insert(
        "mivora", QVariantMap {{"type", "message.new"}, {"id", "msg-1001"}, {"threadId", "thread-orders"}});
    std::optional<ChatPushNotificationContent> answer;
    EXPECT_TRUE(
        ChatRemoteNotificationHandler(std::shared_ptr<ChatClient>(&client, [](ChatClient *) {}), content)
            .handleNotification([&](const ChatPushNotificationContent &a) { answer = a; }));
    ASSERT_TRUE(answer && std::holds_alternative<MessageNotificationContent>(*answer));
    const MessageNotificationContent &message = std::get<MessageNotificationContent>(*answer);
    EXPECT_EQ(message.message->mid, "msg-1001");
    ASSERT_TRUE(message.channel);
    EXPECT_EQ(message.channel->threadId, "thread-orders");

    const QStringList messages = lines.messages();
    for (const char *prefix : {"Connecting: ", "Load App Settings with clientKey: APIKey(key: \"K1\")",
             "Fetched App Settings: ", "App Settings loaded: ", "Fetched Sessions: ", "Sessions loaded: ",
             "Fetched threads: ", "Threads loaded: "})
        EXPECT_EQ(messages.filter(QString::fromUtf8(prefix)).size(), 1) << prefix;
}

TEST_F(ChatClientE2E, eachFailingEndpointGivesTwoErrorLinesAndTheNextLoadRuns)
{
    ChatClient client(ChatClientConfig::fromStrings("K2", std::nullopt, "U2", std::nullopt));
    qsizetype expected = loadRequests();
    struct Case
    {
        const char *path;
        const char *first;
        const char *second;
    };
    for (const Case &c :
        {Case {"/widget/v3/settings/K2", "Failed to fetch App Settings: ", "Failed to fetch App Settings: "},
            Case {"/sessions/U2", "loadSessions FAIL: ", "Failed to fetch Sessions: "},
            Case {"/threads/K2", "loadThreads FAIL: ", "Failed to fetch Threads: "}}) {
        ASSERT_TRUE(server().control({{"httpStatus", QJsonObject {{c.path, 500}}}}));
        LogCapture lines = globalLog();
        ASSERT_TRUE(awaitTask(connected(&client)).value);
        expected += 3;
        EXPECT_TRUE(waitUntil([&] { return loadRequests() == expected; })) << "every load ran";
        QStringList errors;
        for (const LogEvent &event : lines.events())
            if (event.level() == LogLevel::error)
                errors << event.message();
        ASSERT_EQ(errors.size(), 2) << c.path;
        EXPECT_TRUE(errors[0].startsWith(c.first)) << errors[0].toStdString();
        EXPECT_TRUE(errors[1].startsWith(c.second)) << errors[1].toStdString();
        for (const LogEvent &event : lines.events()) {
            if (event.level() == LogLevel::error) {
                EXPECT_TRUE(event.error()) << "error attached";
            }
        }
    }

    // All three failing: published values stay as they were.
    ASSERT_TRUE(waitUntil([&] { return !client.threads().isEmpty() && !client.sessions().isEmpty(); }));
    const QList<Session> sessions = client.sessions();
    ASSERT_TRUE(server().control({{"httpStatus",
        QJsonObject {{"/widget/v3/settings/K2", 503}, {"/sessions/U2", 503}, {"/threads/K2", 503}}}}));
    LogCapture lines = globalLog();
    ASSERT_TRUE(awaitTask(connected(&client)).value);
    qsizetype errors = 0;
    for (const LogEvent &event : lines.events())
        errors += event.level() == LogLevel::error;
    EXPECT_EQ(errors, 6);
    EXPECT_EQ(client.sessions().size(), sessions.size());
    EXPECT_TRUE(client.appSettings());
}

TEST_F(ChatClientE2E, loadOfAnEarlierConfigurationIsNotPublished)
{
    ChatClient client(ChatClientConfig::fromStrings("K3", std::nullopt, "old-user", std::nullopt));
    QSignalSpy sessionsChanged(&client, &ChatClient::sessionsChanged);
    ASSERT_TRUE(server().control({{"httpDelay", QJsonObject {{"/sessions/old-user", 1500}}}}));
    LogCapture lines = globalLog();
    // The load sends its request at once, for the user configured now.
    const auto pending = startTask(client.loadSessions());
    client.setConfig(ChatClientConfig::fromStrings("K3", std::nullopt, "new-user", std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return pending->done; }, std::chrono::seconds(15)));
    ASSERT_TRUE(pending->value) << "the load itself still returns its result";
    EXPECT_EQ(requestsTo("/sessions/old-user"), 1);
    ASSERT_TRUE(waitUntil([&] {
        return lines.messages().contains("Sessions of an earlier configuration not published");
    })) << lines.messages().join("\n").toStdString();
    EXPECT_EQ(sessionsChanged.count(), 0);
    EXPECT_TRUE(client.sessions().isEmpty());

    ASSERT_TRUE(awaitTask(connected(&client)).value);
    EXPECT_EQ(requestsTo("/sessions/new-user"), 1);
    ASSERT_TRUE(waitUntil([&] { return sessionsChanged.count() == 1; }));
}

TEST_F(ChatClientE2E, notificationTapReconnectsAsTheStoredPushUser)
{
    const QString group = QStringLiteral("group.mivora.e2e");
    const auto sdk = MainMivoraChatSDK::create("K4", group, "first-user", ChatTheme::defaultTheme());
    NotificationsHandler &handler = NotificationsHandler::shared();
    auto defaults = userDefaults(group);
    ASSERT_NE(defaults, nullptr);
    // The group's defaults live on disk: start from none stored, whatever ran before.
    defaults->remove("currentUserIdRegisteredForPush");
    defaults->sync();
    const auto tap = [](const QVariantMap &payload, const QString &action) {
        NotificationRequest request;
        request.identifier = QStringLiteral("push-1");
        request.content.userInfo = payload;
        bool completed = false;
        center()->respond(NotificationResponse {request, action}, [&completed] { completed = true; });
        EXPECT_TRUE(waitUntil([&] { return completed; })) << "the completion handler runs";
    };
    const QVariantMap chat {
        {"mivora", QVariantMap {{"type", "message.new"}, {"id", "m1"}, {"threadId", "t-7"}}}};

    // No user stored for push: nothing happens.
    tap(chat, NotificationResponse::defaultActionIdentifier());
    EXPECT_EQ(sdk->chatClient()->config().userId(), "first-user");

    defaults->setValue("currentUserIdRegisteredForPush", "push-user");
    defaults->sync();

    // Dismissed, or no chat payload: nothing.
    tap(chat, NotificationResponse::dismissActionIdentifier());
    tap(QVariantMap {{"mivora", QVariantMap {{"type", "message.new"}, {"id", 5}, {"threadId", "t"}}}},
        NotificationResponse::defaultActionIdentifier());
    EXPECT_EQ(sdk->chatClient()->config().userId(), "first-user");
    EXPECT_EQ(handler.notificationChannelId(), std::nullopt);
    EXPECT_EQ(requestsTo("/sessions/push-user"), 0);

    QSignalSpy channel(&handler, &NotificationsHandler::notificationChannelIdChanged);
    tap(chat, NotificationResponse::defaultActionIdentifier());
    EXPECT_EQ(sdk->chatClient()->config().userId(), "push-user");
    EXPECT_EQ(sdk->chatClient()->config().apiKey()(), "K4") << "only the user changes";
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/sessions/push-user") == 1; }, std::chrono::seconds(15)));
    ASSERT_TRUE(waitUntil([&] { return channel.count() == 1; }));
    EXPECT_EQ(handler.notificationChannelId(), QStringLiteral("t-7"));
}
