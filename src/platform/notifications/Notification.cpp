/*
 * Does the date arithmetic behind calendar triggers and checks requests before a centre accepts
 * them. nextDate() turns each time part into a list of candidate values and tries them day by day
 * in ascending order, so the first match is the earliest.
 */
#include "platform/notifications/Notification.h"

namespace mivora {
namespace {

// A fixed part gives one value and an absent one the whole range. A part out of range, such as
// hour 25, gives an empty list, so nextDate() finds nothing.
QList<int> candidates(const std::optional<int> &part, int first, int last)
{
    QList<int> values;
    if (part) {
        if (*part >= first && *part <= last)
            values.append(*part);
        return values;
    }
    for (int value = first; value <= last; ++value)
        values.append(value);
    return values;
}

} // namespace

DateComponents DateComponents::of(const QDateTime &date, const QTimeZone &timeZone)
{
    const QDateTime local = date.toTimeZone(timeZone);
    DateComponents components;
    components.year = local.date().year();
    components.month = local.date().month();
    components.day = local.date().day();
    components.hour = local.time().hour();
    components.minute = local.time().minute();
    components.second = local.time().second();
    components.timeZone = timeZone;
    return components;
}

std::optional<QDateTime> DateComponents::date() const
{
    if (!year || !month || !day)
        return std::nullopt;
    const QDate day_(*year, *month, *day);
    // Missing time parts count as 0 here, whereas in nextDate() they match any value.
    const QTime time(hour.value_or(0), minute.value_or(0), second.value_or(0));
    if (!day_.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result(day_, time, timeZone.value_or(QTimeZone::systemTimeZone()));
    return result.isValid() ? std::optional<QDateTime>(result) : std::nullopt;
}

std::optional<QDateTime> DateComponents::nextDate(const QDateTime &after) const
{
    const QTimeZone zone = timeZone.value_or(QTimeZone::systemTimeZone());
    const QList<int> hours = candidates(hour, 0, 23);
    const QList<int> minutes = candidates(minute, 0, 59);
    const QList<int> seconds = candidates(second, 0, 59);
    const QDate first = after.toTimeZone(zone).date();
    // Eight years is enough to reach a 29 February even across a century year without one, as from
    // 2096 to 2104.
    for (QDate day = first; day.isValid() && day <= first.addYears(8); day = day.addDays(1)) {
        if ((year && day.year() != *year) || (month && day.month() != *month)
            || (this->day && day.day() != *this->day))
            continue;
        for (int h : hours)
            for (int m : minutes)
                for (int s : seconds) {
                    const QDateTime candidate(day, QTime(h, m, s), zone);
                    // Strictly later: for 09:00:00 daily, asking at 10:30 or at exactly 09:00:00
                    // gives the next day.
                    if (candidate.isValid() && candidate > after)
                        return candidate;
                }
    }
    return std::nullopt;
}

// m_what is built from m_message because the parameter has been moved from by then, and it is kept
// so that the pointer what() returns lives as long as the error.
NotificationError::NotificationError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

void validateNotificationRequest(const NotificationRequest &request)
{
    if (request.identifier.isEmpty())
        throw NotificationError(QStringLiteral("A notification request needs an identifier"));
    if (!request.trigger)
        return;
    if (const auto *interval = std::get_if<TimeIntervalTrigger>(&*request.trigger)) {
        // Written as a negation so that NaN is refused too.
        if (!(interval->timeInterval > 0))
            throw NotificationError(QStringLiteral("time interval must be greater than 0"));
        if (interval->repeats && interval->timeInterval < 60)
            throw NotificationError(QStringLiteral("time interval must be at least 60 if repeating"));
    }
}

} // namespace mivora
