#include "persistence/StorageError.h"

namespace mivora {

StorageError::StorageError(Kind kind)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.StorageError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
{ }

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
