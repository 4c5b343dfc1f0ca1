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

QString URLError::debugDescription() const
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_code);
    return QStringLiteral("URLError(%1): %2")
        .arg(name ? QString::fromLatin1(name) : QString::number(int(m_code)), localizedDescription());
}

} // namespace mivora
