/*
 * Checks what a SocketQuery turns into: connection parameters, JSON, a keychain item and a log
 * text, and which fields count for equality. Most tests start from full() and change one field.
 * The fixture puts an in-memory keychain behind the shared backend for each test. Connection
 * settings and loggers are shared too, so the settings are put back after use and log lines are
 * awaited by prefix.
 */
#include "session/SocketQuery.h"

#include "../core/Printers.h"
#include "logging/SUILoggerService.h"
#include "network/BaseURL.h"
#include "persistence/Keychain.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ConnectionSettings.h"
#include "support/Wait.h"
#include "json/EncodableConveniences.h"

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Polls, because log lines arrive asynchronously. It looks through the whole log, older lines
// included, and wants prefix and level on the same line.
bool logged(ChatLogger &logger, const QString &prefix, LogLevel level)
{
    return test::waitUntil([&] {
        for (const LogEvent &event : logger.logs()) {
            if (event.message().startsWith(prefix) && event.level() == level)
                return true;
        }
        return false;
    });
}

// Returns a new value on each call, so a test may change its copy freely.
SocketQuery full()
{
    return SocketQuery({.companyId = QStringLiteral("company"),
        .languageCode = QStringLiteral("en"),
        .threadId = QStringLiteral("thread-1"),
        .userId = QStringLiteral("user-hash-1"),
        .sessionId = QStringLiteral("session-1"),
        .timestamp = 1700000000.0,
        .channel = QStringLiteral("mobile")});
}

class SocketQueryTest : public ::testing::Test
{
protected:
    void SetUp() override { KeychainBackend::setShared(backend); }
    // Withdraws the backend, so the next test doesn't work on the items stored here.
    void TearDown() override { KeychainBackend::setShared(nullptr); }

    // Kept by the fixture as well, so a test can look at the stored items and switch on failures.
    std::shared_ptr<InMemoryKeychainBackend> backend = std::make_shared<InMemoryKeychainBackend>();
};

TEST_F(SocketQueryTest, ConnectParameters)
{
    // Built from the default base URL, so the expected value follows a change of host.
    const QString referrer
        = QStringLiteral("https://%1/chat-corner/").arg(BaseURL::default_().restAPIBaseURL().authority());
    // These five parameters are sent in every case below; each case lists only what comes on top.
    const QMap<QString, QString> always {{QStringLiteral("wId"), QStringLiteral("company")},
        {QStringLiteral("referrer"), referrer}, {QStringLiteral("threadId"), QStringLiteral("thread-1")},
        {QStringLiteral("domainPrefix"), QStringLiteral("dev")},
        {QStringLiteral("visitorAttributes"), QStringLiteral("{\"test\":\"testData\"}")}};

    struct Case
    {
        const char *name;
        SocketQuery::Fields fields;
        QMap<QString, QString> extra;
    };
    // A channel left out of the fields becomes "mobile"; only an explicit nullopt drops the
    // parameter. A missing language is sent as "ru" and a missing user as an empty value.
    const Case cases[] = {
        {"bare: ru, no session, time stamp or channel, empty user",
            {.companyId = QStringLiteral("company"),
                .languageCode = std::nullopt,
                .threadId = QStringLiteral("thread-1"),
                .channel = std::nullopt},
            {{QStringLiteral("language"), QStringLiteral("ru")}, {QStringLiteral("userHash"), QString()}}},
        {"everything, a whole time stamp keeps .0",
            {.companyId = QStringLiteral("company"),
                .languageCode = QStringLiteral("en"),
                .threadId = QStringLiteral("thread-1"),
                .userId = QStringLiteral("u"),
                .sessionId = QStringLiteral("s"),
                .timestamp = 1700000000.0},
            {{QStringLiteral("language"), QStringLiteral("en")},
                {QStringLiteral("userHash"), QStringLiteral("u")},
                {QStringLiteral("sessionId"), QStringLiteral("s")},
                {QStringLiteral("timestamp"), QStringLiteral("1700000000.0")},
                {QStringLiteral("channel"), QStringLiteral("mobile")}}},
        {"shortest round-trip fraction",
            {.companyId = QStringLiteral("company"),
                .threadId = QStringLiteral("thread-1"),
                .timestamp = 1700000000.123,
                .channel = std::nullopt},
            {{QStringLiteral("language"), QStringLiteral("ru")}, {QStringLiteral("userHash"), QString()},
                {QStringLiteral("timestamp"), QStringLiteral("1700000000.123")}}},
    };
    for (const Case &c : cases) {
        QMap<QString, QString> expected = always;
        expected.insert(c.extra);
        // Compares whole maps, so an unexpected extra parameter fails as well as a missing one.
        EXPECT_EQ(SocketQuery(c.fields).httpQuery(), expected) << c.name;
    }
    // Five common parameters plus language and userHash make 7; the full case adds five and makes
    // 10.
    EXPECT_EQ(SocketQuery(cases[0].fields).httpQuery().size(), 7);
    EXPECT_EQ(SocketQuery(cases[1].fields).httpQuery().size(), 10);

    // Marks where the number format changes: 0.0001 stays plain but 5e-5 gets an exponent, and
    // 9007199254740991 stays plain but 1e16 gets one. Plain whole numbers end in ".0", and
    // exponents have at least two digits.
    const std::pair<double, const char *> stamps[] = {{1700000000.0, "1700000000.0"}, {0.1, "0.1"},
        {-2.5, "-2.5"}, {0, "0.0"}, {0.0001, "0.0001"}, {5e-5, "5e-05"}, {1e16, "1e+16"},
        {9007199254740991.0, "9007199254740991.0"}, {1.2345678901234567e20, "1.2345678901234567e+20"}};
    for (const auto &[stamp, text] : stamps) {
        SocketQuery query = full();
        query.timestamp = stamp;
        EXPECT_EQ(query.httpQuery().value(QStringLiteral("timestamp")), QString::fromLatin1(text));
    }
}

TEST_F(SocketQueryTest, SettingsChangeTheSentValues)
{
    const ConnectionSettings before = ConnectionSettings::current();
    ConnectionSettings changed = before;
    changed.referrer = QStringLiteral("https://web.example/chat-corner/");
    changed.domainPrefix = QStringLiteral("prod");
    changed.visitorAttributes = {{"plan", "gold"}};
    ConnectionSettings::setCurrent(changed);
    const QMap<QString, QString> query = full().httpQuery();
    // The settings are process-wide, so they are put back before the checks, ahead of the other
    // tests.
    ConnectionSettings::setCurrent(before);
    EXPECT_EQ(query.value(QStringLiteral("referrer")), QStringLiteral("https://web.example/chat-corner/"));
    EXPECT_EQ(query.value(QStringLiteral("domainPrefix")), QStringLiteral("prod"));
    EXPECT_EQ(query.value(QStringLiteral("visitorAttributes")), QStringLiteral("{\"plan\":\"gold\"}"));

    // Values are held between 0.05 and 3600, infinity included. NaN has no order and can't be
    // clamped, so it becomes 10.
    const std::pair<double, double> intervals[] = {{10, 10}, {0.2, 0.2}, {-1, 0.05}, {0, 0.05}, {1e9, 3600},
        {std::numeric_limits<double>::infinity(), 3600}, {std::nan(""), 10}};
    for (const auto &[given, used] : intervals)
        EXPECT_EQ(ConnectionSettings::clampedHeartbeatInterval(given), used) << given;
}

TEST_F(SocketQueryTest, JSONFormAndRoundTrip)
{
    // The readable form sorts its keys and writes the time stamp as 1.7e+09, unlike the query
    // parameter's 1700000000.0.
    EXPECT_EQ(QString::fromUtf8(jsonData(full())),
        QStringLiteral("{\n  \"channel\" : \"mobile\",\n  \"language\" : \"en\",\n  \"sessionId\" : "
                       "\"session-1\",\n  \"threadId\" : \"thread-1\",\n  \"timestamp\" : 1.7e+09,\n  "
                       "\"userHash\" : \"user-hash-1\",\n  \"wId\" : \"company\"\n}"));
    const SocketQuery back = JSONDecoder().decode<SocketQuery>(jsonData(full()));
    EXPECT_EQ(back, full());
    // Language, time stamp and channel are compared one by one because operator== ignores them.
    EXPECT_EQ(back.languageCode, full().languageCode);
    EXPECT_EQ(back.timestamp, full().timestamp);
    EXPECT_EQ(back.channel, full().channel);

    // Absent language and session are left out; an absent user is written as "".
    const SocketQuery bare({.companyId = QStringLiteral("c"), .languageCode = std::nullopt});
    EXPECT_EQ(QString::fromUtf8(JSONEncoder().encode(bare)),
        QStringLiteral("{\"wId\":\"c\",\"userHash\":\"\",\"threadId\":\"\",\"channel\":\"mobile\"}"));
}

TEST_F(SocketQueryTest, Decoding)
{
    // A missing thread or user decodes to an empty string, while language and channel stay unset.
    // The channel thus differs from a query built in code, which defaults to "mobile".
    const SocketQuery noThread
        = JSONDecoder().decode<SocketQuery>(QByteArray(R"({"wId":"c","sessionId":"s"})"));
    EXPECT_EQ(noThread.threadId, QString());
    EXPECT_EQ(noThread.userId, QString());
    EXPECT_FALSE(noThread.languageCode);
    EXPECT_FALSE(noThread.channel);
    EXPECT_EQ(noThread.pingInterval, 25000);

    ChatLogger &socketLog = *sharedLoggerService().socket;
    // Covers a missing wId, wrong value types and a top level that isn't an object. Even an
    // optional field must have the right type when it is present.
    for (const char *bad : {R"({"threadId":"t"})", R"({"wId":"c","sessionId":5})",
             R"({"wId":"c","timestamp":"now"})", R"({"wId":3})", R"([])"}) {
        EXPECT_THROW(JSONDecoder().decode<SocketQuery>(QByteArray(bad)), Error) << bad;
    }
    EXPECT_TRUE(logged(socketLog, QStringLiteral("Unable to decode SocketQuery: "), LogLevel::error));
}

TEST_F(SocketQueryTest, Equality)
{
    // Applies one change to a fresh full(), so each comparison below differs in that field alone.
    const auto with = [](auto change) {
        SocketQuery query = full();
        change(query);
        return query;
    };
    // Company, thread, user and session decide equality; language, time stamp and channel don't.
    // Two queries that both lack a session are equal.
    EXPECT_EQ(full(), with([](SocketQuery &q) { q.languageCode = QStringLiteral("de"); }));
    EXPECT_EQ(full(), with([](SocketQuery &q) { q.timestamp = 1.0; }));
    EXPECT_EQ(full(), with([](SocketQuery &q) { q.channel.reset(); }));
    EXPECT_NE(full(), with([](SocketQuery &q) { q.companyId = QStringLiteral("other"); }));
    EXPECT_NE(full(), with([](SocketQuery &q) { q.threadId = QStringLiteral("other"); }));
    EXPECT_NE(full(), with([](SocketQuery &q) { q.userId = QStringLiteral("other"); }));
    EXPECT_NE(full(), with([](SocketQuery &q) { q.sessionId.reset(); }));
    EXPECT_EQ(
        with([](SocketQuery &q) { q.sessionId.reset(); }), with([](SocketQuery &q) { q.sessionId.reset(); }));
}

TEST_F(SocketQueryTest, KeychainCopyPerThread)
{
    ASSERT_TRUE(full().store());
    SocketQuery second = full();
    second.sessionId = QStringLiteral("session-2");
    // Same thread, so it replaces the first item instead of adding another: one item is left,
    // holding session-2.
    ASSERT_TRUE(second.store());
    // Looked up by the bare thread id; the stored account name carries the "socketQuery." prefix.
    const std::optional<SocketQuery> stored = Keychain::query<SocketQuery>(QStringLiteral("thread-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sessionId, QStringLiteral("session-2"));
    EXPECT_EQ(backend->items().size(), 1);
    EXPECT_EQ(backend->items().front().account, QStringLiteral("socketQuery.thread-1"));

    backend->setLocked(true);
    // A refused write is reported by the false result and an error line, not by an exception.
    EXPECT_FALSE(full().store());
    EXPECT_TRUE(logged(*sharedLoggerService().global,
        QStringLiteral("Query STORE ERROR! \n the keychain refused the write"), LogLevel::error));
    // Unlocked first, so the next failure comes from the missing service alone.
    backend->setLocked(false);
    backend->setMissing(true);
    EXPECT_FALSE(full().store());
    EXPECT_TRUE(logged(*sharedLoggerService().global,
        QStringLiteral("Query STORE ERROR! \n no Secret Service was found on the session bus"), LogLevel::error));
}

TEST_F(SocketQueryTest, LoggedFormMasksTheUserHash)
{
    const QString text = full().loggedDescription();
    EXPECT_FALSE(text.contains(QStringLiteral("user-hash-1"))) << text.toStdString();
    // The key stays in the text and only its value is hidden, so the log still shows that the
    // field exists.
    EXPECT_TRUE(text.contains(QStringLiteral("\"userHash\": "))) << text.toStdString();
}

} // namespace
