/*
 * Builds the store's errors with two texts: a general message fixed at construction, and a
 * description computed on demand from the kind and its detail. The factories add the detail after
 * construction, so the general message never contains it.
 */
#include "persistence/StorageError.h"

namespace mivora {

// The number is the enumerator's position, so expired reads "error 1." and reordering Kind changes
// the messages.
StorageError::StorageError(Kind kind)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.StorageError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
{ }

QString StorageError::description() const
{
    switch (m_kind) {
    case Kind::missingFileAttributeKey:
        return QStringLiteral("missingFileAttributeKey(%1)").arg(quoted(m_attributeKey));
    case Kind::expired:
        // A double prints with six significant digits: 60 stays 60, 1234567 becomes 1.23457e+06.
        return QStringLiteral("expired(maxAge: %1)").arg(m_maxAge);
    case Kind::notFound:
        return QStringLiteral("notFound");
    case Kind::encodeData:
        return QStringLiteral("encodeData");
    case Kind::decodeData:
        return QStringLiteral("decodeData");
    case Kind::createFile:
        return QStringLiteral("createFile");
    case Kind::nonmutated:
        return QStringLiteral("nonmutated");
    case Kind::invalidKey:
        break;
    }
    return QStringLiteral("invalidKey");
}

StorageError StorageError::missingFileAttributeKey(QString key)
{
    StorageError error(Kind::missingFileAttributeKey);
    error.m_attributeKey = std::move(key);
    return error;
}

StorageError StorageError::expired(double maxAge)
{
    StorageError error(Kind::expired);
    error.m_maxAge = maxAge;
    return error;
}

} // namespace mivora
