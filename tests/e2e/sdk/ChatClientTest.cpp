// The chat client and the notification tap against the devserver, and what a
// switch to another user leaves of the earlier one. The shared entry object is
// process-wide: the tests run in this order.
#include "sdk/ChatClient.h"
#include "logging/SUILoggerService.h"
#include "network/NetworkService.h"
#include "persistence/Keychain.h"
#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/AppGroupContainer.h"
#include "sdk/ChatRemoteNotificationHandler.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/NotificationsHandler.h"
#include "sdk/UserCredentials.h"
#include "session/ChatModel.h"
#include "theme/ChatTheme.h"
#include "view/chat/ChatViewArguments.h"
#include "json/Coding.h"
#include "json/Decoder.h"

#include "network/NetworkTestSupport.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::LogCapture;

namespace {

// Gives connect() a result to assert on: the true is reached when connect() came back without
// throwing, so an empty value in the outcome means it threw or did not finish. The client has to
// outlive the task.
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
        // The counter rises whenever this factory makes a client, which lets a test see that the
        // loads went through the registered client and not through some other one.
        keys::networkClient().register_([] {
            ++hostClients;
            return std::shared_ptr<NetworkClient>(std::make_shared<NetworkService>());
        });
        // Keychain entries written by the chats, such as the user hash, stay in the process's
        // memory and do not touch the system's keychain.
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        auto c = std::make_shared<InMemoryUserNotificationCenter>();
        UserNotificationCenter::setCurrent(c);
        return c;
    }();
    return made;
}

// The base for the client tests: it installs the process-wide replacements and offers counters
// over the devserver's request log. That log is not emptied here, so tests compare against a count
// taken earlier or use paths with a key or user of their own.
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
        // An empty object takes back the forced statuses, the delays and the session lists, so
        // that a 500 set by one test does not answer the loads of the next one.
        server().control(
            {{"httpStatus", QJsonObject()}, {"httpDelay", QJsonObject()}, {"userSessions", QJsonObject()}});
    }
    static LogCapture globalLog() { return LogCapture(sharedLoggerService().global.wrappedValue()); }
    // Requests of the three loads so far (control commands are logged too).
    static qsizetype loadRequests()
    {
        qsizetype count = 0;
        // The comparison adds 1 or 0. Without the exclusion, each control() call between two loads
        // would count as a load.
        for (const QJsonObject &entry : server().log("http"))
            count += entry["path"].toString() != "/__control";
        return count;
    }
    static qsizetype requestsTo(const QString &path)
    {
        qsizetype count = 0;
        // The logged path has no query, so "/sessions/U1" also matches a request sent as
        // "/sessions/U1?ownerId=K1&algorithm=undefined".
        for (const QJsonObject &entry : server().log("http"))
            count += entry["path"].toString() == path;
        return count;
    }
};

} // namespace

// First shows that constructing a client sends and logs nothing, then that connect() makes three
// requests in a fixed order: settings, sessions, threads. The loaded session then serves to answer
// a push notification.
TEST_F(ChatClientE2E, creatingSendsNothingAndConnectLoadsInOrder)
{
    // Everything logged up to here belongs to earlier work; mid(before) below cuts it off.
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
    // The count belongs to the process and may include clients of earlier tests, hence "at least
    // one".
    EXPECT_GE(hostClients, 1) << "the loads go through the host's HTTP client";
    const QList<QJsonObject> requests = server().waitForLog("http", before + 3).mid(before);
    // Exactly three are expected, and the indexes below depend on it.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0]["path"].toString(), "/widget/v3/settings/K1");
    EXPECT_EQ(requests[0]["query"].toObject(), (QJsonObject {{"clientKey", "K1"}, {"type", "chat.corner"}}));
    EXPECT_EQ(requests[1]["path"].toString(), "/sessions/U1");
    // The raw URL is compared, which also fixes the order of the query items. The other two
    // requests compare the parsed query, where order does not count.
    EXPECT_EQ(requests[1]["url"].toString(), "/sessions/U1?ownerId=K1&algorithm=undefined");
    EXPECT_EQ(requests[2]["path"].toString(), "/threads/K1");
    EXPECT_EQ(requests[2]["query"].toObject(), (QJsonObject {{"algorithm", "public"}}));

    // The lists are waited for instead of being read right after connect(). Exactly one change
    // signal is expected for the one load.
    ASSERT_TRUE(waitUntil([&] { return sessionsChanged.count() == 1 && !client.threads().isEmpty(); }));
    EXPECT_TRUE(client.appSettings());
    EXPECT_FALSE(client.sessions().isEmpty());
    // The same list read through the meta-object system, as bindings do; it must hold as many
    // entries as the C++ getter returns.
    EXPECT_EQ(client.property("sessions").toList().size(), client.sessions().size());
    // A new-message notification of a loaded session is answered with that message.
    NotificationContent content;
    content.categoryIdentifier = QStringLiteral("mivora.chat");
    content.userInfo.insert(
        "mivora", QVariantMap {{"type", "message.new"}, {"id", "msg-1001"}, {"threadId", "thread-orders"}});
    std::optional<ChatPushNotificationContent> answer;
    // The client lives on the stack, so the shared pointer gets a deleter that does nothing; a
    // normal one would delete it. The answer is read right after the call, so the callback has to
    // run before handleNotification() returns.
    EXPECT_TRUE(
        ChatRemoteNotificationHandler(std::shared_ptr<ChatClient>(&client, [](ChatClient *) {}), content)
            .handleNotification([&](const ChatPushNotificationContent &a) { answer = a; }));
    // std::get throws for another alternative, so the kind is checked first.
    ASSERT_TRUE(answer && std::holds_alternative<MessageNotificationContent>(*answer));
    const MessageNotificationContent &message = std::get<MessageNotificationContent>(*answer);
    EXPECT_EQ(message.message->mid, "msg-1001");
    ASSERT_TRUE(message.channel);
    EXPECT_EQ(message.channel->threadId, "thread-orders");

    const QStringList messages = lines.messages();
    // filter() finds the text anywhere in a line, and the count of one rejects both a missing line
    // and a repeated one.
    for (const char *prefix : {"Connecting: ", "Load App Settings with clientKey: APIKey(key: \"K1\")",
             "Fetched App Settings: ", "App Settings loaded: ", "Fetched Sessions: ", "Sessions loaded: ",
             "Fetched threads: ", "Threads loaded: "})
        EXPECT_EQ(messages.filter(QString::fromUtf8(prefix)).size(), 1) << prefix;
}

// One client goes through all cases, so a failure in one load must not stop the two others or
// spoil a later connect(). The last part then lets all three fail at once.
TEST_F(ChatClientE2E, eachFailingEndpointGivesTwoErrorLinesAndTheNextLoadRuns)
{
    ChatClient client(ChatClientConfig::fromStrings("K2", std::nullopt, "U2", std::nullopt));
    // Counted from here and raised by 3 for each connect(). The log holds n requests now, so n +
    // 3, n + 6 and n + 9 are expected after the three cases.
    qsizetype expected = loadRequests();
    struct Case
    {
        const char *path;
        // The beginnings of the two error lines, in the order in which they are logged. For the
        // settings both begin alike.
        const char *first;
        const char *second;
    };
    for (const Case &c :
        {Case {"/widget/v3/settings/K2", "Failed to fetch App Settings: ", "Failed to fetch App Settings: "},
            Case {"/sessions/U2", "loadSessions FAIL: ", "Failed to fetch Sessions: "},
            Case {"/threads/K2", "loadThreads FAIL: ", "Failed to fetch Threads: "}}) {
        // The new status map takes the place of the earlier one, so exactly one endpoint fails in
        // each round. If the old entries stayed, the second round would log four errors instead of
        // two.
        ASSERT_TRUE(server().control({{"httpStatus", QJsonObject {{c.path, 500}}}}));
        // Started anew for each case, so the lines of the previous round are not counted.
        LogCapture lines = globalLog();
        ASSERT_TRUE(awaitTask(connected(&client)).value);
        expected += 3;
        EXPECT_TRUE(waitUntil([&] { return loadRequests() == expected; })) << "every load ran";
        QStringList errors;
        for (const LogEvent &event : lines.events())
            if (event.level() == LogLevel::error)
                errors << event.message();
        // An assertion, because the two indexed reads below need both entries.
        ASSERT_EQ(errors.size(), 2) << c.path;
        EXPECT_TRUE(errors[0].startsWith(c.first)) << errors[0].toStdString();
        EXPECT_TRUE(errors[1].startsWith(c.second)) << errors[1].toStdString();
        // Both lines must carry the error object too, not just its text.
        for (const LogEvent &event : lines.events()) {
            if (event.level() == LogLevel::error) {
                EXPECT_TRUE(event.error()) << "error attached";
            }
        }
    }

    // All three failing: published values stay as they were.
    ASSERT_TRUE(waitUntil([&] { return !client.threads().isEmpty() && !client.sessions().isEmpty(); }));
    // Filled by the rounds in which these endpoints still answered. This is the state that a
    // complete failure must leave alone.
    const QList<Session> sessions = client.sessions();
    ASSERT_TRUE(server().control({{"httpStatus",
        QJsonObject {{"/widget/v3/settings/K2", 503}, {"/sessions/U2", 503}, {"/threads/K2", 503}}}}));
    LogCapture lines = globalLog();
    ASSERT_TRUE(awaitTask(connected(&client)).value);
    qsizetype errors = 0;
    for (const LogEvent &event : lines.events())
        errors += event.level() == LogLevel::error;
    // Three failing endpoints with two lines each give 6.
    EXPECT_EQ(errors, 6);
    EXPECT_EQ(client.sessions().size(), sessions.size());
    EXPECT_TRUE(client.appSettings());
}

// Covers a change of user while a request is under way: the caller still gets its result, but the
// client must not show it, since it belongs to the earlier user.
TEST_F(ChatClientE2E, loadOfAnEarlierConfigurationIsNotPublished)
{
    ChatClient client(ChatClientConfig::fromStrings("K3", std::nullopt, "old-user", std::nullopt));
    QSignalSpy sessionsChanged(&client, &ChatClient::sessionsChanged);
    // A delay of 1.5 seconds holds the answer back, so that setConfig() below runs while the load
    // is still waiting.
    ASSERT_TRUE(server().control({{"httpDelay", QJsonObject {{"/sessions/old-user", 1500}}}}));
    LogCapture lines = globalLog();
    // The load sends its request at once, for the user configured now.
    const auto pending = startTask(client.loadSessions());
    // Same key, other user. The pending load has to notice that the configuration it started with
    // is no longer the current one.
    client.setConfig(ChatClientConfig::fromStrings("K3", std::nullopt, "new-user", std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return pending->done; }, std::chrono::seconds(15)));
    ASSERT_TRUE(pending->value) << "the load itself still returns its result";
    // The request went to the old user's path although the configuration changed before the answer
    // came.
    EXPECT_EQ(requestsTo("/sessions/old-user"), 1);
    // The log line shows that the decision not to publish has been taken. Checking the signal
    // count before it could pass merely because it was too early.
    ASSERT_TRUE(waitUntil([&] {
        return lines.messages().contains("Sessions of an earlier configuration not published");
    })) << lines.messages().join("\n").toStdString();
    EXPECT_EQ(sessionsChanged.count(), 0);
    EXPECT_TRUE(client.sessions().isEmpty());

    // The delay still in force names the old user's path, so this load is not held back by it. It
    // gives the first and only sessionsChanged of the test.
    ASSERT_TRUE(awaitTask(connected(&client)).value);
    EXPECT_EQ(requestsTo("/sessions/new-user"), 1);
    ASSERT_TRUE(waitUntil([&] { return sessionsChanged.count() == 1; }));
}

// Another company's configuration drops the earlier lists at once; the
// widget's settings stay until the next load replaces them.
TEST_F(ChatClientE2E, anotherCompanysConfigurationKeepsTheSettingsUntilTheNextLoad)
{
    ChatClient client(ChatClientConfig::fromStrings("K8", std::nullopt, "U8", std::nullopt));
    ASSERT_TRUE(awaitTask(connected(&client)).value);
    ASSERT_TRUE(waitUntil([&] { return client.appSettings() && !client.threads().isEmpty(); }));
    // Created after the first load, so it counts only what setConfig() and the second load cause.
    QSignalSpy settingsChanged(&client, &ChatClient::appSettingsChanged);

    // The user stays U8 and the key changes, so the lists are dropped because of the company and
    // not because of the user.
    client.setConfig(ChatClientConfig::fromStrings("K9", std::nullopt, "U8", std::nullopt));
    // The checks follow setConfig() without a wait, so the lists must be cleared before it
    // returns. The text after the check is printed when it fails, so it names the failure.
    EXPECT_TRUE(client.appSettings()) << "the settings are dropped";
    EXPECT_EQ(settingsChanged.count(), 0);
    EXPECT_TRUE(client.sessions().isEmpty());
    EXPECT_TRUE(client.threads().isEmpty());

    ASSERT_TRUE(awaitTask(connected(&client)).value);
    EXPECT_EQ(requestsTo("/widget/v3/settings/K9"), 1);
    // The signal comes once, with the settings of K9; none was sent when the configuration
    // changed.
    EXPECT_TRUE(waitUntil([&] { return settingsChanged.count() == 1 && client.appSettings(); }));
}

TEST_F(ChatClientE2E, anEmptySessionListLogsTheLinesHeadAlone)
{
    // The devserver would otherwise give this user sessions; here it answers with an empty list,
    // which is still a successful load.
    ASSERT_TRUE(server().control({{"userSessions", QJsonObject {{"U10", QJsonArray {}}}}}));
    ChatClient client(ChatClientConfig::fromStrings("K10", std::nullopt, "U10", std::nullopt));
    LogCapture lines = globalLog();
    const auto loaded = awaitTask(client.loadSessions());
    // The value is set and empty. A missing value would mean that the load failed.
    ASSERT_TRUE(loaded.value);
    EXPECT_TRUE(loaded.value->isEmpty());
    // Joining the matches makes a second line visible as "a|b", and the exact comparison includes
    // the blank after the colon.
    EXPECT_EQ(lines.messages().filter("Fetched Sessions:").join(u'|').toStdString(), "Fetched Sessions: ");
}

// Goes through the conditions for a tap to act: a stored push user, a tap that is not a dismissal,
// and a payload of strings. The two refusals with a stored user come before the accepted tap, so
// the zero counts in between still mean something.
TEST_F(ChatClientE2E, notificationTapReconnectsAsTheStoredPushUser)
{
    const QString group = QStringLiteral("group.mivora.e2e");
    const auto sdk = MainMivoraChatSDK::create("K4", group, "first-user", ChatTheme::defaultTheme());
    NotificationsHandler &handler = NotificationsHandler::shared();
    auto defaults = userDefaults(group);
    ASSERT_NE(defaults, nullptr);
    // The group's defaults live on disk: start from none stored, whatever ran before.
    defaults->remove("currentUserIdRegisteredForPush");
    // Written out at once, since code that reads the group's defaults may do so through an object
    // of its own.
    defaults->sync();
    // Delivers one tap and waits until its completion handler ran. The wait also matters for
    // memory: the handler writes to a local variable of this lambda.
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

    // The handler is the process's one: an earlier test's tap may have set its thread.
    QSignalSpy channel(&handler, &NotificationsHandler::notificationChannelIdChanged);

    // No user stored for push: nothing happens.
    tap(chat, NotificationResponse::defaultActionIdentifier());
    // The payload and the action are the ones that succeed below, so only the missing stored user
    // can explain that nothing changed.
    EXPECT_EQ(sdk->chatClient()->config().userId(), "first-user");

    defaults->setValue("currentUserIdRegisteredForPush", "push-user");
    defaults->sync();

    // Dismissed, or no chat payload: nothing.
    tap(chat, NotificationResponse::dismissActionIdentifier());
    // The id is the number 5, so the chat payload is not a map of strings to strings and cannot be
    // read, although its type and thread id are fine.
    tap(QVariantMap {{"mivora", QVariantMap {{"type", "message.new"}, {"id", 5}, {"threadId", "t"}}}},
        NotificationResponse::defaultActionIdentifier());
    EXPECT_EQ(sdk->chatClient()->config().userId(), "first-user");
    // Covers all three taps so far: without a stored user, dismissed, and with an unreadable
    // payload.
    EXPECT_EQ(channel.count(), 0) << "no thread recorded";
    EXPECT_EQ(requestsTo("/sessions/push-user"), 0);

    // The same payload for the third time, now with both a stored user and the default action.
    tap(chat, NotificationResponse::defaultActionIdentifier());
    EXPECT_EQ(sdk->chatClient()->config().userId(), "push-user");
    EXPECT_EQ(sdk->chatClient()->config().apiKey()(), "K4") << "only the user changes";
    // The completion handler can run before the reconnect has sent its requests, so the session
    // request is waited for.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/sessions/push-user") == 1; }, std::chrono::seconds(15)));
    ASSERT_TRUE(waitUntil([&] { return channel.count() == 1; }));
    EXPECT_EQ(handler.notificationChannelId(), QStringLiteral("t-7"));
}

// Sends refused thread ids and unreadable payloads through the tap, each of which must still
// complete, change nothing and log exactly one warning. A valid id at the end proves that the
// set-up would have let a good tap through.
TEST_F(ChatClientE2E, aTapThatNamesNoUsableThreadChangesNothingAndSaysWhy)
{
    const QString group = QStringLiteral("group.mivora.e2e");
    const auto sdk = MainMivoraChatSDK::create("K5", group, "tapping-user", ChatTheme::defaultTheme());
    NotificationsHandler &handler = NotificationsHandler::shared();
    auto defaults = userDefaults(group);
    ASSERT_NE(defaults, nullptr);
    // With a push user stored, a tap would be able to switch users, so a user that stays the same
    // is due to the payload.
    defaults->setValue("currentUserIdRegisteredForPush", "push-user-5");
    defaults->sync();
    // A secret of the sender's among the payload's custom data.
    const QString secret = QStringLiteral("payload-secret-5");
    // An invalid QVariant leaves the key out altogether, while QVariant(QString()) is valid and
    // puts in an empty string. That is how "no thread id" and "empty" become two cases with
    // different warnings.
    const auto payload = [&secret](const QVariant &threadId) {
        QVariantMap chat {{"type", "message.new"}, {"id", "m5"}, {"accessToken", secret}};
        if (threadId.isValid())
            chat.insert("threadId", threadId);
        return QVariantMap {{"mivora", chat}};
    };
    struct Case
    {
        const char *name;
        QVariantMap payload;
        QString warning;
    };
    const QString refused = QStringLiteral("Notification tap refused: the thread id ");
    const QString unreadable = QStringLiteral("Notification without a readable chat payload: ");
    // The length case sits one past the limit, with 129 characters against 128. The NUL and the
    // bidi override end ids that would otherwise pass, so the whole string has to be examined. The
    // number 42 makes the whole chat map unreadable, hence the warning about the dictionary and
    // not one about the thread id.
    const Case cases[] = {
        {"empty", payload(QString()), refused + "is empty"},
        {"too long", payload(QString(129, u'a')), refused + "is longer than 128 characters"},
        {"a line break", payload(QStringLiteral("t-1\nforged line")), refused + "holds a control character"},
        {"a NUL", payload(QStringLiteral("t-1") + QChar(0)), refused + "holds a control character"},
        {"a bidi override", payload(QStringLiteral("t-1\u202E")), refused + "holds a control character"},
        {"a path", payload(QStringLiteral("../../keychain")), refused + "holds a path segment"},
        {"a backslash", payload(QStringLiteral("a\\b")), refused + "holds a path segment"},
        {"a dot-dot", payload(QStringLiteral("..")), refused + "holds a path segment"},
        {"no thread id", payload(QVariant()), unreadable + "missing mivora.threadId key"},
        {"a number", payload(QVariant(42)), unreadable + "missing mivora key or not a [string:string] dict"},
        {"no chat payload", QVariantMap {{"aps", QVariantMap {}}},
            unreadable + "missing mivora key or not a [string:string] dict"},
    };
    // The handler is shared by the process and may still hold a thread from an earlier tap, so the
    // comparison is with this value and not with an empty one.
    const std::optional<QString> channelBefore = handler.notificationChannelId();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case ties the warning to the payload that caused it.
        LogCapture lines = globalLog();
        NotificationRequest request;
        request.identifier = QStringLiteral("push-5");
        request.content.userInfo = c.payload;
        bool completed = false;
        center()->respond(NotificationResponse {request, NotificationResponse::defaultActionIdentifier()},
            [&completed] { completed = true; });
        ASSERT_TRUE(waitUntil([&] { return completed; })) << "the completion handler runs";
        EXPECT_EQ(sdk->chatClient()->config().userId(), "tapping-user");
        EXPECT_EQ(handler.notificationChannelId(), channelBefore);
        QStringList warnings;
        for (const LogEvent &event : lines.events()) {
            // Checked on lines of all levels, since the secret travels in the same map as the
            // fields that the warnings are about.
            EXPECT_FALSE(event.message().contains(secret)) << event.message().toStdString();
            if (event.level() == LogLevel::warning)
                warnings << event.message();
        }
        // Comparing whole lists requires one warning with exactly this text.
        EXPECT_EQ(warnings, QStringList {c.warning});
    }
    // Checked once after the loop, so it covers all the refused payloads.
    EXPECT_EQ(requestsTo("/sessions/push-user-5"), 0) << "no reconnect";

    // An identifier with dots and dashes is a thread like any other.
    LogCapture lines = globalLog();
    NotificationRequest request;
    request.identifier = QStringLiteral("push-6");
    // Contains a single dot and a dash but no "..", which is what separates it from the refused
    // path segments.
    request.content.userInfo = payload(QStringLiteral("thread.orders-2"));
    // The completion handler does nothing here, because the wait below is for the thread id
    // itself.
    center()->respond(NotificationResponse {request, NotificationResponse::defaultActionIdentifier()}, [] {});
    ASSERT_TRUE(
        waitUntil([&] { return handler.notificationChannelId() == QStringLiteral("thread.orders-2"); }));
    EXPECT_EQ(sdk->chatClient()->config().userId(), "push-user-5");
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("/sessions/push-user-5") == 1; }, std::chrono::seconds(15)));
    // An accepted tap must not log a warning, or the ones expected above would say nothing about a
    // refusal.
    for (const LogEvent &event : lines.events())
        EXPECT_NE(event.level(), LogLevel::warning) << event.message().toStdString();
}

namespace {

// Users A and B of one company, each with one session of the same thread: the
// REST answers are per user, the chats are opened as the entry view opens them.
class UserSwitchE2E : public ChatClientE2E
{
protected:
    // Prepares what a user switch could leak through: a cache on disk shared by both users' chats,
    // and one session for each user in the same thread.
    void SetUp() override
    {
        ChatClientE2E::SetUp();
        ASSERT_TRUE(dir.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("chats");
        cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        // The lambda keeps its own reference to the cache as long as it is registered; TearDown()
        // has to drop it before the reference count can reach one.
        keys::cache().register_([cache = cache] { return cache; });
        // A fresh suffix keeps these users apart from those of other tests and runs, in the
        // devserver's log as well as in stored data.
        const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
        userA = "user-a-" + run;
        userB = "user-b-" + run;
        // Both lists are set in one command, so a switch from A to B needs no further control call
        // in between.
        ASSERT_TRUE(server().control({{"userSessions",
            QJsonObject {{userA, QJsonArray {session(sessionOf(userA))}},
                {userB, QJsonArray {session(sessionOf(userB))}}}}}));
    }
    // The order matters: first the chats go, then the factory's reference to the cache. After
    // that, a count of one means that no pending save still holds the cache, and the temporary
    // folder may be removed.
    void TearDown() override
    {
        chats.clear();
        keys::cache().reset(FactoryResetOptions::registration);
        // The saves the chats left go out before the folder goes.
        EXPECT_TRUE(waitUntil([&] { return cache.use_count() == 1; }));
        server().control({{"userSessions", QJsonObject()}});
        ChatClientE2E::TearDown();
    }

    // The session id contains the user, so a session's owner can be read from its id alone.
    static QString sessionOf(const QString &user) { return "session-of-" + user; }
    static QJsonObject session(const QString &sessionId)
    {
        return QJsonObject {{"active", true},
            {"message",
                QJsonObject {{"_id", "greeting-" + sessionId},
                    {"msg", QJsonObject {{"mid", "greeting-" + sessionId}, {"text", "Здравствуйте!"},
                                {"type", "outbound"}}},
                    {"type", "outbound"}, {"sessionId", sessionId}, {"time", "2024-05-01T10:00:00.000Z"}}},
            {"originators", QJsonArray {}}, {"threadId", thread}};
    }

    // Loads settings, sessions and threads; waits for the user's own session.
    static void load(ChatClient &client, const QString &user)
    {
        // A failed assertion in a helper leaves only the helper, so the calling test goes on after
        // it.
        ASSERT_TRUE(awaitTask(connected(&client)).value);
        // A list of size one is not enough: after a switch it could still be the earlier user's,
        // so the session id is compared too.
        ASSERT_TRUE(waitUntil([&] {
            return client.sessions().size() == 1 && client.sessions()[0].message.sessionId == sessionOf(user);
        }));
    }
    // The chat of the client's session, as the entry view opens it: started, connected.
    ChatModel &open(const ChatClient &client)
    {
        // Needs a loaded client: at(0) on an empty list is out of range, so load() has to come
        // first.
        return open(ChatViewArguments::forSession(
            client.sessions().at(0), client.config().apiKey()(), client.config().userId()));
    }
    ChatModel &open(const ChatModel::Parameters &parameters)
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a second
        // chat is added and the vector grows.
        chats.push_back(std::make_unique<ChatModel>(parameters));
        ChatModel &chat = *chats.back();
        chat.initialize();
        // Returns once the socket is connected, so that a message sent or delivered next has a
        // connection to travel on.
        EXPECT_TRUE(
            waitUntil([&] { return chat.socketClient()->status() == socketio::SocketStatus::connected; }));
        return chat;
    }
    // The user's message, merged and sent as the composer does; waits for the operator's echo.
    static void say(ChatModel &chat, const QString &text)
    {
        // In this data model the user's own messages are inbound, and those of the operator and
        // the server are outbound.
        auto message = std::make_shared<ChatMessage>(
            ChatMessage::Parameters {.mid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                .text = text,
                .status = MessageStatus(MessageStatus::Case::sending),
                .type = MsgBound::inbound,
                .date = QDateTime::currentDateTimeUtc()});
        // The message is put into the chat first and then sent, both times as the same shared
        // object.
        chat.merge(message);
        chat.sendMessage(message);
        // For the text "hi" the operator's answer is "Echo: hi". Once it shows, the message has
        // been to the server and back.
        EXPECT_TRUE(waitUntil([&] { return shows(chat, "Echo: " + text); }));
    }
    // A server message for the thread's chat sockets; of one user only when `userHash` is given.
    static void deliver(const QString &sessionId, const QString &text, const QString &userHash = {})
    {
        // A new id each time, used both for the outer record and for the message in it, so a
        // delivery is not mistaken for one already shown.
        const QString mid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject delivery {{"sessionId", sessionId}, {"threadId", thread},
            {"messages",
                QJsonArray {QJsonObject {{"_id", mid},
                    {"msg", QJsonObject {{"mid", mid}, {"text", text}, {"type", "outbound"}}}, {"type", "outbound"},
                    {"sessionId", sessionId}, {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}}}}};
        if (!userHash.isEmpty())
            delivery.insert("userHash", userHash);
        ASSERT_TRUE(server().control({{"deliver", delivery}}));
    }
    // The text is optional; a message without one does not match any searched text.
    static bool shows(const ChatModel &chat, const QString &text)
    {
        for (const auto &message : chat.chat().messages()) {
            if (message->text == text)
                return true;
        }
        return false;
    }
    // The id of the current connection. Tests take it before a switch, because it is needed to
    // find that connection in the disconnect log afterwards.
    static QString sid(const ChatModel &chat) { return chat.socketClient()->manager()->defaultSocket()->sid(); }
    // Asks the devserver's log instead of the client, so the connection has really closed on the
    // other end.
    static bool disconnected(const QString &sid)
    {
        for (const QJsonObject &entry : server().log("disconnect")) {
            if (entry["id"].toString() == sid)
                return true;
        }
        return false;
    }
    static bool isPublished(const ChatClient &client, const QString &sessionId)
    {
        for (const Session &s : client.sessions()) {
            if (s.message.sessionId == sessionId)
                return true;
        }
        return false;
    }

    static inline const QString thread = QStringLiteral("thread-orders");
    QString userA;
    QString userB;
    // Members are destroyed in reverse order: the chats first, then the cache, then this folder
    // with its files.
    QTemporaryDir dir;
    std::shared_ptr<CachingService> cache;
    std::vector<std::unique_ptr<ChatModel>> chats;
};

} // namespace

// Follows one SDK object from user A to B, to B again and back to A. It checks what must vanish at
// once, what must end soon after, what a repeated configuration must keep, and that A's history
// survives under A's own scope.
TEST_F(UserSwitchE2E, anotherUsersConfigurationLeavesNothingOfTheEarlierUser)
{
    const QString group = QStringLiteral("group.mivora.switch");
    const auto sdk = MainMivoraChatSDK::create("K5", group, userA, ChatTheme::defaultTheme());
    ChatClient &client = *sdk->chatClient();
    const QString token = PushDevice::apn(QByteArray(32, '\x3c')).deviceId();
    sdk->addDevice(PushDevice(token, "apn"));
    // Makes sure that A's token is stored before the switch; otherwise the later check for an
    // empty value would pass without having tested anything.
    ASSERT_EQ(ChatClientConfig::currentUserIdRegisteredForPush(), token);
    load(client, userA);
    ChatModel &chatOfA = open(client);
    say(chatOfA, "A's secret order");
    // Taken while the chat is connected, so that the end of exactly this connection can be
    // recognised.
    const QString socketOfA = sid(chatOfA);
    const auto storedHash = [] {
        // A missing entry is turned into "(none)", so a failing comparison prints something
        // readable.
        return Keychain::key(Keychain::Keys::Case::userHash).value_or("(none)").toStdString();
    };
    // No hash is configured in this test, and the stored value is the user id itself.
    ASSERT_EQ(storedHash(), userA.toStdString());

    // The host hands in user B.
    client.setConfig(ChatClientConfig::fromStrings("K5", group, userB, std::nullopt));
    // A's hash would sign B's messages until B's chat stores its own.
    EXPECT_EQ(storedHash(), "(none)");
    // Checked directly after setConfig(), so the list must be gone before that call returns.
    EXPECT_FALSE(isPublished(client, sessionOf(userA))) << "A's sessions stay published";
    EXPECT_TRUE(ChatClientConfig::currentUserIdRegisteredForPush().isEmpty()) << "A's push token is current";
    const std::optional<UserCredentials> current = UserCredentials::loadCurrentUser();
    // Either no record or one of another user is accepted; what must not remain is A's.
    EXPECT_TRUE(!current || current->id() != userA) << "A's record is the current user's";
    // A's chat ends: its connection closes and it shows nothing any more.
    EXPECT_TRUE(waitUntil([&] { return disconnected(socketOfA); })) << "A's socket stays connected";
    // The chat object still exists, as the fixture's vector owns it, so the reference is valid.
    // Only its content has to be gone.
    EXPECT_TRUE(chatOfA.chat().messages().isEmpty());

    // B's chat of the same thread shows none of A's cached messages.
    load(client, userB);
    ChatModel &chatOfB = open(client);
    // The hash is stored by B's chat after it was opened, not by setConfig(), which is why it is
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return storedHash() == userB.toStdString(); }));
    // The message and its echo are checked separately, as both were shown in A's chat and could
    // have been cached.
    EXPECT_FALSE(shows(chatOfB, "A's secret order"));
    EXPECT_FALSE(shows(chatOfB, "Echo: A's secret order"));
    // The thread's traffic reaches B's chat, not A's ended one.
    deliver(sessionOf(userB), "for the thread");
    EXPECT_TRUE(waitUntil([&] { return shows(chatOfB, "for the thread"); }));
    // Checked after B received the message, so the delivery has taken place and A's empty list
    // means more than an early look.
    EXPECT_TRUE(chatOfA.chat().messages().isEmpty());

    // The same user again: the list and the chat stay until new ones come.
    client.setConfig(ChatClientConfig::fromStrings("K5", group, userB, std::nullopt));
    // These four checks do not wait: a repeated configuration must not clear the list, the chat or
    // the hash even for a moment.
    EXPECT_TRUE(isPublished(client, sessionOf(userB)));
    EXPECT_EQ(chatOfB.socketClient()->status(), socketio::SocketStatus::connected);
    EXPECT_TRUE(shows(chatOfB, "for the thread"));
    EXPECT_EQ(storedHash(), userB.toStdString());

    // A's history is still A's own: back as A, it is in A's cache.
    const QString socketOfB = sid(chatOfB);
    client.setConfig(ChatClientConfig::fromStrings("K5", group, userA, std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return disconnected(socketOfB); }));
    // Reads the thread from the cache in A's scope. Both users share the thread id, so the scope
    // is what keeps their messages apart.
    const auto cachedForA = [&] {
        QStringList texts;
        for (const auto &message : cache->preload(thread, CachingService::userScope(userA)))
            texts << message->text.value_or(QString());
        return texts;
    };
    // Repeats the read until A's message is found; on failure the texts that were there are
    // printed.
    EXPECT_TRUE(waitUntil([&] { return cachedForA().contains("A's secret order"); }))
        << cachedForA().join(", ").toStdString();
}

TEST_F(UserSwitchE2E, twoOpenChatsOfOneThreadHearOnlyTheirOwnConnection)
{
    // The parameters come from the session's JSON and not from a ChatClient, since changing a
    // client's configuration would end the first chat. This way both chats can be open together.
    ChatModel::Parameters ofA = ChatViewArguments::forSession(
        JSONDecoder().decode<Session>(QJsonDocument(session(sessionOf(userA))).toJson()), "K6", userA);
    // A copy of A's parameters with another session and user, so thread and key stay the same and
    // delivery cannot tell the chats apart by them.
    ChatModel::Parameters ofB = ofA;
    ofB.sessionId = sessionOf(userB);
    ofB.userId = userB;
    ChatModel &chatOfA = open(ofA);
    ChatModel &chatOfB = open(ofB);

    // The third argument limits the delivery to A's sockets, although B listens to the same
    // thread.
    deliver(sessionOf(userA), "only for A", userA);
    ASSERT_TRUE(waitUntil([&] { return shows(chatOfA, "only for A"); }));
    // B's own message comes after A's on the bus: had A's reached B, it would be there by then.
    deliver(sessionOf(userB), "only for B", userB);
    ASSERT_TRUE(waitUntil([&] { return shows(chatOfB, "only for B"); }));
    EXPECT_FALSE(shows(chatOfB, "only for A"));
    // The reverse direction: B's message has been shown by now, and it must not be in A's chat.
    EXPECT_FALSE(shows(chatOfA, "only for B"));
}

// The same cleaning up as for a new configuration, but started by a tap: the stored push user is B
// while the SDK runs as A. Nothing here calls setConfig() itself.
TEST_F(UserSwitchE2E, aNotificationTapAsAnotherUserIsASwitch)
{
    const QString group = QStringLiteral("group.mivora.tap-switch");
    const auto sdk = MainMivoraChatSDK::create("K7", group, userA, ChatTheme::defaultTheme());
    ChatClient &client = *sdk->chatClient();
    const QString token = PushDevice::apn(QByteArray(32, '\x4d')).deviceId();
    sdk->addDevice(PushDevice(token, "apn"));
    load(client, userA);
    ChatModel &chatOfA = open(client);
    say(chatOfA, "A's tapped chat");
    const QString socketOfA = sid(chatOfA);
    auto defaults = userDefaults(group);
    ASSERT_NE(defaults, nullptr);
    // From here on the group names B as the push user, which the tap takes over. The value
    // replaces what was stored when A's device was added.
    defaults->setValue("currentUserIdRegisteredForPush", userB);
    defaults->sync();

    NotificationRequest request;
    request.identifier = QStringLiteral("push-switch");
    request.content.userInfo = QVariantMap {
        {"mivora", QVariantMap {{"type", "message.new"}, {"id", "m-b"}, {"threadId", thread}}}};
    bool completed = false;
    center()->respond(NotificationResponse {request, NotificationResponse::defaultActionIdentifier()},
        [&completed] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    // An assertion, because the checks below make no sense unless the switch took place.
    ASSERT_EQ(client.config().userId(), userB);
    EXPECT_FALSE(isPublished(client, sessionOf(userA)));
    // Compared with A's token and not with an empty string, because the test itself stored B under
    // this key.
    EXPECT_FALSE(ChatClientConfig::currentUserIdRegisteredForPush() == token) << "A's push token is current";
    EXPECT_TRUE(waitUntil([&] { return disconnected(socketOfA); })) << "A's socket stays connected";
    EXPECT_TRUE(chatOfA.chat().messages().isEmpty());
    // The reconnect loads B's own list.
    EXPECT_TRUE(waitUntil([&] { return isPublished(client, sessionOf(userB)); }, std::chrono::seconds(15)));
    // Asked again after B's list arrived, so A's session must not have come back with the reload
    // either.
    EXPECT_FALSE(isPublished(client, sessionOf(userA)));
    // The group's defaults are on disk and outlast the process, so this test's user is taken out
    // again.
    defaults->remove("currentUserIdRegisteredForPush");
    defaults->sync();
}
