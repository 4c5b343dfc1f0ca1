#pragma once

#include "core/Export.h"

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace mivora {

// What a server answered, without the body: the URL, the MIME type, the
// expected length and, for an HTTP answer, its status. A plain value; any
// thread. Header fields are not kept (they may hold cookies).
class MIVORA_EXPORT URLResponse
{
public:
    URLResponse() = default;
    URLResponse(QUrl url, QString mimeType, qint64 expectedContentLength, std::optional<int> statusCode);
    // The answer of a finished reply.
    static URLResponse fromReply(const QNetworkReply &reply);

    const QUrl &url() const { return m_url; }
    const QString &mimeType() const { return m_mimeType; }
    // -1 when the server did not say.
    qint64 expectedContentLength() const { return m_expectedContentLength; }
    // The HTTP status; nothing for an answer that is not an HTTP answer.
    const std::optional<int> &statusCode() const { return m_statusCode; }
    bool isHTTP() const { return m_statusCode.has_value(); }

    // "<URLResponse https://host/path> { Status Code: 200, MIME type: application/json, length: 12 }",
    // the URL's secret query values masked.
    QString debugDescription() const;

    bool operator==(const URLResponse &other) const = default;

private:
    QUrl m_url;
    QString m_mimeType;
    qint64 m_expectedContentLength = -1;
    std::optional<int> m_statusCode;
};

} // namespace mivora
