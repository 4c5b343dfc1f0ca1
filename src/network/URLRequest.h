#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkRequest;

namespace mivora {

// One HTTP request as it will be sent: URL, method, header fields, body and
// time-out. A plain value; any thread.
class MIVORA_EXPORT URLRequest
{
public:
    // Every REST call's time-out, and the upload's.
    static constexpr std::chrono::milliseconds defaultTimeout {30'000};
    static constexpr std::chrono::milliseconds uploadTimeout {60'000};

    explicit URLRequest(QUrl url, std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl &url() const { return m_url; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // "GET" unless set.
    const QString &httpMethod() const { return m_httpMethod; }
    void setHttpMethod(QString method) { m_httpMethod = std::move(method); }

    // Header fields in the order set; names compare case-insensitively.
    const QList<std::pair<QString, QString>> &allHTTPHeaderFields() const { return m_headers; }
    // Replaces every field set before.
    void setAllHTTPHeaderFields(const QList<std::pair<QString, QString>> &fields);
    std::optional<QString> value(const QString &field) const;
    // Sets one field, replacing a field of the same name in any letter case.
    void setValue(const QString &field, const QString &value);

    const std::optional<QByteArray> &httpBody() const { return m_body; }
    void setHttpBody(std::optional<QByteArray> body) { m_body = std::move(body); }

    // Marks a request whose body or fields hold secrets under names of their
    // own (a token renewal's refresh token, client secret, header fields).
    void setCarriesCredentials(bool carries) { m_carriesCredentials = carries; }
    // Marked so, or with an Authorization or Cookie field.
    bool carriesCredentials() const;

    // The request for QNetworkAccessManager: URL, header fields, time-out, the
    // protocol's default cache policy, a body whose end shows
    // (askForCheckableBody). Method and body go with the send call.
    // It never follows a redirect from https to plain http; and one that
    // carries credentials follows only redirects within its origin. Either
    // ends it with an insecure-redirect error, nothing sent there.
    QNetworkRequest networkRequest() const;

    // Asks for a body whose end shows: as stored (Accept-Encoding: identity)
    // unless the request names encodings itself, and over HTTP/1.1 unless it
    // asks for HTTP/2 itself. A body Qt decodes on the fly, or one whose HTTP/2
    // stream is reset, ends without an error when it breaks off: without a
    // Content-Length to compare with, a cut-off one would pass as whole. Over
    // HTTP/1.1 a read buffer also bounds what Qt holds of the body
    // (TransferLimits::arm).
    static void askForCheckableBody(QNetworkRequest &request);
    // Whether a request carries credentials of its own (Authorization, Cookie).
    static bool carriesCredentials(const QNetworkRequest &request);
    // A redirect from https to anything but https.
    static bool isDowngrade(const QUrl &from, const QUrl &to);
    // Same scheme, host and port (the scheme's default port when none is given).
    static bool isSameOrigin(const QUrl &a, const QUrl &b);

    // The URL with secret query values masked; for log lines.
    QString description() const;
    // The method, the masked URL and the body size; never header values.
    QString debugDescription() const;

private:
    QUrl m_url;
    std::chrono::milliseconds m_timeout;
    QString m_httpMethod = QStringLiteral("GET");
    QList<std::pair<QString, QString>> m_headers;
    std::optional<QByteArray> m_body;
    bool m_carriesCredentials = false;
};

} // namespace mivora
