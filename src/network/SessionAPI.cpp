/*
 * Holds the non-template steps of a session list call. SessionAPI::fetchAll gets its URL here,
 * awaits the network client, then logs the failure or the records. URLs and records pass through
 * SecretMask before they are logged.
 */
#include "network/SessionAPI.h"

#include "logging/SecretMask.h"
#include "network/BaseURL.h"
#include "network/ClientError.h"
#include "json/ValueDescription.h"

#include <QStringList>

namespace mivora {

SessionAPI::SessionAPI()
    : m_sessionsURL(
        urls::appendingPath(BaseURL::default_().restAPIBaseURL(), QStringLiteral("sessions"), true))
{ }

std::shared_ptr<SessionAPI> SessionAPI::shared()
{
    // The pointer is never deleted, so the object stays usable during static destruction.
    static auto *api = new std::shared_ptr<SessionAPI>(std::make_shared<SessionAPI>());
    return *api;
}

QUrl SessionAPI::requestURL(const QString &ownerId, const QString &userId, const QString &algorithm) const
{
    std::optional<QUrl> url = urls::appendingPathSegment(m_sessionsURL, userId);
    // Skipped when the path step gave no URL; the error below then names the base and the raw
    // userId.
    if (url)
        url = urls::appendingQuery(
            *url, {{QStringLiteral("ownerId"), ownerId}, {QStringLiteral("algorithm"), algorithm}});
    if (!url)
        throw NetworkError::invalidURL(m_sessionsURL.toString(QUrl::FullyEncoded) + userId);
    sharedLoggerService().network->debug(
        QStringLiteral("FETCH All SESSIONS url: ") + SecretMask::maskUrl(*url));
    return *url;
}

void SessionAPI::logFailure(const std::exception_ptr &error)
{
    sharedLoggerService().network->error(
        QStringLiteral("fetchAll Sessions Error: ") + errorText(error), error);
}

void SessionAPI::logSuccess(const std::optional<QList<boost::json::object>> &received)
{
    // No list logs "nil", an empty one "Optional([])", two records "Optional([a, b])".
    QString text = QStringLiteral("nil");
    if (received) {
        QStringList records;
        for (const boost::json::object &record : *received)
            records.append(dictionaryDescription(SecretMask::maskJSON(record).as_object()));
        text = QStringLiteral("Optional([%1])").arg(records.join(QStringLiteral(", ")));
    }
    sharedLoggerService().network->debug(QStringLiteral("fetchAll Success: ") + text);
}

void SessionAPI::throwNoBody()
{
    // One error object is both logged and thrown. fetchAll calls this outside its try block, so
    // the failure is logged once.
    const NetworkError error
        = NetworkError::responceInvalid(QStringLiteral("fetch all sessions Body  == nil"));
    logFailure(std::make_exception_ptr(error));
    throw error;
}

Factory<std::shared_ptr<SessionAPI>> keys::sessionsClient(Container &container)
{
    // __func__ passes this function's own name, so renaming the function changes the argument.
    return container.makeFactory<std::shared_ptr<SessionAPI>>(__func__, [] { return SessionAPI::shared(); })
        .cached();
}

} // namespace mivora
