/*
 * Converts instants between milliseconds since 1970 and ISO 8601 text. On the way out, the
 * overloads taking a QDateTime work out an offset, from the given zone or through localOffset, and
 * write lays the characters into a stack buffer without allocating. On the way in, both text types
 * go through the one parse template, which yields UTC milliseconds or nothing. The only state is a
 * per-thread count of live LocalZoneReadOnce objects, which lets localOffset choose the cheaper C
 * library call.
 */
#include "core/Iso8601.h"

#include "core/CivilDate.h"
#include "core/Iso8601_p.h"

#include <cstdlib>
#include <ctime>

namespace mivora {

namespace {

constexpr qint64 msPerDay = 86'400'000;

// Needs v from 0 to 99; a larger value would give a character that is no digit.
inline char *put2(char *p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

inline char *putYear(char *p, qint64 year)
{
    // Years 0 to 9999 take exactly four digits and no sign, the only form of year that parse reads
    // back.
    if (year >= 0 && year <= 9999) {
        const int y = int(year);
        p[0] = char('0' + y / 1000);
        p[1] = char('0' + y / 100 % 10);
        p[2] = char('0' + y / 10 % 10);
        p[3] = char('0' + y % 10);
        return p + 4;
    }
    // Expanded year: sign and at least four digits.
    *p++ = year < 0 ? '-' : '+';
    // The digits come out lowest first, are padded with zeros to four, then copied in reverse:
    // year -5 becomes "-0005" and 10000 becomes "+10000".
    quint64 magnitude = year < 0 ? quint64(-year) : quint64(year);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n < 4)
        digits[n++] = '0';
    while (n)
        *p++ = digits[--n];
    return p;
}

// LocalZoneReadOnce scopes alive on this thread.
thread_local int zoneReadOnceScopes = 0;

// Qt converts instants of 1970 to 2037 to local time and back with the C
// library alone (the others by rules of its own); these keep two days off both ends.
constexpr qint64 libraryLocalTimeFirst = 2 * msPerDay;
constexpr qint64 libraryLocalTimeLast = 2145916799'000 - 2 * msPerDay;

// Seconds east of UTC for the user's zone at that instant. The quick branch needs a live scope on
// this thread and an instant inside the range; anything else, or a failing localtime_r, goes
// through Qt.
int localOffset(qint64 msecs)
{
    if (zoneReadOnceScopes > 0 && msecs >= libraryLocalTimeFirst && msecs <= libraryLocalTimeLast) {
        // The zone read when the scope began; the conversion Qt makes, without reading it again.
        const std::time_t seconds = std::time_t(msecs / 1000);
        // localtime_r need not look at the zone again, so the zone loaded by the scope's
        // constructor stays in use here.
        std::tm local {};
        if (localtime_r(&seconds, &local))
            return int(local.tm_gmtoff);
    }
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

template<typename Ch> inline int digit(Ch c)
{
    // Characters below '0' wrap round to huge unsigned values, so one comparison refuses both
    // sides. Digits of other scripts are refused too.
    const auto v = static_cast<unsigned>(c) - unsigned('0');
    return v <= 9 ? int(v) : -1;
}

// Reads exactly two digits at p; -1 when they are not digits.
template<typename Ch> inline int read2(const Ch *p)
{
    const int a = digit(p[0]);
    const int b = digit(p[1]);
    return (a < 0 || b < 0) ? -1 : a * 10 + b;
}

template<typename Ch> std::optional<qint64> parse(const Ch *p, qsizetype n)
{
    // YYYY-MM-DDThh:mm:ss is 19 chars; the shortest zone ("Z") makes 20.
    if (n < 20)
        return std::nullopt;
    // The length check above covers all these fixed positions, so they are read before any
    // separator is checked.
    const int y1 = read2(p), y2 = read2(p + 2);
    const int month = read2(p + 5), day = read2(p + 8);
    const int hour = read2(p + 11), minute = read2(p + 14), second = read2(p + 17);
    if (y1 < 0 || y2 < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (p[4] != Ch('-') || p[7] != Ch('-') || p[10] != Ch('T') || p[13] != Ch(':') || p[16] != Ch(':'))
        return std::nullopt;
    const int year = y1 * 100 + y2;
    if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype i = 19;
    int millis = 0;
    if (p[i] == Ch('.')) {
        ++i;
        int count = 0;
        // The first three digits build the milliseconds and later ones are only counted: ".1239"
        // gives 123. The loop below scales short fractions up: ".25" gives 25, then 250.
        while (i < n && digit(p[i]) >= 0) {
            if (count < 3)
                millis = millis * 10 + digit(p[i]);
            ++count;
            ++i;
        }
        if (count == 0 || count > 9)
            return std::nullopt;
        for (int k = count; k < 3; ++k)
            millis *= 10;
    }
    // A fraction may run to the end of the text; without a zone the instant is unknown, so the
    // text is refused.
    if (i >= n)
        return std::nullopt;

    int offsetMinutes = 0;
    const Ch sign = p[i];
    if (sign == Ch('Z')) {
        ++i;
    } else if (sign == Ch('+') || sign == Ch('-')) {
        ++i;
        // Four characters are the least a zone needs after its sign, and they make the read of the
        // hours and the look at the colon stay in bounds. The second length check is for the colon
        // form: "+03:0" passes here but has one character left after the colon.
        if (n - i < 4)
            return std::nullopt;
        const int oh = read2(p + i);
        i += 2;
        if (p[i] == Ch(':'))
            ++i;
        if (n - i < 2)
            return std::nullopt;
        const int om = read2(p + i);
        i += 2;
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is 210 minutes, then -210.
        offsetMinutes = oh * 60 + om;
        if (sign == Ch('-'))
            offsetMinutes = -offsetMinutes;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone makes the whole text invalid.
    if (i != n)
        return std::nullopt;

    // The fields are local to the written zone, so its offset is subtracted to reach UTC:
    // 14:03:07.250+03:00 becomes 11:03:07.250 UTC.
    const qint64 days = civil::daysFromCivil(year, month, day);
    const qint64 secondsOfDay = hour * 3600 + minute * 60 + second;
    return days * msPerDay + secondsOfDay * 1000 + millis - qint64(offsetMinutes) * 60'000;
}

} // namespace

// Scopes may nest; only the outermost reads the zone. The result of the conversion is dropped, as
// it is made just to have the zone loaded.
LocalZoneReadOnce::LocalZoneReadOnce()
{
    // Qt's conversion reads the zone (from TZ, else the system's zone file).
    if (zoneReadOnceScopes++ == 0)
        QDateTime::fromMSecsSinceEpoch(libraryLocalTimeFirst, Qt::LocalTime).offsetFromUtc();
}

// Must run on the thread that made the object, since the count is per thread. When it reaches
// zero, localOffset goes back to Qt.
LocalZoneReadOnce::~LocalZoneReadOnce()
{
    --zoneReadOnceScopes;
}

// Adds no terminating zero, so callers must use the returned length.
int Iso8601::write(qint64 msecsSinceEpoch, int offsetSeconds, char *out)
{
    // Cleared before the local time is computed, so that the fields and the "Z" agree.
    if (offsetSeconds % 60 != 0)
        offsetSeconds = 0;
    const qint64 local = msecsSinceEpoch + qint64(offsetSeconds) * 1000;
    qint64 days = local / msPerDay;
    qint64 msOfDay = local % msPerDay;
    // Division rounds toward zero, so instants before 1970 leave a negative remainder. For -1 ms
    // in UTC, day 0 and -1 become day -1 and 86'399'999, which is written as
    // 1969-12-31T23:59:59.999Z.
    if (msOfDay < 0) {
        msOfDay += msPerDay;
        --days;
    }
    const civil::Date date = civil::civilFromDays(days);
    const int ms = int(msOfDay % 1000);
    const int secs = int(msOfDay / 1000);

    char *p = putYear(out, date.year);
    *p++ = '-';
    p = put2(p, date.month);
    *p++ = '-';
    p = put2(p, date.day);
    *p++ = 'T';
    p = put2(p, secs / 3600);
    *p++ = ':';
    p = put2(p, secs / 60 % 60);
    *p++ = ':';
    p = put2(p, secs % 60);
    *p++ = '.';
    *p++ = char('0' + ms / 100);
    *p++ = char('0' + ms / 10 % 10);
    *p++ = char('0' + ms % 10);
    if (offsetSeconds == 0) {
        *p++ = 'Z';
    } else {
        *p++ = offsetSeconds < 0 ? '-' : '+';
        // The sign is already written, so the magnitude is split: -12600 seconds is 210 minutes,
        // giving "-03:30".
        const int minutes = std::abs(offsetSeconds) / 60;
        p = put2(p, minutes / 60);
        *p++ = ':';
        p = put2(p, minutes % 60);
    }
    return int(p - out);
}

QByteArray Iso8601::toUtf8(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const qint64 ms = date.toMSecsSinceEpoch();
    char buffer[maxLength];
    return QByteArray(buffer, write(ms, localOffset(ms), buffer));
}

QByteArray Iso8601::toUtf8(const QDateTime &date, const QTimeZone &zone)
{
    if (!date.isValid())
        return {};
    const qint64 ms = date.toMSecsSinceEpoch();
    // An invalid zone falls back to the user's own zone, not to UTC.
    const int offset = zone.isValid() ? zone.offsetFromUtc(date) : localOffset(ms);
    char buffer[maxLength];
    return QByteArray(buffer, write(ms, offset, buffer));
}

QString Iso8601::toString(const QDateTime &date)
{
    return QString::fromLatin1(toUtf8(date));
}

QString Iso8601::toString(const QDateTime &date, const QTimeZone &zone)
{
    return QString::fromLatin1(toUtf8(date, zone));
}

std::optional<qint64> Iso8601::toMSecs(QStringView text)
{
    return parse(text.utf16(), text.size());
}

std::optional<qint64> Iso8601::toMSecs(std::string_view text)
{
    return parse(text.data(), qsizetype(text.size()));
}

std::optional<QDateTime> Iso8601::fromString(QStringView text)
{
    if (const auto ms = toMSecs(text))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    return std::nullopt;
}

std::optional<QDateTime> Iso8601::fromUtf8(std::string_view text)
{
    if (const auto ms = toMSecs(text))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    return std::nullopt;
}

} // namespace mivora
