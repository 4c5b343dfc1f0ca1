#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace mivora {

// The calendar fields a date helper can read or count.
enum class CalendarComponent { year, month, day, hour, minute, second, nanosecond, weekday };

// The Gregorian calendar in one time zone. `current()` is the user's local
// time and follows a change of the system zone; any thread.
class MIVORA_EXPORT Calendar
{
public:
    // The user's calendar: Gregorian, the system's current time zone.
    static Calendar current();
    explicit Calendar(const QTimeZone &zone);

    // `date` as wall-clock time of this calendar's zone.
    QDateTime local(const QDateTime &date) const;
    // The value of one component of `date`, read alone: day is the day of the
    // month, weekday runs 1 (Sunday) to 7 (Saturday), nanosecond is the
    // fraction of the second (millisecond precision).
    qint64 component(CalendarComponent component, const QDateTime &date) const;

private:
    Calendar() = default;
    std::optional<QTimeZone> m_zone;
};

} // namespace mivora
