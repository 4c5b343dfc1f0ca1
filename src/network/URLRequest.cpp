#include "network/URLRequest.h"

#include "logging/SecretMask.h"

#include <QNetworkRequest>

namespace mivora {

URLRequest::URLRequest(QUrl url, std::chrono::milliseconds timeout)
    : m_url(std::move(url))
    , m_timeout(timeout)
{ }

void URLRequest::setAllHTTPHeaderFields(const QList<std::pair<QString, QString>> &fields)
{
    m_headers.clear();
    for (const auto &[name, value] : fields)
        setValue(name, value);
}

std::optional<QString> URLRequest::value(const QString &field) const
{
    for (const auto &[name, value] : m_headers) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void URLRequest::setValue(const QString &field, const QString &value)
{
    m_headers.removeIf(
        [&](const auto &entry) { return entry.first.compare(field, Qt::CaseInsensitive) == 0; });
    m_headers.append({field, value});
}

QNetworkRequest URLRequest::networkRequest() const
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(int(m_timeout.count()));
    for (const auto &[name, value] : m_headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    return request;
}

QString URLRequest::description() const
{
    return SecretMask::maskUrl(m_url);
}

QString URLRequest::debugDescription() const
{
    QString text = m_httpMethod + u' ' + description();
    if (m_body)
        text += QStringLiteral(" (body %1 bytes)").arg(m_body->size());
    return text;
}

} // namespace mivora
