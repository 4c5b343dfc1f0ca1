#include "model/ClientIdentifiers.h"

#include "core/Strings.h"

#include <QLocale>

namespace mivora {

QString localizedSecondsSince1970(const QDateTime &date)
{
    return strings::trimmed(QLocale().toString(double(date.toMSecsSinceEpoch()) / 1000.0, 'f', 3));
}

} // namespace mivora
