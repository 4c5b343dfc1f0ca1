// The linker endpoints and the session API against the devserver: what the
// server receives (paths, query order, bodies) and the fixtures decoded into
// their records.
#include "network/LinkerService.h"
#include "network/ClientError.h"
#include "network/SessionAPI.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"

#include <QJsonArray>

using namespace mivora;
using namespace mivora::test;

namespace {

// A session-list element with the fields this test reads; the list fails as a
// whole when one element lacks one.
struct SessionEntry
{
    bool active = false;
    QString threadId;
};
// Makes the two members known by name to the decoder; a field added to the struct must be added
// here as well to be described.
BOOST_DESCRIBE_STRUCT(SessionEntry, (), (active, threadId))

} // namespace

// Fixture for tests that await an endpoint, check the decoded record, then read the server's log
// to see how the request was sent. Session calls go through a SessionAPI of their own, not through
// `service`.
class LinkerServiceE2ETest : public DevServerTest
{
protected:
    // Status overrides are held by the server, so they are dropped here to keep them from
    // answering later requests.
    void TearDown() override { server().control({{"httpStatus", QJsonObject()}}); }

    // The last request the server logged for `path`.
    QJsonObject lastHit(const QString &path) const
    {
        // Stays empty when the wait gives up; the comparisons in the callers then fail on missing
        // values.
        QJsonObject hit;
        // The loop has no break, so a later entry replaces an earlier one. The wait ends at the
        // first poll that finds any match, so a second request to the same path could be missed
        // while it is not yet logged. The tests here look up each path after a single request.
        waitUntil([&] {
            for (const QJsonObject &entry : server().log(QStringLiteral("http")))
                if (entry.value("path").toString() == path)
                    hit = entry;
            return !hit.isEmpty();
        });
        return hit;
    }

    LinkerService service;
};

TEST_F(LinkerServiceE2ETest, loadsWhatTheChatClientLoadsAtConnect)
{
    const auto settings = awaitTask(service.widgetSettingsRequest("demo key", "chat.corner"));
    ASSERT_TRUE(settings.value) << errorText(settings.error).toStdString();
    EXPECT_EQ(settings.value->messengers.size(), 2);
    // The key is sent twice: encoded in the path as demo%20key, and as the clientKey parameter,
    // which the log shows decoded.
    const QJsonObject settingsHit = lastHit("/widget/v3/settings/demo%20key");
    EXPECT_EQ(settingsHit.value("query").toObject(),
        QJsonObject({{"clientKey", "demo key"}, {"type", "chat.corner"}}));

    const auto threads = awaitTask(service.threadsRequest("demo", "public"));
    ASSERT_TRUE(threads.value) << errorText(threads.error).toStdString();
    ASSERT_EQ(threads.value->size(), 3);
    EXPECT_EQ(threads.value->first()[std::string_view("_id")].string(), "thread-support");
    // The raw URL is compared, not the parsed query, so that encoding and parameter order count.
    EXPECT_EQ(lastHit("/threads/demo").value("url").toString(), "/threads/demo?algorithm=public");

    SessionAPI api;
    // Both identifiers hold reserved characters. Unescaped, the & would start a second parameter
    // x=1, and the slash and question mark would change the path.
    const auto sessions = awaitTask(api.fetchAll<SessionEntry>("demo&x=1", "user/1?", "undefined"));
    ASSERT_TRUE(sessions.value) << errorText(sessions.error).toStdString();
    ASSERT_EQ(sessions.value->size(), 4);
    EXPECT_TRUE(sessions.value->at(0).active);
    EXPECT_EQ(sessions.value->at(1).threadId, "thread-support");
    const QJsonObject sessionsHit = lastHit("/sessions/user%2F1%3F");
    EXPECT_EQ(sessionsHit.value("url").toString(),
        "/sessions/user%2F1%3F?ownerId=demo%26x%3D1&algorithm=undefined");
    // The log is expected to hold an explicit null for the absent header. A missing key would read
    // as Undefined, which does not equal Null.
    EXPECT_EQ(sessionsHit.value("headers").toObject().value("content-type"), QJsonValue::Null);
}

TEST_F(LinkerServiceE2ETest, linkingEndpoints)
{
    const auto status = awaitTask(service.statusRequest("user-1", "ru", "", "public"));
    ASSERT_TRUE(status.value) << errorText(status.error).toStdString();
    // There are two levels: the outer optional says the task gave a value, the inner one that the
    // server sent content. A 204 leaves only the inner one empty.
    ASSERT_TRUE(*status.value);
    EXPECT_EQ((*status.value)->generatedUserId, "gen-user-42");
    EXPECT_FALSE((*status.value)->mStatus);
    const QJsonObject statusHit = lastHit("/linking/status");
    // The empty thread id is sent as an empty string, not dropped.
    EXPECT_EQ(statusHit.value("body").toObject(),
        QJsonObject({{"userId", "user-1"}, {"language", "ru"}, {"threadId", ""}, {"algorithm", "public"}}));
    EXPECT_EQ(statusHit.value("headers").toObject().value("content-type"), "application/json");

    ASSERT_TRUE(awaitTask(service.profile({"user-2", "en", std::nullopt, std::nullopt})).value);
    // Fields without a value are left out of the body altogether, neither null nor empty.
    EXPECT_EQ(lastHit("/user/get").value("body").toObject(),
        QJsonObject({{"userId", "user-2"}, {"language", "en"}}));

    const auto invite = awaitTask(service.inviteRequest("demo", "https://shop.example", "user-1", "telegram",
        QLocale(QStringLiteral("ru_RU")), "thread-support", {{"plan", AnyCodable(QStringLiteral("gold"))}}));
    ASSERT_TRUE(invite.value) << errorText(invite.error).toStdString();
    ASSERT_TRUE(*invite.value);
    EXPECT_EQ((*invite.value)->qrCodeSvg.size, 29);
    const QJsonObject inviteBody = lastHit("/linking/invite").value("body").toObject();
    // The locale is sent as an object holding its identifier, not as a bare string.
    EXPECT_EQ(inviteBody.value("language").toObject(), QJsonObject({{"identifier", "ru_RU"}}));
    // The AnyCodable wrapper leaves no trace: the attribute arrives as a plain JSON string.
    EXPECT_EQ(inviteBody.value("visitorAttributes").toObject(), QJsonObject({{"plan", "gold"}}));

    const auto welcome = awaitTask(service.welcomeRequest("user-1", "demo"));
    ASSERT_TRUE(welcome.value) << errorText(welcome.error).toStdString();
    ASSERT_TRUE(*welcome.value);
    EXPECT_EQ((*welcome.value)->linkedMessengers.keys(), QStringList({"telegram", "whatsapp"}));
}

TEST_F(LinkerServiceE2ETest, answersWithoutContentAndErrors)
{
    // One call arms all four paths; the three 204s show that endpoints treat a missing body
    // differently.
    ASSERT_TRUE(server().control({{"httpStatus",
        QJsonObject({{"/widget/v3/settings/demo", 204}, {"/linking/status", 204}, {"/threads/demo", 500},
            {"/sessions/u", 204}})}}));

    // Settings are required, so an answer without content becomes an error that carries the
    // requested URL.
    const auto settings = awaitTask(service.widgetSettings({"demo", "chat.corner"}));
    const std::optional<ChatClientError> noSettings = errorOf<ChatClientError>(settings);
    ASSERT_TRUE(noSettings);
    EXPECT_EQ(noSettings->kind(), ChatClientError::Kind::failedToLoadAppSettings);
    // Only the end is compared, as the server's address comes before it.
    EXPECT_TRUE(noSettings->url()->endsWith("/widget/v3/settings/demo?clientKey=demo&type=chat.corner"));

    const auto status = awaitTask(service.status({"u", "ru", std::nullopt, std::nullopt}));
    // For the linking status, no content is a valid answer: the task succeeds and its inner
    // optional is empty.
    ASSERT_TRUE(status.value);
    EXPECT_FALSE(*status.value);

    // errorOf gives an optional, so an error of another type fails the comparison too.
    EXPECT_EQ(errorOf<APIError>(awaitTask(service.threads({"demo", "public"}))),
        APIError::httpError(HTTPError::serverError));

    // The session API reports the 204 as its own NetworkError. The temporary SessionAPI lives to
    // the end of the full expression, and so until awaitTask returns.
    const std::optional<NetworkError> noSessions
        = errorOf<NetworkError>(awaitTask(SessionAPI().fetchAll("demo", "u", "undefined")));
    ASSERT_TRUE(noSessions);
    EXPECT_EQ(noSessions->kind(), NetworkError::Kind::responceInvalid);
}
