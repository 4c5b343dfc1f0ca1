#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>

namespace mivora {

// Seconds since 1970-01-01T00:00:00Z of `date`, with three fraction digits, in the C
// number form whatever the locale ("1714557600.250"): the time part of identifiers the
// client makes.
MIVORA_EXPORT QString secondsSince1970Text(const QDateTime &date = QDateTime::currentDateTimeUtc());

} // namespace mivora
