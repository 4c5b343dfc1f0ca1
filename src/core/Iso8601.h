#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>
#include <string_view>

namespace mivora {

// The one ISO 8601 form in which the library writes and reads instants.
//
// Writing: "2024-05-01T14:03:07.250+03:00": Gregorian calendar, ASCII digits,
// always three fraction digits, the zone's offset at that instant ("Z" when it is
// zero). An offset that is not a whole number of minutes (old local mean times)
// is written as UTC with "Z", so the text always names the exact instant.
//
// Reading: "YYYY-MM-DDThh:mm:ss", then an optional "." with 1 to 9 fraction
// digits (digits past the millisecond are dropped, not rounded), then "Z",
// "+hh:mm" or "+hhmm" ("-" alike). Nothing else is accepted: no leading or
// trailing space, no lower-case "t"/"z", no leap second, no hour 24.
//
// Pure functions; any thread.
class MIVORA_EXPORT Iso8601
{
public:
    // Room for the longest text written (a year past 9999 is written expanded,
    // with its sign: "+10000-01-01T00:00:00.000Z").
    static constexpr int maxLength = 48;

    // `date` in the user's current time zone (re-read on every call, so a zone
    // change is followed). Empty for an invalid date.
    static QString toString(const QDateTime &date);
    // `date` with the offset of `zone` at that instant.
    static QString toString(const QDateTime &date, const QTimeZone &zone);
    // The same texts as UTF-8.
    static QByteArray toUtf8(const QDateTime &date);
    static QByteArray toUtf8(const QDateTime &date, const QTimeZone &zone);

    // Writes milliseconds since 1970 with an offset east of UTC (seconds) into
    // `out` (at least maxLength chars); returns the number of chars written.
    static int write(qint64 msecsSinceEpoch, int offsetSeconds, char *out);

    // The instant of `text` as a UTC QDateTime; nothing when it does not parse.
    static std::optional<QDateTime> fromString(QStringView text);
    static std::optional<QDateTime> fromUtf8(std::string_view text);

    // The same as milliseconds since 1970.
    static std::optional<qint64> toMSecs(QStringView text);
    static std::optional<qint64> toMSecs(std::string_view text);
};

} // namespace mivora
