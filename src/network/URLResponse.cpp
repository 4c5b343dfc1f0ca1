/*
 * Takes the parts of a reply that describe its answer and makes what the server left out explicit:
 * no status, an empty MIME type, a length of -1.
 */
#include "network/URLResponse.h"

#include "logging/SecretMask.h"

#include <QNetworkReply>

namespace mivora {

URLResponse::URLResponse(
    QUrl url, QString mimeType, qint64 expectedContentLength, std::optional<int> statusCode)
    : m_url(std::move(url))
    , m_mimeType(std::move(mimeType))
    , m_expectedContentLength(expectedContentLength)
    , m_statusCode(statusCode)
{ }

URLResponse URLResponse::fromReply(const QNetworkReply &reply)
{
    std::optional<int> status;
    const QVariant statusValue = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusValue.isValid())
        status = statusValue.toInt();
    // "application/json; charset=utf-8" → "application/json"
    QString mimeType = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    mimeType = mimeType.section(u';', 0, 0).trimmed().toLower();
    bool known = false;
    // toLongLong() sets known to false for a missing header, so an unstated length becomes -1
    // while a declared 0 stays 0.
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return URLResponse(reply.url(), mimeType, known ? length : -1, status);
}

QString URLResponse::debugDescription() const
{
    QString text = QStringLiteral("<URLResponse %1> {").arg(SecretMask::maskUrl(m_url));
    if (m_statusCode)
        text += QStringLiteral(" Status Code: %1,").arg(*m_statusCode);
    // Both values go into one arg() call, so a %2 inside the server's MIME type is not taken for a
    // placeholder.
    text += QStringLiteral(" MIME type: %1, length: %2 }")
                .arg(m_mimeType.isEmpty() ? QStringLiteral("none") : m_mimeType,
                    QString::number(m_expectedContentLength));
    return text;
}

} // namespace mivora
