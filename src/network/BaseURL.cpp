/*
 * Turns a host text into the matching pair of REST and WebSocket URLs. The other ways in all lead
 * to fromString(): fromUrl() hands it a URL's text, fromServiceSetting() retries it with the
 * built-in text, and default_() keeps one such result for the process.
 */
#include "network/BaseURL.h"

#include "core/Urls.h"

namespace mivora {

BaseURL::BaseURL(QUrl restAPIBaseURL, QUrl webSocketBaseURL, QString description)
    : m_restAPIBaseURL(std::move(restAPIBaseURL))
    , m_webSocketBaseURL(std::move(webSocketBaseURL))
    , m_description(std::move(description))
{ }

QString BaseURL::builtInServiceURL()
{
    return QStringLiteral("https://chat.mivora.app");
}

std::optional<BaseURL> BaseURL::fromString(const QString &url)
{
    // A view into url, so cutting the scheme and slashes copies nothing; url has to outlive it.
    QStringView host(url);
    for (const QLatin1String prefix :
        {QLatin1String("https:"), QLatin1String("http:"), QLatin1String("wss:"), QLatin1String("ws:")}) {
        if (host.startsWith(prefix, Qt::CaseSensitive)) {
            host = host.mid(prefix.size());
            break;
        }
    }
    while (host.startsWith(u'/'))
        host = host.mid(1);
    while (host.endsWith(u'/'))
        host.chop(1);
    // The scheme cut off above is not restored, so "http:" and "ws:" input also gets https and
    // wss. The text host:81/v1/ gives the paths /v1/ and /v1/chat/.
    const QString rest = QStringLiteral("https://") + host.toString() + u'/';
    const QString webSocket = QStringLiteral("wss://") + host.toString() + QStringLiteral("/chat/");
    const std::optional<QUrl> restURL = urls::fromString(rest);
    const std::optional<QUrl> webSocketURL = urls::fromString(webSocket);
    if (!restURL || !webSocketURL)
        return std::nullopt;
    return BaseURL(*restURL, *webSocketURL, rest);
}

std::optional<BaseURL> BaseURL::fromUrl(const QUrl &url)
{
    return fromString(url.toString(QUrl::FullyEncoded));
}

BaseURL BaseURL::fromServiceSetting(const std::optional<QString> &setting)
{
    if (setting && urls::fromString(*setting)) {
        if (std::optional<BaseURL> base = fromString(*setting))
            return *base;
    }
    // Dereferenced unchecked: the built-in text must be one that fromString() accepts.
    return *fromString(builtInServiceURL());
}

const BaseURL &BaseURL::default_()
{
    static const BaseURL base = fromServiceSetting(qEnvironmentVariableIsSet("MIVORA_SERVICE_URL")
            ? std::optional(qEnvironmentVariable("MIVORA_SERVICE_URL"))
            : std::nullopt);
    return base;
}

} // namespace mivora
