#pragma once

#include "core/Export.h"

#include <QMetaType>
#include <QUuid>

namespace mivora {

// The path element of a local destination (NBNavigationDestination with
// `isPresented`): one random UUID per destination object. Equal and hashed by
// the UUID. Value type; any thread.
class MIVORA_EXPORT LocalDestinationID
{
public:
    LocalDestinationID() = default;
    explicit LocalDestinationID(const QUuid &rawValue)
        : rawValue(rawValue)
    { }
    static LocalDestinationID random() { return LocalDestinationID(QUuid::createUuid()); }

    QUuid rawValue;

    friend bool operator==(const LocalDestinationID &a, const LocalDestinationID &b)
    {
        return a.rawValue == b.rawValue;
    }
    friend bool operator!=(const LocalDestinationID &a, const LocalDestinationID &b) { return !(a == b); }
};

inline size_t qHash(const LocalDestinationID &id, size_t seed = 0)
{
    return qHash(id.rawValue, seed);
}

} // namespace mivora

Q_DECLARE_METATYPE(mivora::LocalDestinationID)
