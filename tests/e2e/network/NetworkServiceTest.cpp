// The HTTP service against the devserver over TLS: status mapping, bodies,
// token renewal, transport failures, and log lines without secrets.
#include "network/NetworkService.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/BaseURL.h"
#include "network/NetworkTestSupport.h"
#include "network/URLError.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "json/CodingError.h"

#include <QThread>

#include <boost/json/parse.hpp>

using namespace mivora;
using namespace mivora::test;
using networktest::Deliveries;

namespace {

struct Named
{
    QString name;
    int count = 0;
};
BOOST_DESCRIBE_STRUCT(Named, (), (name, count))

struct Access
{
    QString access;
};
BOOST_DESCRIBE_STRUCT(Access, (), (access))

struct Echo
{
    QString method;
    JSON body;
    std::optional<QString> contentType;
    bool hasAuthorization = false;
};
BOOST_DESCRIBE_STRUCT(Echo, (), (method, body, contentType, hasAuthorization))

// The secrets used below; none may reach a log line.
const QString initialToken = QStringLiteral("initial-secret-token");
const QString refreshSecret = QStringLiteral("good-refresh");

// The token written into a renewal answer ({"token": "..."}).
std::optional<QString> tokenIn(const std::optional<QByteArray> &data)
{
    if (!data || data->isEmpty())
        return std::nullopt;
    const JSON answer = JSON::fromData(*data);
    return answer[std::string_view("token")].string();
}

// An asynchronous provider whose renewal goes to the devserver; it records
// the hooks called, in order.
class FakeTokenProvider : public TokenProvider
{
public:
    explicit FakeTokenProvider(QUrl refreshURL)
        : m_refreshURL(std::move(refreshURL))
    { }

    QCoro::Task<std::optional<QString>> requestToken() override
    {
        calls << QStringLiteral("requestToken");
        if (tokenOverride)
            co_return *tokenOverride;
        co_return m_token;
    }
    QCoro::Task<std::optional<QString>> requestRefreshToken() override { co_return refreshSecret; }
    QCoro::Task<boost::json::object> requestBodyData() override
    {
        calls << QStringLiteral("requestBodyData");
        if (bodyFails)
            throw TokenManagerError::refreshNeeded();
        co_return boost::json::object {{"refreshToken", refreshSecret.toStdString()}};
    }
    QCoro::Task<> setData(QString, QString, std::optional<QString>, std::optional<QString>) override
    {
        co_return;
    }
    QCoro::Task<> updateToken(std::optional<QByteArray> data) override
    {
        calls << QStringLiteral("updateToken");
        m_token = tokenIn(data);
        co_return;
    }
    QCoro::Task<std::shared_ptr<const URLGenerator>> refreshTokenAPI() override
    {
        calls << QStringLiteral("refreshTokenAPI");
        co_return std::make_shared<PlainURL>(m_refreshURL);
    }
    QCoro::Task<HTTPHeaders> headers() override
    {
        calls << QStringLiteral("headers");
        co_return HTTPMethod::jsonHeaders();
    }

    QStringList calls;
    bool bodyFails = false;
    // What requestToken() answers instead of the renewed token.
    std::optional<std::optional<QString>> tokenOverride;

private:
    QUrl m_refreshURL;
    std::optional<QString> m_token;
};

// The callback-form provider; its completion comes later on the given queue.
class FakeSyncTokenProvider : public SyncTokenProvider
{
public:
    enum class Update { token, noToken, error };

    FakeSyncTokenProvider(QUrl refreshURL, Update update)
        : m_refreshURL(std::move(refreshURL))
        , m_update(update)
    { }

    void requestToken(QObject *, TokenCompletion) override { }
    std::optional<QString> requestRefreshToken() override { return refreshSecret; }
    boost::json::object requestBodyData() override
    {
        calls << QStringLiteral("requestBodyData");
        return boost::json::object {{"refreshToken", refreshSecret.toStdString()}};
    }
    void updateTokenWithNewToken(QString, QObject *, TokenCompletion) override { }
    void updateTokenWithData(
        std::optional<QByteArray> data, QObject *queue, TokenCompletion completion) override
    {
        calls << QStringLiteral("updateToken");
        TokenResult result = TokenManagerError::notSet();
        if (m_update == Update::token)
            result = tokenIn(data);
        else if (m_update == Update::noToken)
            result = std::optional<QString>();
        QMetaObject::invokeMethod(
            queue ? queue : qApp, [completion, result] { completion(result); }, Qt::QueuedConnection);
    }
    void setData(QString, QString, std::optional<QString>, std::optional<QString>) override { }
    std::shared_ptr<const URLGenerator> refreshTokenAPI() const override
    {
        return std::make_shared<PlainURL>(m_refreshURL);
    }
    HTTPHeaders headers() const override { return HTTPMethod::jsonHeaders(); }

    QStringList calls;

private:
    QUrl m_refreshURL;
    Update m_update;
};

// A request with a short time-out, for the stalling route.
struct QuickRequest : DefaultRequest
{
    URLRequest make(const URLGenerator &api, const HTTPMethod &method) const
    {
        URLRequest request = makeDefaultRequest(api, method);
        request.setTimeout(std::chrono::milliseconds(700));
        return request;
    }
};

} // namespace

class NetworkServiceTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        m_logger = keys::network()();
        m_firstEvent = m_logger->logs().size();
    }

    // Every line logged during the test holds no token, no refresh secret
    // and no Authorization value.
    void TearDown() override
    {
        const QString sentinel = QStringLiteral("end of test ") + QUuid::createUuid().toString();
        m_logger->info(sentinel);
        ASSERT_TRUE(waitUntil(
            [&] { return !m_logger->logs().isEmpty() && m_logger->logs().last().message() == sentinel; }));
        const QList<LogEvent> events = m_logger->logs().mid(m_firstEvent);
        for (const LogEvent &event : events) {
            for (const QString &text : {event.message(), event.errorDescription()}) {
                for (const QString &secret :
                    {initialToken, refreshSecret, QStringLiteral("fresh-token"), QStringLiteral("Bearer")})
                    EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
            }
        }
    }

    QUrl at(const QString &path) const
    {
        return server().restBase().resolved(QUrl(QStringLiteral("test/http/") + path));
    }
    PlainURL api(const QString &path) const { return PlainURL(at(path)); }

    // The devserver's log entries for `path`, in order, once there are at
    // least `count` (a request is logged just after its answer went out).
    QList<QJsonObject> hits(const QString &path, qsizetype count = 0) const
    {
        QList<QJsonObject> result;
        waitUntil([&] {
            result.clear();
            for (const QJsonObject &entry : server().log(QStringLiteral("http"))) {
                if (entry.value(QStringLiteral("path")).toString() == QStringLiteral("/test/http/") + path)
                    result.append(entry);
            }
            return result.size() >= count;
        });
        return result;
    }

    // Log messages of this test so far, once the logger has them.
    QStringList loggedMessages()
    {
        const QString sentinel = QUuid::createUuid().toString();
        m_logger->trace(sentinel);
        waitUntil([&] { return m_logger->logs().last().message() == sentinel; });
        QStringList messages;
        for (const LogEvent &event : m_logger->logs().mid(m_firstEvent))
            messages << event.message();
        return messages;
    }
    QList<LogEvent> loggedEvents()
    {
        loggedMessages();
        return m_logger->logs().mid(m_firstEvent);
    }

    std::shared_ptr<ChatLogger> m_logger;
    qsizetype m_firstEvent = 0;
};

// The test support names the devserver in MIVORA_SERVICE_URL before anything
// reads the service base.
TEST_F(NetworkServiceTest, serviceBaseIsTheDevserver)
{
    EXPECT_EQ(BaseURL::default_().restAPIBaseURL(), server().restBase());
    EXPECT_EQ(BaseURL::default_().webSocketBaseURL(), server().socketBase());
}

TEST_F(NetworkServiceTest, asyncStatusMapping)
{
    const auto service = std::make_shared<NetworkService>();
    struct Case
    {
        QString path;
        std::optional<HTTPError> error;
    } cases[] = {
        {QStringLiteral("status/400"), HTTPError::badRequest},
        {QStringLiteral("status/401"), HTTPError::unauthorized},
        {QStringLiteral("status/402"), HTTPError::unknown},
        {QStringLiteral("status/404"), HTTPError::notFound},
        {QStringLiteral("status/500"), HTTPError::serverError},
        {QStringLiteral("status/503"), HTTPError::unknown},
        {QStringLiteral("nowhere"), HTTPError::notFound},
    };
    for (const Case &c : cases) {
        const auto outcome
            = awaitTask(service->fetch(api(c.path), HTTPMethod::get({}), BasicRequest<Named>()));
        ASSERT_TRUE(outcome.done) << c.path.toStdString();
        EXPECT_EQ(errorOf<APIError>(outcome), APIError::httpError(*c.error)) << c.path.toStdString();
    }

    const auto named
        = awaitTask(service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Named>()));
    ASSERT_TRUE(named.done && named.value && *named.value);
    EXPECT_EQ((*named.value)->name, QStringLiteral("mivora"));
    EXPECT_EQ((*named.value)->count, 3);

    // 204: no value, nothing parsed (an empty body would not decode).
    const auto empty = awaitTask(
        service->fetch(api(QStringLiteral("status/204")), HTTPMethod::get({}), BasicRequest<Named>()));
    ASSERT_TRUE(empty.done);
    EXPECT_FALSE(empty.error);
    ASSERT_TRUE(empty.value);
    EXPECT_FALSE(*empty.value);

    // A 200 that is not the expected JSON: the decoder's error.
    const auto bad = awaitTask(
        service->fetch(api(QStringLiteral("bad-json")), HTTPMethod::get({}), BasicRequest<Named>()));
    ASSERT_TRUE(bad.done);
    EXPECT_TRUE(errorOf<DecodingError>(bad));
    const auto mismatch
        = awaitTask(service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Access>()));
    EXPECT_TRUE(errorOf<DecodingError>(mismatch));

    // A DELETE's content is parsed in the asynchronous form.
    const auto deleted
        = awaitTask(service->fetch(api(QStringLiteral("item")), HTTPMethod::delete_({}), DefaultRequest()));
    ASSERT_TRUE(deleted.done && deleted.value && *deleted.value);
    EXPECT_EQ(**deleted.value, QByteArray(R"({"deleted":true})"));

    const QStringList messages = loggedMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString &m) {
        return m
            == QStringLiteral("performing fetch:%1, method: GET, request: BasicRequest<Named> asFetchRequest")
                   .arg(at(QStringLiteral("json")).toString());
    })) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("APIRequest: DefaultRequest")));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
        [](const QString &m) { return m.startsWith(QLatin1String("HTTP Response: <URLResponse ")); }));
}

TEST_F(NetworkServiceTest, callbackStatusMapping)
{
    const auto service = std::make_shared<NetworkService>();
    QObject queue;
    struct Case
    {
        QString path;
        HTTPMethod method;
        bool success;
        std::optional<QString> name; // success value
        std::optional<APIError> error;
    } cases[] = {
        {QStringLiteral("json"), HTTPMethod::get({}), true, QStringLiteral("mivora"), std::nullopt},
        {QStringLiteral("status/204"), HTTPMethod::get({}), true, std::nullopt, std::nullopt},
        {QStringLiteral("status/404"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::notFound)},
        {QStringLiteral("status/500"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::serverError)},
        {QStringLiteral("bad-json"), HTTPMethod::get({}), false, std::nullopt, APIError::unknown()},
        // A successful DELETE delivers no value: its content is not parsed.
        {QStringLiteral("item"), HTTPMethod::delete_({}), true, std::nullopt, std::nullopt},
        // 403 without a provider is delivered as it is.
        {QStringLiteral("protected"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::forbidden)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Deliveries<Named> deliveries;
        QThread *deliveredOn = nullptr;
        auto handler = deliveries.handler();
        EXPECT_TRUE(service->fetch(
            api(c.path), c.method, BasicRequest<Named>(), &queue, [&, handler](APIResponse<Named> response) {
                deliveredOn = QThread::currentThread();
                handler(std::move(response));
            }));
        ASSERT_TRUE(deliveries.waitForOne());
        const APIResponse<Named> &response = deliveries.responses.first();
        EXPECT_EQ(deliveredOn, queue.thread());
        EXPECT_EQ(response.isSuccess(), c.success);
        EXPECT_EQ(response.error(), c.error);
        EXPECT_EQ(response.value() ? std::optional(response.value()->name) : std::nullopt, c.name);
    }
}

TEST_F(NetworkServiceTest, requestsCarryHeadersTokenAndBody)
{
    const auto service = std::make_shared<NetworkService>();
    const boost::json::object body
        = boost::json::parse(R"({"user":{"id":"u-1","tags":["a",1]}})").as_object();
    const auto echoed = awaitTask(service->fetch(api(QStringLiteral("echo")),
        HTTPMethod::post(HTTPMethod::jsonHeaders(), initialToken, body), BasicRequest<Echo>()));
    ASSERT_TRUE(echoed.done && echoed.value && *echoed.value);
    const Echo &echo = **echoed.value;
    EXPECT_EQ(echo.method, QStringLiteral("POST"));
    EXPECT_EQ(echo.contentType, QStringLiteral("application/json"));
    EXPECT_TRUE(echo.hasAuthorization);
    EXPECT_EQ(echo.body, JSON::fromData(R"({"user":{"id":"u-1","tags":["a",1]}})"));
    const QList<QJsonObject> seen = hits(QStringLiteral("echo"), 1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].toString(),
        QStringLiteral("Bearer ") + initialToken);

    // Without a token there is no Authorization field.
    awaitTask(service->fetch(api(QStringLiteral("echo")),
        HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, {}), DefaultRequest()));
    ASSERT_EQ(hits(QStringLiteral("echo"), 2).size(), 2);
    EXPECT_TRUE(hits(QStringLiteral("echo"))
                    .last()[QStringLiteral("headers")][QStringLiteral("authorization")]
                    .isNull());
}

TEST_F(NetworkServiceTest, forbiddenWithoutProviderGivesNoValueAndIsLoggedAsError)
{
    const auto service = std::make_shared<NetworkService>();
    const qsizetype before = hits(QStringLiteral("protected")).size();
    const auto outcome = awaitTask(service->fetch(
        api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken), BasicRequest<Access>()));
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(hits(QStringLiteral("protected"), before + 1).size(), before + 1);

    const QList<LogEvent> events = loggedEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const LogEvent &e) {
        return e.message() == QStringLiteral("No token found, attempting to refresh token")
            && e.level() == LogLevel::info;
    }));
    EXPECT_TRUE(std::any_of(
        events.begin(), events.end(), [](const LogEvent &e) { return e.level() == LogLevel::error; }));
}

TEST_F(NetworkServiceTest, asyncTokenRenewal)
{
    const QStringList allHooks = {QStringLiteral("requestBodyData"), QStringLiteral("headers"),
        QStringLiteral("refreshTokenAPI"), QStringLiteral("updateToken"), QStringLiteral("requestToken")};
    struct Case
    {
        const char *name;
        QString refreshPath;
        bool bodyFails;
        std::optional<std::optional<QString>> tokenOverride;
        QStringList hooks;
        int protectedHits;
        bool granted;
        std::optional<APIError> apiError; // else, when not granted, a TokenManagerError
    } cases[] = {
        {"renewal succeeds", QStringLiteral("token"), false, std::nullopt, allHooks, 2, true, std::nullopt},
        {"renewal refused", QStringLiteral("token?status=403"), false, std::nullopt, allHooks.mid(0, 3), 1,
            false, APIError::httpError(HTTPError::forbidden)},
        {"renewal body fails", QStringLiteral("token"), true, std::nullopt, allHooks.mid(0, 1), 1, false,
            std::nullopt},
        {"no token: retry without authorisation", QStringLiteral("token"), false, std::optional<QString>(),
            allHooks, 2, false, APIError::httpError(HTTPError::forbidden)},
        {"retry refused again: no second renewal", QStringLiteral("token"), false,
            std::optional<QString>(QStringLiteral("stale")), allHooks, 2, false,
            APIError::httpError(HTTPError::forbidden)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = hits(QStringLiteral("protected")).size();
        auto provider = std::make_shared<FakeTokenProvider>(at(c.refreshPath));
        provider->bodyFails = c.bodyFails;
        provider->tokenOverride = c.tokenOverride;
        const auto service = std::make_shared<NetworkService>(nullptr, provider);
        const auto outcome = awaitTask(service->fetch(
            api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken), BasicRequest<Access>()));
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(provider->calls, c.hooks);
        const QList<QJsonObject> seen
            = hits(QStringLiteral("protected"), before + c.protectedHits).mid(before);
        ASSERT_EQ(seen.size(), c.protectedHits);
        if (c.granted) {
            ASSERT_TRUE(outcome.value && *outcome.value);
            EXPECT_EQ((*outcome.value)->access, QStringLiteral("granted"));
            EXPECT_TRUE(
                seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].toString().startsWith(
                    QLatin1String("Bearer fresh-token-")));
        } else if (c.apiError) {
            EXPECT_EQ(errorOf<APIError>(outcome), c.apiError);
        } else {
            EXPECT_EQ(errorOf<TokenManagerError>(outcome), TokenManagerError::refreshNeeded());
        }
        if (c.tokenOverride && !*c.tokenOverride) {
            EXPECT_TRUE(seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].isNull());
        }
    }
}

TEST_F(NetworkServiceTest, unauthorizedNeverRenews)
{
    auto provider = std::make_shared<FakeTokenProvider>(at(QStringLiteral("token")));
    auto syncProvider = std::make_shared<FakeSyncTokenProvider>(
        at(QStringLiteral("token")), FakeSyncTokenProvider::Update::token);
    const auto service = std::make_shared<NetworkService>(nullptr, provider, syncProvider);
    const auto outcome
        = awaitTask(service->fetch(api(QStringLiteral("status/401")), HTTPMethod::get({}), DefaultRequest()));
    EXPECT_EQ(errorOf<APIError>(outcome), APIError::httpError(HTTPError::unauthorized));
    Deliveries<QByteArray> deliveries;
    service->fetch(api(QStringLiteral("status/401")), HTTPMethod::get({}), DefaultRequest(), nullptr,
        deliveries.handler());
    ASSERT_TRUE(deliveries.waitForOne());
    EXPECT_EQ(deliveries.responses.first().error(), APIError::httpError(HTTPError::unauthorized));
    EXPECT_TRUE(provider->calls.isEmpty());
    EXPECT_TRUE(syncProvider->calls.isEmpty());
}

TEST_F(NetworkServiceTest, callbackTokenRenewal)
{
    using Update = FakeSyncTokenProvider::Update;
    struct Case
    {
        const char *name;
        QString refreshPath;
        Update update;
        QStringList hooks;
        int protectedHits;
        std::optional<APIError> error; // nothing: granted
    } cases[] = {
        {"renewal succeeds", QStringLiteral("token"), Update::token,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 2, std::nullopt},
        {"renewal refused", QStringLiteral("token?status=403"), Update::token,
            {QStringLiteral("requestBodyData")}, 1, APIError::unknown()},
        {"renewal answer empty", QStringLiteral("token?empty=1"), Update::token,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
        {"update reports an error", QStringLiteral("token"), Update::error,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
        {"update gives no token", QStringLiteral("token"), Update::noToken,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
    };
    QObject queue;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = hits(QStringLiteral("protected")).size();
        auto provider = std::make_shared<FakeSyncTokenProvider>(at(c.refreshPath), c.update);
        const auto service = std::make_shared<NetworkService>(nullptr, nullptr, provider);
        Deliveries<Access> deliveries;
        service->fetch(api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken),
            BasicRequest<Access>(), &queue, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        EXPECT_EQ(provider->calls, c.hooks);
        EXPECT_EQ(deliveries.responses.first().error(), c.error);
        if (!c.error) {
            ASSERT_TRUE(deliveries.responses.first().value());
            EXPECT_EQ(deliveries.responses.first().value()->access, QStringLiteral("granted"));
        }
        EXPECT_EQ(
            hits(QStringLiteral("protected"), before + c.protectedHits).size() - before, c.protectedHits);
    }
}

TEST_F(NetworkServiceTest, callbackRetryRefusedAgainIsDelivered)
{
    // The renewal gives a token the protected route refuses: the retry's 403
    // is delivered, and there is no second renewal.
    class StaleProvider : public FakeSyncTokenProvider
    {
    public:
        using FakeSyncTokenProvider::FakeSyncTokenProvider;
        void updateTokenWithData(
            std::optional<QByteArray>, QObject *queue, TokenCompletion completion) override
        {
            calls << QStringLiteral("updateToken");
            QMetaObject::invokeMethod(
                queue, [completion] { completion(std::optional<QString>(QStringLiteral("stale"))); },
                Qt::QueuedConnection);
        }
    };
    QObject queue;
    auto provider
        = std::make_shared<StaleProvider>(at(QStringLiteral("token")), FakeSyncTokenProvider::Update::token);
    const auto service = std::make_shared<NetworkService>(nullptr, nullptr, provider);
    Deliveries<Access> deliveries;
    service->fetch(api(QStringLiteral("protected")), HTTPMethod::get({}), BasicRequest<Access>(), &queue,
        deliveries.handler());
    ASSERT_TRUE(deliveries.waitForOne());
    EXPECT_EQ(deliveries.responses.first().error(), APIError::httpError(HTTPError::forbidden));
    EXPECT_EQ(
        provider->calls, (QStringList {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}));
}

TEST_F(NetworkServiceTest, transportFailures)
{
    const auto service = std::make_shared<NetworkService>();
    // Nothing listens on the port of a stopped server; a dropped connection;
    // a server that does not answer within the request's time-out.
    DevServer stopped;
    ASSERT_TRUE(stopped.start());
    const QUrl closedPort = stopped.restBase().resolved(QUrl(QStringLiteral("test/http/json")));
    stopped.stop();
    const QUrl urls[] = {closedPort, at(QStringLiteral("drop")), at(QStringLiteral("stall"))};
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        const auto outcome = awaitTask(service->fetch(PlainURL(url), HTTPMethod::get({}), QuickRequest()));
        ASSERT_TRUE(outcome.done);
        const std::optional<URLError> error = errorOf<URLError>(outcome);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->localizedDescription().isEmpty());

        Deliveries<QByteArray> deliveries;
        service->fetch(PlainURL(url), HTTPMethod::get({}), QuickRequest(), nullptr, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        const std::optional<APIError> delivered = deliveries.responses.first().error();
        ASSERT_TRUE(delivered);
        EXPECT_EQ(delivered->kind(), APIError::Kind::network);
        EXPECT_EQ(delivered->errorMessage(), error->localizedDescription());
    }
}

namespace {

struct WorkerResult
{
    std::atomic<bool> done = false;
    std::optional<Named> value;
    QThread *resumedOn = nullptr;
};

QCoro::Task<> fetchOnWorker(
    std::shared_ptr<NetworkService> service, PlainURL api, std::shared_ptr<WorkerResult> result)
{
    try {
        result->value = co_await service->fetch(std::move(api), HTTPMethod::get({}), BasicRequest<Named>());
    } catch (...) { }
    result->resumedOn = QThread::currentThread();
    result->done.store(true, std::memory_order_release);
}

} // namespace

TEST_F(NetworkServiceTest, asyncFormAwaitedOnAWorkerThread)
{
    const auto service = std::make_shared<NetworkService>();
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    auto result = std::make_shared<WorkerResult>();
    QMetaObject::invokeMethod(&context,
        [service, url = api(QStringLiteral("json")), result] { fetchOnWorker(service, url, result); });
    ASSERT_TRUE(waitUntil([&] { return result->done.load(std::memory_order_acquire); }));
    EXPECT_EQ(result->resumedOn, &worker);
    ASSERT_TRUE(result->value);
    EXPECT_EQ(result->value->name, QStringLiteral("mivora"));
    worker.quit();
    worker.wait();
}
