#pragma once

#include "core/Error.h"
#include "network/HTTPMethod.h"
#include "network/URLGenerator.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace mivora {

// The errors of a token source. The HTTP service answers notSet with a token
// refresh, like an HTTP 403; refreshNeeded fails a request like any error.
// The library itself never raises either.
class MIVORA_EXPORT TokenManagerError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind { notSet, refreshNeeded };

    explicit TokenManagerError(Kind kind);
    static TokenManagerError notSet() { return TokenManagerError(Kind::notSet); }
    static TokenManagerError refreshNeeded() { return TokenManagerError(Kind::refreshNeeded); }

    Kind kind() const { return m_kind; }
    // "notSet", "refreshNeeded".
    QString description() const override;
    friend bool operator==(const TokenManagerError &a, const TokenManagerError &b)
    {
        return a.m_kind == b.m_kind;
    }
    friend size_t qHash(const TokenManagerError &error, size_t seed = 0)
    {
        return ::qHash(int(error.m_kind), seed);
    }

private:
    Kind m_kind;
};

// The host app's asynchronous source of bearer tokens; the library adopts it
// nowhere. A NetworkService built with one renews the token when a call is
// answered 403: it awaits requestBodyData(), headers() and refreshTokenAPI(),
// POSTs the body to that URL without a token, hands the answer's bytes to
// updateToken(), and retries the call once with requestToken(). The hooks of
// one renewal run one after the other on the thread of the service; calls
// failing at once each renew on their own.
class MIVORA_EXPORT TokenProvider
{
public:
    virtual ~TokenProvider();

    // The token for the retry; none sends it without authorisation.
    virtual QCoro::Task<std::optional<QString>> requestToken() = 0;
    // Not called by the library.
    virtual QCoro::Task<std::optional<QString>> requestRefreshToken() = 0;
    // The body of the renewal POST.
    virtual QCoro::Task<boost::json::object> requestBodyData() = 0;
    // Not called by the library.
    virtual QCoro::Task<> setData(QString clientSecret, QString clientID, std::optional<QString> refreshToken,
        std::optional<QString> token)
        = 0;
    // The renewal answer's body (none when it had none).
    virtual QCoro::Task<> updateToken(std::optional<QByteArray> data) = 0;
    // Where the renewal POST goes.
    virtual QCoro::Task<std::shared_ptr<const URLGenerator>> refreshTokenAPI() = 0;
    // The renewal POST's header fields.
    virtual QCoro::Task<HTTPHeaders> headers() = 0;
};

// A token, none, or why there is none.
using TokenResult = std::variant<std::optional<QString>, TokenManagerError>;
// Called once, on the context object's thread.
using TokenCompletion = std::function<void(TokenResult)>;

// The host app's token source for the callback form of the HTTP service. A
// renewal calls requestBodyData(), headers() and refreshTokenAPI(), POSTs the
// body, and hands the answer's bytes to updateTokenWithData(), which must call
// its completion once, on `completionQueue`'s thread, with the new token or an
// error. Called on the service's thread.
class MIVORA_EXPORT SyncTokenProvider
{
public:
    virtual ~SyncTokenProvider();

    // Not called by the library.
    virtual void requestToken(QObject *completionQueue, TokenCompletion completion) = 0;
    // Not called by the library.
    virtual std::optional<QString> requestRefreshToken() = 0;
    virtual boost::json::object requestBodyData() = 0;
    // Not called by the library.
    virtual void updateTokenWithNewToken(
        QString newToken, QObject *completionQueue, TokenCompletion completion)
        = 0;
    virtual void updateTokenWithData(
        std::optional<QByteArray> data, QObject *completionQueue, TokenCompletion completion)
        = 0;
    // Not called by the library.
    virtual void setData(QString clientSecret, QString clientID, std::optional<QString> refreshToken,
        std::optional<QString> token)
        = 0;
    virtual std::shared_ptr<const URLGenerator> refreshTokenAPI() const = 0;
    virtual HTTPHeaders headers() const = 0;
};

} // namespace mivora
