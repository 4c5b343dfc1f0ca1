// The session and thread lists of ChatClient.

#include "sdk/ChatClient.h"
#include "sdk/ChatClient_p.h"

#include "logging/SecretMask.h"
#include "network/ClientError.h"
#include "json/ValueDescription.h"

namespace mivora {

QCoro::Task<QList<Session>> ChatClient::loadSessions()
{
    // Taken before the first suspension: setConfig() may run while the request is pending, and the
    // result must be judged by the configuration it was requested for.
    const quint64 generation = m_configGeneration;
    const QString key = m_config.apiKey()();
    const QString userId = m_config.userId();
    // Logger and client are held as shared pointers, which keeps both alive across the co_await.
    const std::shared_ptr<ChatLogger> logger = log.wrappedValue();
    const std::shared_ptr<SessionAPI> client = sessionsClient.wrappedValue();
    auto request = client->fetchAll<Session>(key, userId, QStringLiteral("undefined"));
    QList<Session> sessions;
    try {
        sessions = co_await std::move(request);
    } catch (...) {
        logger->error(QStringLiteral("loadSessions FAIL: ") + errorText(std::current_exception()),
            std::current_exception());
        throw;
    }
    // The list is captured by value because the queued call may run after this coroutine's frame
    // is gone; the target client arrives as the argument.
    publishIfCurrent(generation, QStringLiteral("Sessions"), [sessions](ChatClient &chatClient) {
        chatClient.m_sessions = sessions;
        Q_EMIT chatClient.sessionsChanged();
    });
    QStringList lines;
    // Masking comes before the text is built, so the log line is made from the masked form while
    // the caller gets the sessions unmasked.
    for (const Session &session : sessions)
        lines.append(valueDebugDescription(boost::json::value(SecretMask::maskJSON(dictionary(session)))));
    logger->info(QStringLiteral("Fetched Sessions: ") + lines.join(u'\n').trimmed());
    co_return sessions;
}

QCoro::Task<QList<ChatThread>> ChatClient::loadThreads()
{
    const quint64 generation = m_configGeneration;
    const QString key = m_config.apiKey()();
    const std::shared_ptr<ChatLogger> logger = log.wrappedValue();
    auto request = linkerService.wrappedValue()->threadsRequest<ChatThread>(key, QStringLiteral("public"));
    QList<ChatThread> threads;
    try {
        threads = co_await std::move(request);
    } catch (...) {
        // Rethrowing skips the publishing step below, so a failed fetch leaves the earlier threads
        // in place.
        logger->error(QStringLiteral("loadThreads FAIL: ") + errorText(std::current_exception()),
            std::current_exception());
        throw;
    }
    publishIfCurrent(generation, QStringLiteral("Threads"), [threads](ChatClient &client) {
        client.m_threads = threads;
        Q_EMIT client.threadsChanged();
    });
    logger->info(QStringLiteral("Fetched threads: ") + chatclient::maskedPrettyJSON(threads));
    co_return threads;
}

} // namespace mivora
