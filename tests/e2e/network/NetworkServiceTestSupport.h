// The HTTP service's tests against the devserver: records the test routes
// answer with, token providers that renew through the devserver, and the
// fixture, which checks that no secret reaches a log line.
#pragma once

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

#include <boost/json/parse.hpp>

namespace servicetest {

using namespace mivora;
using namespace mivora::test;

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
inline std::optional<QString> tokenIn(const std::optional<QByteArray> &data)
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

} // namespace servicetest
