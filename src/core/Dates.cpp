/*
 * Converts dates to and from text and timestamps, and compares two dates by a calendar component.
 * The comparisons answer different questions: fullDistance counts completed units between two
 * instants, distance and hasSame look at one component on its own, and isInSame also requires the
 * larger units to agree. Their calendar fields come from the Calendar the caller passes. string()
 * and time() also print the text they return.
 */
#include "core/Dates.h"

#include "core/Console.h"
#include "core/DateError.h"
#include "core/DateFormatter.h"
#include "core/Iso8601.h"

#include <QTime>

namespace mivora::dates {

QString string(const QDateTime &date)
{
    const QString text = Iso8601::toString(date);
    console::debugPrint(text);
    return text;
}

QString time()
{
    const QString text = QTime::currentTime().toString(u"HH:mm");
    console::debugPrint(text);
    return text;
}

QDateTime fromString(const std::optional<QString> &text, const std::optional<QString> &format)
{
    if (!text || !format)
        throw DateError(DateError::Kind::valueNotFound);
    // The caller's format has priority. The patterns after it accept a full date and time with a
    // zone whatever the format was, so "2024-05-01T10:00:00+02:00" still gives 08:00 UTC.
    if (const auto date = DateFormatter(*format).date(*text))
        return *date;
    if (const auto date = DateFormatter(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).date(*text))
        return *date;
    if (const auto date = DateFormatter(QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXX")).date(*text))
        return *date;
    throw DateError(DateError::Kind::invalidFormat);
}

qint64 timestamp(const QDateTime &date)
{
    return date.toMSecsSinceEpoch();
}

qint64 currentTimeStamp()
{
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {

// Whole calendar steps from `from` to `to`, given a first estimate and a
// stepping function on wall-clock dates.
template<typename Step>
qint64 wholeSteps(const QDateTime &from, const QDateTime &to, qint64 estimate, Step step)
{
    // The estimate ignores smaller units and may overshoot, so it is moved toward zero until the
    // step no longer passes `to`. From 31 January to 1 March the estimate is 2 months, but that
    // lands on 31 March, so the answer is 1. Each try steps from `from` itself, which keeps
    // shortened month ends from adding up.
    qint64 n = estimate;
    if (n > 0) {
        while (n > 0 && step(from, n) > to)
            --n;
    } else if (n < 0) {
        while (n < 0 && step(from, n) < to)
            ++n;
    }
    return n;
}

} // namespace

std::optional<qint64> fullDistance(
    const QDateTime &date, const QDateTime &other, CalendarComponent component, const Calendar &calendar)
{
    // Positive when `other` is the later date; distance() subtracts the other way round.
    const qint64 deltaMs = other.toMSecsSinceEpoch() - date.toMSecsSinceEpoch();
    switch (component) {
    case CalendarComponent::year:
    case CalendarComponent::month: {
        const QDateTime a = calendar.local(date);
        const QDateTime b = calendar.local(other);
        const qint64 estimate
            = qint64(b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
        const qint64 months
            = wholeSteps(a, b, estimate, [](const QDateTime &d, qint64 n) { return d.addMonths(int(n)); });
        // Years come from completed months, and the division truncates toward zero: 23 months are
        // 1 year.
        return component == CalendarComponent::year ? months / 12 : months;
    }
    case CalendarComponent::day: {
        const QDateTime a = calendar.local(date);
        const QDateTime b = calendar.local(other);
        // From the 1st at 10:00 to the 3rd at 09:00 the dates lie 2 days apart, but only 1 full
        // day has passed.
        return wholeSteps(
            a, b, a.date().daysTo(b.date()), [](const QDateTime &d, qint64 n) { return d.addDays(n); });
    }
    case CalendarComponent::hour:
        // Hours and smaller units use elapsed time, so a clock change between the dates does not
        // distort them. Ninety minutes give 1 hour, or -1 in the other direction.
        return deltaMs / 3'600'000;
    case CalendarComponent::minute:
        return deltaMs / 60'000;
    case CalendarComponent::second:
        return deltaMs / 1000;
    case CalendarComponent::nanosecond:
        return deltaMs * 1'000'000;
    case CalendarComponent::weekday:
        // A weekday is a position in the week, not a length of time, so there is nothing to count.
        return std::nullopt;
    }
    return std::nullopt;
}

qint64 distance(
    const QDateTime &date, const QDateTime &other, CalendarComponent component, const Calendar &calendar)
{
    return calendar.component(component, date) - calendar.component(component, other);
}

bool hasSame(
    const QDateTime &date, const QDateTime &other, CalendarComponent component, const Calendar &calendar)
{
    return calendar.component(component, date) == calendar.component(component, other);
}

bool isInSame(
    const QDateTime &date, const QDateTime &other, CalendarComponent component, const Calendar &calendar)
{
    const QDateTime a = calendar.local(date);
    const QDateTime b = calendar.local(other);
    // Compares from the largest unit down and stops at the requested one, so the same month in
    // different years already fails here.
    if (a.date().year() != b.date().year())
        return false;
    if (component == CalendarComponent::year)
        return true;
    if (a.date().month() != b.date().month())
        return false;
    if (component == CalendarComponent::month)
        return true;
    if (a.date().day() != b.date().day())
        return false;
    // For a weekday the two dates must fall on the same calendar day; hasSame compares the weekday
    // alone.
    if (component == CalendarComponent::day || component == CalendarComponent::weekday)
        return true;
    // Within a day, a repeated wall-clock hour (end of summer time) is told
    // apart by its offset.
    if (a.offsetFromUtc() != b.offsetFromUtc() || a.time().hour() != b.time().hour())
        return false;
    if (component == CalendarComponent::hour)
        return true;
    if (a.time().minute() != b.time().minute())
        return false;
    if (component == CalendarComponent::minute)
        return true;
    if (a.time().second() != b.time().second())
        return false;
    if (component == CalendarComponent::second)
        return true;
    // Reached for nanosecond: QDateTime stores milliseconds, so this is the finest comparison
    // possible.
    return a.time().msec() == b.time().msec();
}

} // namespace mivora::dates
