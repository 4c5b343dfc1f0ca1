#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace mivora {

// Reads dates by a fixed numeric pattern in the Unicode date-pattern syntax,
// always with the C locale and the Gregorian calendar (wire texts do not change
// with the user's language). Fields understood: y (yy: 2000-2099), M/MM, d/dd,
// H/HH, h/hh with a (AM/PM), m/mm, s/ss, S... (fraction, that many digits), and
// the zone fields Z, X and x in any width ("Z", "+hh", "+hhmm", "+hh:mm", also
// after "GMT"/"UTC"). A single letter is one digit or two; a repeated letter
// is that many digits. Text in single quotes, the letter T and every non-letter
// are literal. A pattern with any other letter (month names, weekdays, eras)
// reads nothing. A text without a zone is read in the user's local time.
//
// Also the static formatters of the user interface. Any thread.
class MIVORA_EXPORT DateFormatter
{
public:
    explicit DateFormatter(QString pattern);

    const QString &pattern() const { return m_pattern; }

    // The instant the whole of `text` names; nothing when it does not match.
    std::optional<QDateTime> date(QStringView text) const;

    // The clock text of a whole number of seconds: "mm:ss" below one hour,
    // "hh:mm:ss" from one hour on (hours not wrapped: 90000 gives "25:00:00").
    static QString timeString(qint64 seconds);

    // The time of day of `date` in the user's locale (QLocale()): its short
    // time format, hours and minutes only (a format with seconds, such as the
    // C locale's, loses them), no date.
    static QString time(const QDateTime &date);

    // The day of `date` in the user's locale, long style, or "Today",
    // "Yesterday" or "Tomorrow" in the user's language. Local time.
    static QString relativeDate(const QDateTime &date);

private:
    QString m_pattern;
};

} // namespace mivora
