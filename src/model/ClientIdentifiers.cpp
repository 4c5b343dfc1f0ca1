#include "model/ClientIdentifiers.h"


namespace mivora {

QString secondsSince1970Text(const QDateTime &date)
{
    // Identifiers are never written with a locale's separators.
    return QString::number(double(date.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

} // namespace mivora
