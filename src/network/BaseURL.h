#pragma once

#include "core/Export.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace mivora {

// The two server bases derived from the service host: the REST base
// ("https://" + host part + "/"), under which every endpoint and the upload
// live, and the WebSocket base ("wss://" + host part + "/chat/"). An immutable
// value; any thread.
class MIVORA_EXPORT BaseURL
{
public:
    // The built-in service URL, used when MIVORA_SERVICE_URL gives no base.
    static QString builtInServiceURL();

    // The bases of a URL text. The host part is the text without its scheme
    // prefix ("https:", "http:", "wss:" or "ws:", the first that matches,
    // case-sensitively; nothing else is removed) and without the "/" at both
    // ends; port, path and query stay as written. Nothing when either base is
    // no valid URL.
    static std::optional<BaseURL> fromString(const QString &url);
    // The same on a URL's text.
    static std::optional<BaseURL> fromUrl(const QUrl &url);

    // The base of a service-host setting; the built-in one when the setting
    // is absent or gives no base.
    static BaseURL fromServiceSetting(const std::optional<QString> &setting);
    // The base of the service host: the environment variable
    // MIVORA_SERVICE_URL ("https://host:port") read once, on first use (any
    // thread), else the built-in value. Fixed for the life of the process.
    static const BaseURL &default_();

    const QUrl &restAPIBaseURL() const { return m_restAPIBaseURL; }
    const QUrl &webSocketBaseURL() const { return m_webSocketBaseURL; }
    // The REST base's text, as built.
    const QString &description() const { return m_description; }

    bool operator==(const BaseURL &other) const { return m_description == other.m_description; }

private:
    BaseURL(QUrl restAPIBaseURL, QUrl webSocketBaseURL, QString description);

    QUrl m_restAPIBaseURL;
    QUrl m_webSocketBaseURL;
    QString m_description;
};

} // namespace mivora
