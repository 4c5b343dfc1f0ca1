#include "network/URLError.h"

#include <QMetaEnum>

namespace mivora {

URLError::URLError(QNetworkReply::NetworkError code, const QString &description)
    : Error(description)
    , m_code(code)
{ }

URLError::URLError()
    : URLError(QNetworkReply::UnknownNetworkError, QStringLiteral("Unknown error"))
{ }

std::optional<URLError> URLError::ofCutOffBody(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError code = reply.error();
    // 1-99 are the connection's errors; a redirect refused by policy leaves
    // its answer whole.
    const bool connectionError = code > QNetworkReply::NoError && code <= QNetworkReply::UnknownNetworkError
        && code != QNetworkReply::TooManyRedirectsError && code != QNetworkReply::InsecureRedirectError;
    if (!connectionError || !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return std::nullopt;
    return URLError(code, reply.errorString());
}

QString URLError::debugDescription() const
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_code);
    return QStringLiteral("URLError(%1): %2")
        .arg(name ? QString::fromLatin1(name) : QString::number(int(m_code)), localizedDescription());
}

} // namespace mivora
