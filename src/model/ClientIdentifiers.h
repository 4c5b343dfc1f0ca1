#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>

namespace mivora {

// Seconds since 1970-01-01T00:00:00Z of `date`, with three fraction digits, written with
// the user's locale's grouping and decimal separators ("1,714,557,600.250"), without
// white space at either end: the time part of identifiers the client makes.
MIVORA_EXPORT QString localizedSecondsSince1970(const QDateTime &date = QDateTime::currentDateTimeUtc());

} // namespace mivora
