/*
 * Reads single calendar fields from a date after converting it to wall-clock time. Without a
 * stored zone, local() uses the system zone at each call, so nothing goes stale.
 */
#include "core/Calendar.h"

namespace mivora {

Calendar Calendar::current()
{
    return Calendar();
}

Calendar::Calendar(const QTimeZone &zone)
    : m_zone(zone)
{ }

QDateTime Calendar::local(const QDateTime &date) const
{
    return m_zone ? date.toTimeZone(*m_zone) : date.toLocalTime();
}

qint64 Calendar::component(CalendarComponent component, const QDateTime &date) const
{
    const QDateTime wall = local(date);
    switch (component) {
    case CalendarComponent::year:
        return wall.date().year();
    case CalendarComponent::month:
        return wall.date().month();
    case CalendarComponent::day:
        return wall.date().day();
    case CalendarComponent::hour:
        return wall.time().hour();
    case CalendarComponent::minute:
        return wall.time().minute();
    case CalendarComponent::second:
        return wall.time().second();
    case CalendarComponent::nanosecond:
        // QTime stops at milliseconds: 250 ms gives 250,000,000.
        return qint64(wall.time().msec()) * 1'000'000;
    case CalendarComponent::weekday:
        // Qt counts Monday 1 to Sunday 7; the remainder turns Sunday into 0 + 1 = 1 and Saturday
        // into 6 + 1 = 7.
        return wall.date().dayOfWeek() % 7 + 1;
    }
    return 0;
}

} // namespace mivora
