/*
 * Builds the QNetworkRequest for one HTTP request and decides how far its redirects may go.
 * networkRequest() joins the stored URL, time-out and header fields, applies askForCheckableBody()
 * and picks the redirect policy from carriesCredentials(). The static helpers judge bare requests
 * and URLs, and the descriptions mask the URL for logs.
 */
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
    // Goes through setValue(), so of names that differ only in case the last wins: Accept with a,
    // then accept with b, leaves accept with b.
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
    // The old entry is removed, not overwritten, so a replaced field moves to the end of the list.
    m_headers.removeIf(
        [&](const auto &entry) { return entry.first.compare(field, Qt::CaseInsensitive) == 0; });
    m_headers.append({field, value});
}

QNetworkRequest URLRequest::networkRequest() const
{
    QNetworkRequest request(m_url);
    // Qt counts in int milliseconds and takes 0 as no time-out.
    request.setTransferTimeout(int(m_timeout.count()));
    for (const auto &[name, value] : m_headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    askForCheckableBody(request);
    // Qt copies every header field and the body onto the redirected request.
    // Set on each request: the session's own policy may be another.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        carriesCredentials() ? QNetworkRequest::SameOriginRedirectPolicy
                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

bool URLRequest::carriesCredentials() const
{
    if (m_carriesCredentials)
        return true;
    for (const auto &[name, value] : m_headers) {
        if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void URLRequest::askForCheckableBody(QNetworkRequest &request)
{
    // Qt decompresses a body only when it chose the Accept-Encoding itself. Naming one here leaves
    // the bytes as sent, comparable with Content-Length.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "identity");
    // An invalid attribute means nobody chose; an explicit true or false stays.
    if (!request.attribute(QNetworkRequest::Http2AllowedAttribute).isValid()
        && !request.attribute(QNetworkRequest::Http2DirectAttribute).toBool())
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
}

bool URLRequest::carriesCredentials(const QNetworkRequest &request)
{
    // Sees the header fields only: the mark of setCarriesCredentials() does not travel into a
    // QNetworkRequest.
    return request.hasRawHeader("Authorization") || request.hasRawHeader("Cookie");
}

bool URLRequest::isDowngrade(const QUrl &from, const QUrl &to)
{
    // A relative target has an empty scheme and so counts as a downgrade from https; resolve it
    // first.
    return from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

bool URLRequest::isSameOrigin(const QUrl &a, const QUrl &b)
{
    // An https URL without a port matches one with 443, but not an http URL on 443. Other schemes
    // give -1, so two URLs of one such scheme and host match when neither names a port.
    const auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QStringLiteral("https") || scheme == QStringLiteral("wss") ? 443
            : scheme == QStringLiteral("http") || scheme == QStringLiteral("ws")    ? 80
                                                                                     : -1;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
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
