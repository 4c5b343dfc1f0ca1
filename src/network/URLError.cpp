/*
 * Works out whether an HTTP answer's body broke off, and words transport errors for logs.
 * ofCutOffBody() first drops replies without a status and refused redirects, then passes on a
 * connection error of Qt's. Only then does it compare the bytes read with the declared length,
 * asking hasBody() whether that length means anything.
 */
#include "network/URLError.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>

namespace mivora {

URLError::URLError(QNetworkReply::NetworkError code, const QString &description)
    : Error(description)
    , m_code(code)
{ }

URLError::URLError()
    : URLError(QNetworkReply::UnknownNetworkError, QStringLiteral("Unknown error"))
{ }

bool URLError::hasBody(const QNetworkReply &reply, int status)
{
    // HEAD sent as a custom request shows as CustomOperation, so its verb is compared too, in
    // exactly these capitals.
    const bool head = reply.operation() == QNetworkAccessManager::HeadOperation
        || (reply.operation() == QNetworkAccessManager::CustomOperation
            && reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD");
    return !head && status >= 200 && status != 204 && status != 304;
}

std::optional<URLError> URLError::ofCutOffBody(const QNetworkReply &reply, qint64 bodySize)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply.error();
    // A redirect refused by policy leaves its answer whole.
    if (!status.isValid() || code == QNetworkReply::TooManyRedirectsError
        || code == QNetworkReply::InsecureRedirectError)
        return std::nullopt;
    // 1-99 are the connection's errors.
    if (code > QNetworkReply::NoError && code <= QNetworkReply::UnknownNetworkError)
        return URLError(code, reply.errorString());
    // HTTP errors such as 404 have codes above 99 and get here, so a short error page counts as
    // cut off too. With a Content-Length of 100, 60 bytes read give the error and 100 give
    // nothing.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && bodySize < length.toLongLong() && hasBody(reply, status.toInt()))
        return URLError(QNetworkReply::RemoteHostClosedError,
            QStringLiteral("Connection closed: %1 of the body's %2 bytes arrived")
                .arg(bodySize)
                .arg(length.toLongLong()));
    return std::nullopt;
}

QString URLError::debugDescription() const
{
    // valueToKey() gives null for a number the enum lacks; the number itself is printed then.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_code);
    return QStringLiteral("URLError(%1): %2")
        .arg(name ? QString::fromLatin1(name) : QString::number(int(m_code)), localizedDescription());
}

} // namespace mivora
