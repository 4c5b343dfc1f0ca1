/*
 * Stores the key and logs an empty one without throwing, so construction still succeeds.
 */
#include "sdk/APIKey.h"

#include "logging/SUILoggerService.h"

namespace mivora {

APIKey::APIKey(QString key)
    : m_key(std::move(key))
{
    // Tests the member, because the parameter has been moved from.
    if (m_key.isEmpty())
        sharedLoggerService().global->fault(
            QStringLiteral("APIKey can't be initialize with an empty string."));
}

QString description(const APIKey &key)
{
    return QStringLiteral("APIKey(key: \"%1\")").arg(key.key());
}

} // namespace mivora
