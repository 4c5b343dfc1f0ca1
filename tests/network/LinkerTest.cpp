// The linker endpoints and the session API without a server: URL assembly,
// the strict records, what each operation sends and how it treats answers
// without content, and the lines it logs.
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

const QUrl base(QStringLiteral("https://chat.example.com:8443/"));

QString urlOf(const LinkerAPI &api)
{
    const std::optional<QUrl> url = api.url(base);
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

boost::json::value encoded(const auto &record)
{
    return JSONEncoder().encodeToValue(record);
}

ProfileResponse generated(QString id)
{
    ProfileResponse response;
    response.generatedUserId = std::move(id);
    return response;
}

template<class T> std::optional<DecodingError::Kind> failureOf(const char *json)
{
    try {
        JSONDecoder().decode<T>(QByteArray(json));
    } catch (const DecodingError &e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(LinkerAPITest, urlsOfEveryCase)
{
    const QString b = base.toString();
    const struct
    {
        LinkerAPI api;
        QString url;
    } cases[] = {
        {LinkerAPI::settings({"K", "chat.corner"}), b + "widget/v3/settings/K?clientKey=K&type=chat.corner"},
        {LinkerAPI::threads({"K", "public"}), b + "threads/K?algorithm=public"},
        {LinkerAPI::sessions({"K", "U", "A"}), b + "sessions/U?ownerId=K&algorithm=A"},
        {LinkerAPI::welcome({"U", "C"}), b + "widget/chat/welcome?userId=U&companyId=C"},
        {LinkerAPI::status({"U", "ru", std::nullopt, std::nullopt}), b + "linking/status"},
        {LinkerAPI::profile({"U", "ru", "T", "A"}), b + "user/get"},
        {LinkerAPI::invite({"W", "o", "U", "m", QLocale(QStringLiteral("ru_RU")), "T", {}}),
            b + "linking/invite"},
        // Outside text: a path parameter stays one segment, a query value one item.
        {LinkerAPI::sessions({"k&ownerId=x", "a/b?c#d", "x+y z"}),
            b + "sessions/a%2Fb%3Fc%23d?ownerId=k%26ownerId%3Dx&algorithm=x%2By%20z"},
        {LinkerAPI::threads({"a b/..", "p=1&q"}), b + "threads/a%20b%2F..?algorithm=p%3D1%26q"},
        {LinkerAPI::settings({"k/%2F", "t#"}),
            b + "widget/v3/settings/k%2F%252F?clientKey=k/%252F&type=t%23"},
        {LinkerAPI::welcome({"u&companyId=evil", "c"}),
            b + "widget/chat/welcome?userId=u%26companyId%3Devil&companyId=c"},
        {LinkerAPI::sessions({"K", "", "A"}), b + "sessions/?ownerId=K&algorithm=A"},
        // A path parameter that no URL can carry as one segment.
        {LinkerAPI::threads({"..", "public"}), "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(urlOf(c.api).toStdString(), c.url.toStdString());

    // Without an explicit base: the service host's REST base.
    EXPECT_EQ(LinkerAPI::threads({"K", "public"}).absoluteString(),
        BaseURL::default_().restAPIBaseURL().toString() + "threads/K?algorithm=public");
}

TEST(LinkerRecordsTest, encodeWithExactlyTheirKeys)
{
    const struct
    {
        boost::json::value value;
        const char *json;
    } cases[] = {
        {encoded(ProfileBody {"u", "ru", std::nullopt, std::nullopt}), R"({"userId":"u","language":"ru"})"},
        {encoded(ProfileBody {"u", "ru", "", ""}),
            R"({"userId":"u","language":"ru","threadId":"","algorithm":""})"},
        {encoded(SessionsQuery {"key", "u", "a"}), R"({"ownerId":"key","userId":"u","algorithm":"a"})"},
        {encoded(InviteBody {"w", "o", "u", "m", QLocale(QStringLiteral("ru_RU")), std::nullopt,
             {{"plan", AnyCodable(QStringLiteral("gold"))}, {"visits", AnyCodable(3)}}}),
            R"({"wId":"w","origin":"o","userId":"u","messengerId":"m","language":{"identifier":"ru_RU"},)"
            R"("visitorAttributes":{"plan":"gold","visits":3}})"},
        {encoded(InviteResponse {"g", "https://x", {29, "M0"}}),
            R"({"generatedUserId":"g","url":"https://x","qrCodeSvg":{"size":29,"path":"M0"}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, boost::json::parse(c.json)) << c.json;

    const InviteBody invite {
        "w", "o", "u", "m", QLocale(QStringLiteral("de_DE")), "t", {{"a", AnyCodable(true)}}};
    EXPECT_EQ(JSONDecoder().decode<InviteBody>(JSONEncoder().encode(invite)), invite);
}

TEST(LinkerRecordsTest, decodeStrictly)
{
    const auto profile = JSONDecoder().decode<ProfileResponse>(
        QByteArray(R"({"generatedUserId":"g","mStatus":null,"MivoraChannel":"x","extra":[1]})"));
    EXPECT_EQ(profile, (generated("g")));
    const auto welcome = JSONDecoder().decode<WelcomeResponse>(
        QByteArray(R"({"linkedMessengers":{"telegram":{"threadId":"t","lastContactIn":"2024-05-01"}}})"));
    EXPECT_EQ(welcome.linkedMessengers.value("telegram"), (MessengerDetails {"t", "2024-05-01"}));
    EXPECT_TRUE(JSONDecoder()
                    .decode<WelcomeResponse>(QByteArray(R"({"linkedMessengers":{}})"))
                    .linkedMessengers.isEmpty());

    using enum DecodingError::Kind;
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"username":"x"})"), keyNotFound);
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"generatedUserId":null})"), valueNotFound);
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"generatedUserId":"g","threadId":7})"), typeMismatch);
    EXPECT_EQ(failureOf<SessionsQuery>(R"({"clientKey":"k","userId":"u","algorithm":"a"})"), keyNotFound);
    EXPECT_EQ(failureOf<InviteResponse>(R"({"generatedUserId":"g","url":"u","qrCodeSvg":{"path":"p"}})"),
        keyNotFound);
    EXPECT_EQ(
        failureOf<InviteResponse>(R"({"generatedUserId":"g","url":"u","qrCodeSvg":{"size":"3","path":"p"}})"),
        typeMismatch);
    EXPECT_EQ(failureOf<WelcomeResponse>(R"({})"), keyNotFound);
    EXPECT_EQ(failureOf<WelcomeResponse>(R"({"linkedMessengers":{"a":{"threadId":"t"}}})"), keyNotFound);
    EXPECT_EQ(
        failureOf<QList<ThreadsQuery>>(R"([{"ownerId":"o","algorithm":"a"},{"ownerId":"o"}])"), keyNotFound);
}

TEST(TranscriptRecordsTest, decodeEveryFieldRequired)
{
    const char *good = R"({"accepted":["a@x"],"rejected":[],"envelopeTime":1,"messageTime":2,"messageSize":3,
        "response":"250 OK","envelope":{"from":"f@x","to":["a@x"]},"messageId":"<m>"})";
    const auto response = JSONDecoder().decode<SendTranscriptionLinkToEmailResponse>(QByteArray(good));
    EXPECT_EQ(response.envelope, (Envelope {"f@x", {"a@x"}}));
    EXPECT_EQ(response.messageSize, 3);

    using enum DecodingError::Kind;
    EXPECT_EQ(failureOf<SendTranscriptionLinkToEmailResponse>(
                  R"({"accepted":[],"rejected":[],"envelopeTime":1,"messageTime":2,"messageSize":3,
                      "response":"r","envelope":{"from":"f"},"messageId":"m"})"),
        keyNotFound);
    EXPECT_EQ(failureOf<SendTranscriptionLinkToEmailResponse>(
                  R"({"accepted":[],"rejected":[],"envelopeTime":"1","messageTime":2,"messageSize":3,
                      "response":"r","envelope":{"from":"f","to":[]},"messageId":"m"})"),
        typeMismatch);
    EXPECT_EQ(encoded(SendTranscriptionLinkToEmailRequest {"s", "e@x", "a"}),
        boost::json::parse(R"({"sessionId":"s","email":"e@x","algorithm":"a"})"));
}

class LinkerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keys::networkClient().register_([client = client] { return std::shared_ptr<NetworkClient>(client); });
        service = std::make_shared<LinkerService>();
    }
    void TearDown() override { keys::networkClient().reset(FactoryResetOptions::all); }

    QString url(const QString &tail) const { return BaseURL::default_().restAPIBaseURL().toString() + tail; }
    const FakeNetworkClient::Call &lastCall() const { return client->calls.last(); }

    std::shared_ptr<FakeNetworkClient> client = std::make_shared<FakeNetworkClient>();
    std::shared_ptr<LinkerService> service;
};

TEST_F(LinkerServiceTest, sendsEachEndpointWithItsMethodAndBody)
{
    client->answer = QByteArrayLiteral(R"({"generatedUserId":"g"})");
    auto status = awaitTask(service->statusRequest("u", "ru", "", ""));
    ASSERT_TRUE(status.done);
    EXPECT_EQ(status.value, std::optional(std::optional(generated("g"))));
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
    EXPECT_EQ(lastCall().method.body()->at("language"), boost::json::parse(R"({"identifier":"en_GB"})"));

    client->answer = QByteArrayLiteral(R"({"linkedMessengers":{}})");
    ASSERT_TRUE(awaitTask(service->welcomeRequest("u", "c")).value);
    EXPECT_EQ(lastCall().url, QUrl(url("widget/chat/welcome?userId=u&companyId=c")));
    EXPECT_EQ(lastCall().method, HTTPMethod::get(HTTPMethod::defaultHeaders()));

    client->answer = QByteArrayLiteral(R"([{"_id":"t1"},{"_id":"t2","idx":1}])");
    const auto threads = awaitTask(service->threadsRequest("K", "public"));
    ASSERT_TRUE(threads.value);
    EXPECT_EQ(threads.value->size(), 2);
    // Into a record: one element that does not decode fails the list.
    client->answer = QByteArrayLiteral(R"([{"ownerId":"o","algorithm":"a"},{"ownerId":"o"}])");
    EXPECT_TRUE(errorOf<DecodingError>(awaitTask(service->threadsRequest<ThreadsQuery>("K", "public"))));
    EXPECT_EQ(lastCall().url, QUrl(url("threads/K?algorithm=public")));
    EXPECT_EQ(lastCall().method, HTTPMethod::get(HTTPMethod::defaultHeaders()));
}

TEST_F(LinkerServiceTest, answerWithoutContent)
{
    // No value is an answer for the single records, a failure for the lists and settings.
    client->answer.reset();
    LogCapture log(keys::network()());
    const auto status = awaitTask(service->statusRequest("u", "ru", "t", "a"));
    ASSERT_TRUE(status.done);
    EXPECT_FALSE(status.error);
    EXPECT_EQ(status.value, std::make_optional(std::optional<ProfileResponse>()));
    EXPECT_EQ(
        awaitTask(service->welcome({"u", "c"})).value, std::make_optional(std::optional<WelcomeResponse>()));
    EXPECT_EQ(log.messages(),
        QStringList({"StatusRequest userId: u language: ru threadId: t algorithm: a",
            "LinkerAPI Welcome: Optional(\"" + url("widget/chat/welcome?userId=u&companyId=c") + "\")"}));

    const auto settings = awaitTask(service->widgetSettingsRequest("K", "chat.corner"));
    EXPECT_EQ(errorOf<ChatClientError>(settings),
        ChatClientError::failedToLoadAppSettings(url("widget/v3/settings/K?clientKey=K&type=chat.corner")));
    EXPECT_EQ(errorOf<ChatClientError>(awaitTask(service->threads({"K", "public"}))),
        ChatClientError::failedToLoadThreads(url("threads/K?algorithm=public")));
    EXPECT_EQ(errorOf<ChatClientError>(awaitTask(service->sessions({"K", "U", "A"}))),
        ChatClientError::failedToLoadSessions(url("sessions/U?ownerId=K&algorithm=A")));
    const QList<LogEvent> events = log.events();
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[2].message(), "WidgetSettingsRequest clientKey: K, type: chat.corner");
    EXPECT_EQ(events[3].level(), LogLevel::error);
    EXPECT_TRUE(events[3].message().startsWith("WidgetSettingsRequest Error: "))
        << events[3].message().toStdString();
    EXPECT_TRUE(events[3].error());
}

TEST_F(LinkerServiceTest, requestFormsLogTheirCallsAndFailures)
{
    client->answer = QByteArrayLiteral(R"([{"threadId":"t","message":{"userHash":"secret-hash"}}])");
    LogCapture log(keys::network()());
    const auto sessions = awaitTask(service->sessionsRequest("K", "U", "A"));
    ASSERT_TRUE(sessions.value);
    ASSERT_TRUE(awaitTask(service->threadsRequest("K", "public")).value);
    const QStringList lines = log.messages();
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
    EXPECT_EQ(keys::sessionsClient()(), SessionAPI::shared());
    EXPECT_EQ(keys::linkerService()(), LinkerService::shared());
    SessionAPI api;
    EXPECT_EQ(api.sessionsURL().toString(), url("sessions/"));

    client->answer = QByteArrayLiteral("[]");
    const auto empty = awaitTask(api.fetchAll("key&x=1", "a/b?c", "undefined"));
    ASSERT_TRUE(empty.value);
    EXPECT_TRUE(empty.value->isEmpty());
    EXPECT_EQ(lastCall().url, QUrl(url("sessions/a%2Fb%3Fc?ownerId=key%26x%3D1&algorithm=undefined")));
    EXPECT_EQ(lastCall().method, HTTPMethod::get({}));

    client->answer.reset();
    LogCapture log(keys::network()());
    const std::optional<NetworkError> noBody = errorOf<NetworkError>(awaitTask(api.fetchAll("k", "u", "a")));
    ASSERT_TRUE(noBody);
    EXPECT_EQ(noBody->kind(), NetworkError::Kind::responceInvalid);
    EXPECT_EQ(noBody->text(), "fetch all sessions Body  == nil");
    const QStringList lines = log.messages();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "FETCH All SESSIONS url: " + url("sessions/u?ownerId=k&algorithm=a"));
    EXPECT_EQ(lines[1], "fetchAll Success: nil");
    EXPECT_TRUE(lines[2].startsWith("fetchAll Sessions Error: ")) << lines[2].toStdString();

    const qsizetype sent = client->calls.size();
    const std::optional<NetworkError> badURL = errorOf<NetworkError>(awaitTask(api.fetchAll("k", "..", "a")));
    ASSERT_TRUE(badURL);
    EXPECT_EQ(badURL->kind(), NetworkError::Kind::invalidURL);
    EXPECT_EQ(client->calls.size(), sent);
}
