/*
 * Builds the chat client's errors and their debug text. The factories pair a kind with an optional
 * URL, and description() writes that pair out again.
 */
#include "network/ChatClientError.h"

namespace mivora {

// The number is the kind's position in the enumeration, counted from 0: failedToLoadThreads reads
// "error 2.". Reordering Kind changes these texts.
ChatClientError::ChatClientError(Kind kind, std::optional<QString> url)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.ChatClientError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
    , m_url(std::move(url))
{ }

ChatClientError ChatClientError::failedToLoadAppSettings(std::optional<QString> url)
{
    return ChatClientError(Kind::failedToLoadAppSettings, std::move(url));
}

ChatClientError ChatClientError::failedToLoadSessions(std::optional<QString> url)
{
    return ChatClientError(Kind::failedToLoadSessions, std::move(url));
}

ChatClientError ChatClientError::failedToLoadThreads(std::optional<QString> url)
{
    return ChatClientError(Kind::failedToLoadThreads, std::move(url));
}

QString ChatClientError::description() const
{
    switch (m_kind) {
    case Kind::failedToLoadAppSettings:
        return QStringLiteral("failedToLoadAppSettings(url: %1)").arg(quoted(m_url));
    case Kind::failedToLoadSessions:
        return QStringLiteral("failedToLoadSessions(url: %1)").arg(quoted(m_url));
    case Kind::failedToLoadThreads:
        return QStringLiteral("failedToLoadThreads(url: %1)").arg(quoted(m_url));
    case Kind::invalidToken:
        return QStringLiteral("invalidToken");
    // Leaves the switch for the return below, so that every path returns a text without a default
    // label.
    case Kind::appGroupNotConfigured:
        break;
    }
    return QStringLiteral("appGroupNotConfigured");
}

} // namespace mivora
