#pragma once

// Texts of untyped values in the form the library prints them in logs: numbers as
// written ("1", "1.0", "1.5"), texts as they are (description) or quoted (debug),
// null as "<null>", arrays as [1, "a"], dictionaries as ["a": 1] and "[:]" when empty,
// dates as "2024-05-01 10:00:00 +0000". Any thread.

#include "core/Export.h"

#include <QString>
#include <QVariant>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace mivora {

// An invalid QVariant (the absent value) reads "nil".
MIVORA_EXPORT QString valueDescription(const QVariant &value);
MIVORA_EXPORT QString valueDebugDescription(const QVariant &value);
// ["key": value, ...] of a JSON object (insertion order); "[:]" when empty.
MIVORA_EXPORT QString dictionaryDescription(const boost::json::object &dictionary);
MIVORA_EXPORT QString valueDebugDescription(const boost::json::value &value);

} // namespace mivora
