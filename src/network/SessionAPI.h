#pragma once

#include "core/Export.h"
#include "core/Urls.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/APIRequest.h"
#include "network/NetworkError.h"
#include "network/NetworkService.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace mivora {

// Fetches one user's session list: GET <REST base>sessions/<userId>?ownerId=…&algorithm=…
// (the user identifier one path segment, the two query items in this order),
// without header fields of its own. Decodes into a list of `Record` (any
// decodable type, the JSON value by default); one element that fails fails
// the list.
//
// fetchAll throws:
//   NetworkError::invalidURL(text)    the URL cannot be built; nothing is sent
//   the network client's errors       transport, status, decoding; unchanged
//   NetworkError::responceInvalid     an answer without content (204), with
//                                     "fetch all sessions Body  == nil"
// Each failure is logged on the network logger before it is thrown.
//
// The REST base is read once, when the object is made. Immutable after that:
// any number of calls may run at once, on any thread with an event loop.
class MIVORA_EXPORT SessionAPI
{
public:
    SessionAPI();

    // The REST base followed by "sessions/".
    const QUrl &sessionsURL() const { return m_sessionsURL; }

    template<class Record = JSON>
    QCoro::Task<QList<Record>> fetchAll(QString ownerId, QString userId, QString algorithm) const;

    // The shared object of the process, created on first use (any thread).
    static std::shared_ptr<SessionAPI> shared();

    Injected<std::shared_ptr<NetworkClient>> networkClient {&keys::networkClient};

private:
    // The URL of one call; throws NetworkError::invalidURL.
    QUrl requestURL(const QString &ownerId, const QString &userId, const QString &algorithm) const;
    static void logFailure(const std::exception_ptr &error);
    static void logSuccess(const std::optional<QList<boost::json::object>> &received);
    [[noreturn]] static void throwNoBody();

    template<class Record>
    static std::optional<QList<boost::json::object>> members(const std::optional<QList<Record>> &records)
    {
        if (!records)
            return std::nullopt;
        QList<boost::json::object> result;
        result.reserve(records->size());
        for (const Record &record : *records)
            result.append(mivora::dictionary(record));
        return result;
    }

    QUrl m_sessionsURL;
};

template<class Record>
QCoro::Task<QList<Record>> SessionAPI::fetchAll(QString ownerId, QString userId, QString algorithm) const
{
    const QUrl url = requestURL(ownerId, userId, algorithm);
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(PlainURL(url), HTTPMethod::get({}), BasicRequest<QList<Record>>());
    std::optional<QList<Record>> received;
    try {
        received = co_await std::move(call);
    } catch (...) {
        logFailure(std::current_exception());
        throw;
    }
    logSuccess(members(received));
    if (!received)
        throwNoBody();
    co_return std::move(*received);
}

namespace keys {
// The session API (cached): SessionAPI::shared().
MIVORA_EXPORT Factory<std::shared_ptr<SessionAPI>> sessionsClient(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
