// The entry object, its configuration and the user record, in one process:
// the shared entry object and the app group are process-wide, so the tests
// run in this order and build on each other. Keychain and notification centre
// are in memory.
#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "network/ChatClientError.h"
#include "persistence/KeychainArchive.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/AppGroupContainer.h"
#include "sdk/ChatClient.h"
#include "sdk/ChatClientConfig.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/NotificationsHandler.h"
#include "sdk/UserCredentials.h"
#include "theme/ChatTheme.h"
#include "ui/Environment.h"
#include "json/Coding.h"

#include "network/NetworkTestSupport.h"
#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace mivora;
using networktest::LogCapture;

namespace {

// The first call makes the backend and installs it as the shared one; later calls return the same
// object. Its items therefore outlive a single test.
std::shared_ptr<InMemoryKeychainBackend> keychain()
{
    static const auto backend = [] {
        auto made = std::make_shared<InMemoryKeychainBackend>();
        KeychainBackend::setShared(made);
        return made;
    }();
    return backend;
}

// Same pattern as keychain(): installed on the first call, then kept, so the recorded permission
// requests add up over the process.
std::shared_ptr<InMemoryUserNotificationCenter> center()
{
    static const auto made = [] {
        auto c = std::make_shared<InMemoryUserNotificationCenter>();
        UserNotificationCenter::setCurrent(c);
        return c;
    }();
    return made;
}

class Entry : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        keychain();
        center();
    }
    // The tests rely on a capture holding only what is logged after it was made, so each makes its
    // own before the step it watches.
    static LogCapture globalLog() { return LogCapture(sharedLoggerService().global.wrappedValue()); }
    static LogCapture keychainLog() { return LogCapture(sharedLoggerService().keychain.wrappedValue()); }
};

// Every line of every scope logger recorded so far.
QStringList allLogLines()
{
    QStringList lines;
    // The scopes are listed by hand. A scope left out here would escape the search for unmasked
    // tokens in the addDevice test.
    for (SUILogScope scope : {SUILogScope::global, SUILogScope::ui, SUILogScope::keychain,
             SUILogScope::socket, SUILogScope::network})
        for (const LogEvent &event : sharedLoggerService().logger(scope)->logs())
            lines << event.message();
    return lines;
}

} // namespace

// Before any entry object: in a process of its own.
TEST_F(Entry, beforeAnyEntryObjectNothingIsShared)
{
    // The other tests leave a shared entry object behind, so this can only hold in a process of
    // its own.
    if (!test::runsInChildProcess())
        return;
    EXPECT_EQ(MivoraChatProvider::defaultValue(), nullptr);
    EXPECT_EQ(MainMivoraChatSDK::clientKey(), std::nullopt);
    EXPECT_EQ(MainMivoraChatSDK::userId(), std::nullopt);
    // Absence takes two forms: the key and the user id are nullopt, this one is an empty string.
    EXPECT_EQ(ChatClientConfig::currentUserIdRegisteredForPush(), QString());
}

TEST_F(Entry, configurationValuesAndDefaults)
{
    LogCapture lines = globalLog();
    // The same configuration made in two ways, from plain strings and from ready objects; both
    // must agree on every value and log nothing.
    for (const auto &config : {ChatClientConfig::fromStrings("k1", std::nullopt, "u1", std::nullopt),
             ChatClientConfig(
                 APIKey("k1"), std::nullopt, std::make_shared<UserCredentials>("u1"), std::nullopt)}) {
        EXPECT_EQ(config.userHash(), QStringLiteral("k1-ru-ep-u1"));
        EXPECT_EQ(config.userId(), QStringLiteral("u1"));
        EXPECT_EQ(config.apiKey()(), QStringLiteral("k1"));
        EXPECT_EQ(config.baseURL(), BaseURL::default_());
        EXPECT_TRUE(config.isLocalStorageEnabled());
        EXPECT_FALSE(config.shouldFlushLocalStorageOnStart());
        EXPECT_EQ(config.localCaching().chatChannel, (ChatClientConfig::ChatChannel {100, 100, 5}));
    }
    EXPECT_TRUE(lines.messages().isEmpty()) << lines.messages().join('\n').toStdString();

    ChatClientConfig::ChatChannel other;
    // 6 differs from every default limit (100, 100 and 5). One changed field must make the channel
    // settings unequal, and with them the caching settings that contain them.
    other.latestMessagesLimit = 6;
    EXPECT_NE(other, ChatClientConfig::ChatChannel());
    EXPECT_NE(ChatClientConfig::LocalCaching {other}, ChatClientConfig::LocalCaching());

    // An empty key is no failure: the configuration is still made with it, and a single warning is
    // logged.
    const ChatClientConfig empty = ChatClientConfig::fromStrings("", std::nullopt, "u", std::nullopt);
    EXPECT_EQ(empty.apiKey()(), QString());
    const QList<LogEvent> events = lines.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].message(), QStringLiteral("APIKey can't be initialize with an empty string."));
    EXPECT_EQ(events[0].level(), LogLevel::warning);
    APIKey blanks(QStringLiteral("  "));
    // Still the one warning from the empty key, so the key of two blanks added none.
    EXPECT_EQ(lines.events().size(), 1) << "blanks are no empty key";
}

TEST_F(Entry, appGroupContainerOrDocuments)
{
    // The folder that local storage falls back to when there is no group or the group cannot be
    // used.
    const QString documents = urls::documents().toLocalFile();
    struct Case
    {
        QString group;
        bool available;
    };
    // A valid name whose container still cannot be made: a plain file takes the place of the
    // folder.
    const QString blocked = QStringLiteral("blocked.group");
    const QString blockedPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/mivora.chat.sdk/AppGroups/") + blocked;
    // QFile creates no missing folders, so the parent has to exist before the file can be opened.
    QDir().mkpath(QFileInfo(blockedPath).path());
    QFile file(blockedPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << "a file where the container would be";
    file.close();

    // "../escape" and ".." would lead out of the AppGroups folder and "a/b" into a nested one, so
    // all three are refused by name; the last case fails on disk.
    for (const Case &c : {Case {"group.mivora.test", true}, Case {"../escape", false}, Case {"a/b", false},
             Case {"..", false}, Case {blocked, false}}) {
        // A capture for each round, so that "one error" is counted per case and not over the loop.
        LogCapture lines = globalLog();
        // The configuration object itself is dropped. What counts is its side effect: it sets the
        // process-wide group identifier that the static functions read.
        ChatClientConfig::fromStrings("k", c.group, "u", std::nullopt);
        EXPECT_EQ(ChatClientConfig::applicationGroupIdentifier(), c.group);
        const QString folder = ChatClientConfig::localStorageFolderURL()->toLocalFile();
        const QList<LogEvent> events = lines.events();
        if (c.available) {
            EXPECT_TRUE(folder.endsWith("/mivora.chat.sdk/AppGroups/" + c.group + "/"))
                << folder.toStdString();
            // In QFileDevice's permission flags 0x0070 are the group's bits and 0x0007 everybody
            // else's; none of them may be set.
            EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "private to the user";
            EXPECT_TRUE(events.isEmpty());
            EXPECT_NE(userDefaults(c.group), nullptr);
        } else {
            // The refused name stays set as the identifier, as checked above; only the folder
            // falls back.
            EXPECT_EQ(folder, documents) << c.group.toStdString();
            ASSERT_EQ(events.size(), 1) << c.group.toStdString();
            EXPECT_EQ(events[0].level(), LogLevel::error);
            EXPECT_EQ(events[0].message(),
                "Chat is configured to use the App Group: " + c.group
                    + " but the target seems to be not configured correctly");
            EXPECT_EQ(userDefaults(c.group), nullptr);
        }
    }
    // A configuration without a group clears the identifier; otherwise the blocked name of the
    // last round would stay set for the tests that follow.
    ChatClientConfig::fromStrings("k", std::nullopt, "u", std::nullopt);
    EXPECT_EQ(ChatClientConfig::applicationGroupIdentifier(), std::nullopt);
    EXPECT_EQ(ChatClientConfig::localStorageFolderURL()->toLocalFile(), documents);
    // No group is a different case from an unusable one, which gave a null pointer above.
    EXPECT_NE(userDefaults(std::nullopt), nullptr) << "the application's own settings";
}

TEST_F(Entry, credentialsJsonAndArchive)
{
    const UserCredentials bare(QStringLiteral("u1"));
    // Missing values are written as null and not left out, and the order of the keys is fixed, as
    // the whole text is compared.
    EXPECT_EQ(JSONEncoder().encode(bare), R"({"id":"u1","deviceToken":null,"name":null,"avatarURL":null})");
    const UserCredentials full(QStringLiteral("u2"), QStringLiteral("tok"), QStringLiteral("Ann"),
        QUrl(QStringLiteral("https://a.b/c.png")));
    // In a raw string the backslashes are literal: the encoder is expected to write each slash as
    // an escaped one.
    EXPECT_EQ(JSONEncoder().encode(full).toStdString(),
        R"({"id":"u2","deviceToken":"tok","name":"Ann","avatarURL":"https:\/\/a.b\/c.png"})");
    for (const UserCredentials &user : {bare, full}) {
        EXPECT_EQ(JSONDecoder().decode<UserCredentials>(JSONEncoder().encode(user)), user);
        EXPECT_EQ(unarchive<UserCredentials>(archive(user)), user);
    }
    // A missing optional key reads as no value, so the id alone is enough.
    EXPECT_EQ(JSONDecoder().decode<UserCredentials>(QByteArray(R"({"id":"x"})")), UserCredentials("x"));
    // In turn: no id, an id that is a number, and an optional name that is a number. Optional
    // means a key may be missing, not that its type may be wrong.
    for (const char *bad : {R"({"name":"x"})", R"({"id":1})", R"({"id":"x","name":2})"})
        EXPECT_THROW(JSONDecoder().decode<UserCredentials>(QByteArray(bad)), DecodingError) << bad;

    // Keyed maps of the wrong make read as nothing.
    const auto archived = [](const QVariantMap &map) {
        // Builds an archive by hand, the regular header followed by any map, so that the map is
        // the only thing that varies.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        keychain_archive::begin(stream, UserCredentials::archiveClassName());
        stream << map;
        return bytes;
    };
    // The control: a good map under this header is accepted, so the refusals below come from the
    // map and not from the header.
    EXPECT_TRUE(unarchive<UserCredentials>(archived({{"id", "x"}})).has_value());
    EXPECT_FALSE(unarchive<UserCredentials>(archived({{"name", "x"}})).has_value());
    EXPECT_FALSE(unarchive<UserCredentials>(archived({{"id", 3}})).has_value());
    // The id is fine here, but the address is stored as plain text and not as a URL, and that
    // spoils the whole record.
    EXPECT_FALSE(unarchive<UserCredentials>(archived({{"id", "x"}, {"avatarURL", "text"}})).has_value());
}

TEST_F(Entry, userRecordNeedsAnEntryObjectAndSaysWhy)
{
    if (!test::runsInChildProcess())
        return;
    LogCapture lines = keychainLog();
    // The result is the error, so nullopt would mean that the save succeeded.
    const std::optional<ClientError> failure
        = UserCredentials::saveCurrentUser(UserCredentials("u1", "secret-token"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription(), "User credentials not stored: no SDK entry object");
    const QList<LogEvent> events = lines.events();
    ASSERT_EQ(events.size(), 1);
    // The log line carries the reason and then the credentials themselves, which is why the next
    // check looks for the plain token.
    EXPECT_TRUE(
        events[0].message().startsWith("User credentials not stored: no SDK entry object: [\"id\": "));
    EXPECT_FALSE(events[0].message().contains("secret-token"));
    EXPECT_TRUE(keychain()->items().isEmpty());

    // Loading fails quietly for the caller: no value, and the cause only in the log.
    EXPECT_EQ(UserCredentials::loadCurrentUser(), std::nullopt);
    EXPECT_EQ(lines.messages().last(), "Failed to load user credentials");
}

// The process's first entry objects: in a process of its own.
TEST_F(Entry, createdEntryObjectIsSharedAndAsksForPermission)
{
    if (!test::runsInChildProcess())
        return;
    // The handler is made before any entry object: it acts for whichever is shared later.
    QSignalSpy registration(
        &NotificationsHandler::shared(), &NotificationsHandler::registerForRemoteNotificationsRequested);
    // Made before create(), like the spy above; made later, they could miss what creation itself
    // logs and emits.
    LogCapture lines = globalLog();
    const auto sdk
        = MainMivoraChatSDK::create("K", QStringLiteral("group.mivora.test"), "U", ChatTheme::defaultTheme());
    EXPECT_EQ(MivoraChatProvider::defaultValue(), sdk);
    EXPECT_EQ(MainMivoraChatSDK::clientKey(), QStringLiteral("K"));
    EXPECT_EQ(MainMivoraChatSDK::userId(), QStringLiteral("U"));
    EXPECT_EQ(sdk->applicationGroupIdentifier(), QStringLiteral("group.mivora.test"));
    EXPECT_TRUE(lines.messages().contains("Configured: MivoraChatSDK.MainMivoraChatSDK"));
    EXPECT_EQ(center()->authorizationRequests(), QList<int> {7});
    // The entry object does not bring a handler of its own: it uses the one that existed before
    // it.
    EXPECT_EQ(sdk->notificationCenter(), &NotificationsHandler::shared());
    EXPECT_EQ(keys::chatClient()(), sdk->chatClient());

    // The request to register may come after create() has returned, so it is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return registration.count() == 1; }));

    // The newest entry object becomes the shared one even while the first is still held, and the
    // static getters follow it.
    const auto second = MainMivoraChatSDK::create(
        "K2", QStringLiteral("group.mivora.test"), "U2", ChatTheme::defaultTheme());
    EXPECT_EQ(MivoraChatProvider::defaultValue(), second);
    EXPECT_EQ(MainMivoraChatSDK::clientKey(), QStringLiteral("K2"));
    // The group belongs to the process and not to an entry object, so the first one reports the
    // same as the second.
    EXPECT_EQ(sdk->applicationGroupIdentifier(), second->applicationGroupIdentifier());
}

TEST_F(Entry, addDeviceRecordsTheTokenOnTheConfiguredUser)
{
    // Created with an app group because the record cannot be stored without one, and with a user
    // that carries no token yet.
    const auto sdk = MainMivoraChatSDK::create(
        "K2", QStringLiteral("group.mivora.test"), "U2", ChatTheme::defaultTheme());
    // 32 bytes of 0x5a give 64 hex digits, "5a5a…".
    const QString token = PushDevice::apn(QByteArray(32, '\x5a')).deviceId();
    ASSERT_EQ(token.size(), 64);
    // The outer optional tells whether the completion ran, the inner one holds its error. The
    // completion writes to a local by reference, so it has to run before addDevice returns, which
    // the check in here demands.
    const auto add = [&sdk](const QString &deviceId) {
        std::optional<std::optional<ClientError>> outcome;
        sdk->addDevice(
            PushDevice(deviceId, "apn"), [&outcome](const std::optional<ClientError> &e) { outcome = e; });
        EXPECT_TRUE(outcome) << "completes before returning";
        return outcome.value_or(std::nullopt);
    };
    LogCapture global = globalLog();
    LogCapture keychainLines = keychainLog();

    // No token yet: registered each time (the configured user keeps none).
    for (int round = 0; round < 2; ++round) {
        // The second round must go the same way as the first. The stored record has the token by
        // then, but the decision is made on the configured user, who still has none.
        EXPECT_EQ(add(token), std::nullopt);
        EXPECT_EQ(
            global.messages().last(), "Device token not registered, registering: " + SecretMask::mask(token));
        const std::optional<UserCredentials> stored = UserCredentials::loadCurrentUser();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->id(), "U2");
        EXPECT_EQ(stored->deviceToken(), token);
    }
    EXPECT_TRUE(keychainLines.messages().contains("Push token: " + SecretMask::mask(token)));
    // Whatever its name suggests, the function returns the stored device token, not a user id.
    EXPECT_EQ(ChatClientConfig::currentUserIdRegisteredForPush(), token);

    // A user built with the token: already registered, nothing saved.
    const auto writesBefore = keychain()->items();
    // Swaps the configuration on the live client; the next call must see the new user without a
    // new entry object.
    sdk->chatClient()->setConfig(ChatClientConfig(APIKey("K2"), QStringLiteral("group.mivora.test"),
        std::make_shared<UserCredentials>("U2", token), std::nullopt));
    EXPECT_EQ(add(token), std::nullopt);
    EXPECT_EQ(global.messages().last(), "Device token already registered: " + SecretMask::mask(token));
    // Another token: outdated.
    const QString newer = QString(token).replace('5', '6');
    // Compared with the token of the configured user, which is why the log line names that one as
    // the old token.
    EXPECT_EQ(add(newer), std::nullopt);
    EXPECT_EQ(global.messages().last(),
        "Device token outdated: " + SecretMask::mask(token) + ", new: " + SecretMask::mask(newer));
    // The newer token is stored even though the configuration still holds the older one.
    EXPECT_EQ(UserCredentials::loadCurrentUser()->deviceToken(), newer);

    // The keychain refuses, or there is none: the completion carries why.
    keychain()->setLocked(true);
    // "7a7a…" differs from the configured token, so a write is attempted; a token already
    // registered would never reach the keychain.
    const std::optional<ClientError> refused = add(QString(token).replace('5', '7'));
    // Unlocked before any ASSERT can leave the test: the backend is shared, and a lock left on
    // would fail the tests that follow.
    keychain()->setLocked(false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->localizedDescription(), "User credentials not stored: the keychain refused the write");
    // Differs from the locked case in its message only: here there is no keychain to ask. It is
    // undone before the ASSERT for the same reason.
    keychain()->setMissing(true);
    const std::optional<ClientError> missing = add(QString(token).replace('5', '7'));
    keychain()->setMissing(false);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->localizedDescription(),
        "User credentials not stored: no Secret Service was found on the session bus");

    // A blank user: the error, nothing logged.
    sdk->chatClient()->setConfig(
        ChatClientConfig::fromStrings("K2", QStringLiteral("group.mivora.test"), " \n", std::nullopt));
    const qsizetype lines = global.messages().size();
    // The id is a blank and a line break, which counts as empty. It is refused before any of the
    // token messages is logged, so the count stays as it was.
    const std::optional<ClientError> blank = add(token);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->localizedDescription(), "User id cannot be empty");
    EXPECT_EQ(global.messages().size(), lines);

    // Goes through the loggers and not the captures, so it also covers scopes this test did not
    // watch. Only masked tokens may appear in them.
    for (const QString &line : allLogLines()) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(newer)) << line.toStdString();
    }
}

TEST_F(Entry, pushTokenWithoutAppGroupIsNotStored)
{
    const auto sdk = MainMivoraChatSDK::create("K2", std::nullopt, "U2", ChatTheme::defaultTheme());
    // Clears the process-wide group explicitly, so the outcome does not depend on what an earlier
    // test left set.
    ChatClientConfig::setApplicationGroupIdentifier(std::nullopt);
    std::optional<ClientError> outcome;
    sdk->chatClient()->setConfig(ChatClientConfig::fromStrings("K2", std::nullopt, "U3", std::nullopt));
    sdk->addDevice(
        PushDevice("abcd", "apn"), [&outcome](const std::optional<ClientError> &e) { outcome = e; });
    // Catches two cases at once: a completion that never ran and one that reported success both
    // leave this empty.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->localizedDescription(), "User credentials not stored: no app group identifier");
}

TEST_F(Entry, environmentKeyDefaultsToTheSharedEntryObject)
{
    const auto earlier = MainMivoraChatSDK::create("K2", std::nullopt, "U2", ChatTheme::defaultTheme());
    QQmlEngine engine;
    // Lets the engine find the MivoraChat module in the build folder.
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    QQmlComponent component(&engine);
    // The ids of a component are not visible from outside, so the outer item hands out the inner
    // one through an alias. The inner item reads the attached property through a binding.
    component.setData(R"(
        import QtQuick
        import MivoraChat
        Item {
            property alias inner: inner
            Item { id: inner; property QtObject seen: Environment.mivoraChat }
        }
    )",
        QUrl::fromLocalFile(QStringLiteral(MIVORA_BINARY_DIR "/mivorachat-environment.qml")));
    ASSERT_TRUE(test::waitUntil([&] { return !component.isLoading(); }));
    // The root has no parent, so it is owned here. Declared after the engine and the component, it
    // is destroyed before them.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *inner = root->property("inner").value<QQuickItem *>();
    // No item has set a value yet, so what the inner item sees is the default, the shared entry
    // object.
    EXPECT_EQ(inner->property("seen").value<QObject *>(), earlier.get());

    // The default follows the shared entry object.
    const auto latest = MainMivoraChatSDK::create("K3", std::nullopt, "U3", ChatTheme::defaultTheme());
    // Asked from C++ this time: the lookup must give the new shared object and not one remembered
    // from the first reading.
    EXPECT_EQ(Environment::mivoraChatOf(inner), latest.get());

    // Set on the outer item: seen inside; none, or another kind of object, is ignored.
    auto *environment = qobject_cast<Environment *>(qmlAttachedPropertiesObject<Environment>(root.get()));
    ASSERT_NE(environment, nullptr);
    // The older object is set on purpose. The default is now the latest one, so seeing the older
    // one inside proves that the outer item's value wins.
    environment->setMivoraChat(earlier.get());
    EXPECT_EQ(inner->property("seen").value<QObject *>(), earlier.get());
    environment->setMivoraChat(nullptr);
    QObject notAnEntryObject;
    environment->setMivoraChat(&notAnEntryObject);
    // Had either call cleared the value, the inner item would fall back to the shared entry
    // object, the latest one.
    EXPECT_EQ(Environment::mivoraChatOf(inner), earlier.get());
}
