// The linker service and the session API without a server: what each
// operation sends, how it treats answers without content, and the lines it logs.
#include "network/BaseURL.h"
#include "network/LinkerAPI.h"
#include "network/LinkerService.h"
#include "network/NetworkTestSupport.h"
#include "network/SessionAPI.h"
#include "network/TranscriptRecords.h"
#include "support/TaskOutcome.h"
#include "json/CodingError.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::FakeNetworkClient;
using networktest::LogCapture;

namespace {

// Sets one field and leaves the others at their defaults, so comparing whole records also shows
// that decoding filled in nothing else.
ProfileResponse generatedProfile(QString id)
{
    ProfileResponse response;
    response.generatedUserId = std::move(id);
    return response;
}

} // namespace

// Puts a fake in place of the network client: it returns the answer or failure set on it and
// records each call. Both settings stay in force until a test changes them, so one answer can
// serve several calls.
class LinkerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before the service is made, so the fake is found whether the service looks
        // its client up when built or when called. The lambda holds the shared pointer, so each
        // lookup gives the same fake that the test inspects.
        keys::networkClient().register_([client = client] { return std::shared_ptr<NetworkClient>(client); });
        service = std::make_shared<LinkerService>();
    }
    // The registration outlives the fixture; without the reset, a later test in the same process
    // would get this fake.
    void TearDown() override { keys::networkClient().reset(FactoryResetOptions::all); }

    QString url(const QString &tail) const { return BaseURL::default_().restAPIBaseURL().toString() + tail; }
    // Needs at least one recorded call. The reference is into the list, so it must not be kept
    // across another request.
    const FakeNetworkClient::Call &lastCall() const { return client->calls.last(); }

    std::shared_ptr<FakeNetworkClient> client = std::make_shared<FakeNetworkClient>();
    std::shared_ptr<LinkerService> service;
};

// Walks through the operations one after the other, each time setting an answer the operation can
// decode and then looking at the last recorded call.
TEST_F(LinkerServiceTest, sendsEachEndpointWithItsMethodAndBody)
{
    client->answer = QByteArrayLiteral(R"({"generatedUserId":"g"})");
    // Empty strings are sent as they are: threadId and algorithm appear in the body as "". The
    // profile call below passes nullopt instead, and there the two keys are left out.
    auto status = awaitTask(service->statusRequest("u", "ru", "", ""));
    ASSERT_TRUE(status.done);
    EXPECT_EQ(status.value, std::optional(std::optional(generatedProfile("g"))));
    EXPECT_EQ(lastCall().url, QUrl(url("linking/status")));
    EXPECT_EQ(lastCall().method,
        HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt,
            boost::json::parse(R"({"userId":"u","language":"ru","threadId":"","algorithm":""})")
                .as_object()));
    EXPECT_EQ(lastCall().request, QStringLiteral("BasicRequest<ProfileResponse>"));

    ASSERT_TRUE(awaitTask(service->profile({"u", "ru", std::nullopt, std::nullopt})).value);
    EXPECT_EQ(lastCall().url, QUrl(url("user/get")));
    EXPECT_EQ(lastCall().method.body(), boost::json::parse(R"({"userId":"u","language":"ru"})").as_object());

    client->answer
        = QByteArrayLiteral(R"({"generatedUserId":"g","url":"u","qrCodeSvg":{"size":1,"path":"p"}})");
    ASSERT_TRUE(
        awaitTask(service->inviteRequest("w", "o", "u", "m", QLocale(QStringLiteral("en_GB")), "t", {}))
            .value);
    EXPECT_EQ(lastCall().url, QUrl(url("linking/invite")));
    // A locale goes out as an object with an identifier, unlike the plain "ru" string of the
    // status call.
    EXPECT_EQ(lastCall().method.body()->at("language"), boost::json::parse(R"({"identifier":"en_GB"})"));

    client->answer = QByteArrayLiteral(R"({"linkedMessengers":{}})");
    ASSERT_TRUE(awaitTask(service->welcomeRequest("u", "c")).value);
    // The GET operations carry their arguments in the path and the query and have no body.
    EXPECT_EQ(lastCall().url, QUrl(url("widget/chat/welcome?userId=u&companyId=c")));
    EXPECT_EQ(lastCall().method, HTTPMethod::get(HTTPMethod::defaultHeaders()));

    client->answer = QByteArrayLiteral(R"([{"_id":"t1"},{"_id":"t2","idx":1}])");
    const auto threads = awaitTask(service->threadsRequest("K", "public"));
    ASSERT_TRUE(threads.value);
    EXPECT_EQ(threads.value->size(), 2);
    // Into a record: one element that does not decode fails the list.
    client->answer = QByteArrayLiteral(R"([{"ownerId":"o","algorithm":"a"},{"ownerId":"o"}])");
    // The second element lacks "algorithm", so the result is a DecodingError and not a list of
    // one.
    EXPECT_TRUE(errorOf<DecodingError>(awaitTask(service->threadsRequest<ThreadsQuery>("K", "public"))));
    EXPECT_EQ(lastCall().url, QUrl(url("threads/K?algorithm=public")));
    EXPECT_EQ(lastCall().method, HTTPMethod::get(HTTPMethod::defaultHeaders()));
}

// An absent answer is not a failed call: the task ends without an error, and it is up to each
// operation whether that counts as a result.
TEST_F(LinkerServiceTest, answerWithoutContent)
{
    // No value is an answer for the single records, a failure for the lists and settings.
    client->answer.reset();
    LogCapture log(keys::network()());
    const auto status = awaitTask(service->statusRequest("u", "ru", "t", "a"));
    ASSERT_TRUE(status.done);
    EXPECT_FALSE(status.error);
    // The outer optional says the task gave a value, the inner one that this value is empty.
    // make_optional is needed for the nesting: std::optional(std::optional<T>()) would deduce a
    // single, empty optional and so mean that there is no value.
    EXPECT_EQ(status.value, std::make_optional(std::optional<ProfileResponse>()));
    EXPECT_EQ(
        awaitTask(service->welcome({"u", "c"})).value, std::make_optional(std::optional<WelcomeResponse>()));
    EXPECT_EQ(log.messages(),
        QStringList({"StatusRequest userId: u language: ru threadId: t algorithm: a",
            "LinkerAPI Welcome: Optional(\"" + url("widget/chat/welcome?userId=u&companyId=c") + "\")"}));

    // The client key appears twice in the URL, in the path and as a query parameter. The errors of
    // the three failing operations each carry the full URL of their call.
    const auto settings = awaitTask(service->widgetSettingsRequest("K", "chat.corner"));
    EXPECT_EQ(errorOf<ChatClientError>(settings),
        ChatClientError::failedToLoadAppSettings(url("widget/v3/settings/K?clientKey=K&type=chat.corner")));
    EXPECT_EQ(errorOf<ChatClientError>(awaitTask(service->threads({"K", "public"}))),
        ChatClientError::failedToLoadThreads(url("threads/K?algorithm=public")));
    EXPECT_EQ(errorOf<ChatClientError>(awaitTask(service->sessions({"K", "U", "A"}))),
        ChatClientError::failedToLoadSessions(url("sessions/U?ownerId=K&algorithm=A")));
    const QList<LogEvent> events = log.events();
    // Guards the indexes below. Events 0 and 1 come from the status and welcome calls above, 2 is
    // the settings call and 3 its failure.
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[2].message(), "WidgetSettingsRequest clientKey: K, type: chat.corner");
    EXPECT_EQ(events[3].level(), LogLevel::error);
    EXPECT_TRUE(events[3].message().startsWith("WidgetSettingsRequest Error: "))
        << events[3].message().toStdString();
    EXPECT_TRUE(events[3].error());
}

// The answer holds a user hash so that the test can show that the logged form of the sessions
// leaves its value out.
TEST_F(LinkerServiceTest, requestFormsLogTheirCallsAndFailures)
{
    client->answer = QByteArrayLiteral(R"([{"threadId":"t","message":{"userHash":"secret-hash"}}])");
    LogCapture log(keys::network()());
    const auto sessions = awaitTask(service->sessionsRequest("K", "U", "A"));
    ASSERT_TRUE(sessions.value);
    ASSERT_TRUE(awaitTask(service->threadsRequest("K", "public")).value);
    const QStringList lines = log.messages();
    // All three lines belong to the sessions call: its arguments, its URL and its answer. The
    // successful threads call adds none.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "SessionsRequest clientKey: K userId: U algorithm: A");
    EXPECT_EQ(lines[1], "LinkerAPI Sessions: " + url("sessions/U?ownerId=K&algorithm=A"));
    EXPECT_TRUE(lines[2].startsWith(R"(LinkerAPI Sessions: [["threadId": "t")")) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].contains("secret-hash")) << lines[2].toStdString();

    // A failed call: "error" for the status, "<Name>Request Error: <error>" for the others.
    client->failure = std::make_exception_ptr(APIError::httpError(HTTPError::notFound));
    LogCapture failures(keys::network()());
    EXPECT_EQ(errorOf<APIError>(awaitTask(service->statusRequest("u", "ru", "", ""))),
        APIError::httpError(HTTPError::notFound));
    EXPECT_TRUE(errorOf<APIError>(awaitTask(service->threadsRequest("K", "public"))));
    QStringList errors;
    // Gathers error events alone, so that the lines announcing the calls do not count; each of
    // them must also carry the error itself, not just its text.
    for (const LogEvent &event : failures.events()) {
        if (event.level() == LogLevel::error) {
            EXPECT_TRUE(event.error());
            errors << event.message();
        }
    }
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "error");
    EXPECT_TRUE(errors[1].startsWith("ThreadsRequest Error: ")) << errors[1].toStdString();
}

// JSON has no form for infinity, so encoding the custom value fails. The empty call list shows
// that the body is encoded before anything is handed to the client.
TEST_F(LinkerServiceTest, bodyThatCannotBeWrittenIsNotSent)
{
    const auto invite = awaitTask(service->invite({"w", "o", "u", "m", QLocale(), std::nullopt,
        {{"ratio", AnyCodable(std::numeric_limits<double>::infinity())}}}));
    ASSERT_TRUE(invite.done);
    EXPECT_TRUE(errorOf<EncodingError>(invite));
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(LinkerServiceTest, sessionAPIFetchesOneUsersSessions)
{
    // Without a replacement registered, both keys resolve to the shared instances.
    EXPECT_EQ(keys::sessionsClient()(), SessionAPI::shared());
    EXPECT_EQ(keys::linkerService()(), LinkerService::shared());
    SessionAPI api;
    EXPECT_EQ(api.sessionsURL().toString(), url("sessions/"));

    client->answer = QByteArrayLiteral("[]");
    // The arguments hold characters with a meaning in URLs. Escaped, "a/b?c" stays one path
    // segment, a%2Fb%3Fc, and "key&x=1" stays one query value, key%26x%3D1.
    const auto empty = awaitTask(api.fetchAll("key&x=1", "a/b?c", "undefined"));
    ASSERT_TRUE(empty.value);
    EXPECT_TRUE(empty.value->isEmpty());
    EXPECT_EQ(lastCall().url, QUrl(url("sessions/a%2Fb%3Fc?ownerId=key%26x%3D1&algorithm=undefined")));
    // This call sends no headers, where the linker service's GET calls send the default ones.
    EXPECT_EQ(lastCall().method, HTTPMethod::get({}));

    client->answer.reset();
    LogCapture log(keys::network()());
    // Here a missing body is an error, while the empty list "[]" above is a valid result.
    const std::optional<NetworkError> noBody = errorOf<NetworkError>(awaitTask(api.fetchAll("k", "u", "a")));
    ASSERT_TRUE(noBody);
    EXPECT_EQ(noBody->kind(), NetworkError::Kind::responceInvalid);
    EXPECT_EQ(noBody->text(), "fetch all sessions Body  == nil");
    const QStringList lines = log.messages();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "FETCH All SESSIONS url: " + url("sessions/u?ownerId=k&algorithm=a"));
    // The success line is written before the missing body is turned into an error, so one call
    // logs both a success and a failure.
    EXPECT_EQ(lines[1], "fetchAll Success: nil");
    EXPECT_TRUE(lines[2].startsWith("fetchAll Sessions Error: ")) << lines[2].toStdString();

    const qsizetype sent = client->calls.size();
    // As a path segment, ".." means the parent, and dots are not changed by escaping, so such a
    // user id would lead out of "sessions/". It is refused as an invalid URL, and the unchanged
    // call count shows that nothing was sent.
    const std::optional<NetworkError> badURL = errorOf<NetworkError>(awaitTask(api.fetchAll("k", "..", "a")));
    ASSERT_TRUE(badURL);
    EXPECT_EQ(badURL->kind(), NetworkError::Kind::invalidURL);
    EXPECT_EQ(client->calls.size(), sent);
}
