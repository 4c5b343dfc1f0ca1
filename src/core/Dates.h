#pragma once

#include "core/Calendar.h"
#include "core/Export.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Date helpers. The wire form of instants is Iso8601 (core/Iso8601.h). All
// functions are pure and may be called from any thread.
namespace mivora::dates {

// `date` in the ISO 8601 form of Iso8601, in the user's current time zone; the
// text is also printed to standard output in its debug form.
MIVORA_EXPORT QString string(const QDateTime &date);

// The current wall-clock time as "HH:mm" (also printed in its debug form).
MIVORA_EXPORT QString time();

// Reads `text` by `format` (DateFormatter), else by "yyyy-MM-ddTHH:mm:ssZ",
// else as "yyyy-MM-ddTHH:mm:ss" with a required zone and no fraction.
// Throws DateError: valueNotFound when either argument is missing (nothing is
// tried), invalidFormat when no step reads the text.
MIVORA_EXPORT QDateTime fromString(const std::optional<QString> &text, const std::optional<QString> &format);

// Milliseconds since 1970-01-01T00:00:00Z.
MIVORA_EXPORT qint64 timestamp(const QDateTime &date);
MIVORA_EXPORT qint64 currentTimeStamp();

// The difference from `date` to `other` in whole units of `component`
// (positive when `other` is later). Nothing for weekday.
MIVORA_EXPORT std::optional<qint64> fullDistance(const QDateTime &date, const QDateTime &other,
    CalendarComponent component, const Calendar &calendar = Calendar::current());

// `date`'s value of `component` minus `other`'s, each read alone (for day: day
// of month minus day of month).
MIVORA_EXPORT qint64 distance(const QDateTime &date, const QDateTime &other, CalendarComponent component,
    const Calendar &calendar = Calendar::current());

// Whether the two dates have the same value of `component`, read alone: with
// day, the 5th of January and the 5th of February are the same; with minute,
// 10:07 and 11:07 are the same. For "same day"/"same minute" use isInSame.
MIVORA_EXPORT bool hasSame(const QDateTime &date, const QDateTime &other, CalendarComponent component,
    const Calendar &calendar = Calendar::current());

// Whether the two dates fall in the same `component` together with every
// larger one: the same minute of the same hour of the same day, the same day
// of the same month and year. Weekday means the same day; nanosecond the same
// millisecond.
MIVORA_EXPORT bool isInSame(const QDateTime &date, const QDateTime &other, CalendarComponent component,
    const Calendar &calendar = Calendar::current());

} // namespace mivora::dates
