/*
 * Reads dates by a letter pattern and formats times and days for display. date() walks the pattern
 * from left to right while a Reader tracks the position in the text and readField fills a Fields.
 * The result is built only once the whole text has been consumed, because the hour depends on an
 * AM/PM marker that may come late. A mismatch at any point ends the parse with nothing. The static
 * formatters do not use the pattern.
 */
#include "core/DateFormatter.h"

#include "core/Bundle.h"
#include "core/LocaleString.h"

#include <QLocale>
#include <QTimeZone>

namespace mivora {

namespace {

// The defaults stand in for fields the pattern lacks: "HH:mm" on "09:30" gives 09:30 on 1 January
// 1970. The optionals keep a missing marker or zone distinct from AM or a zero offset.
struct Fields
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    std::optional<bool> pm;
    bool twelveHour = false;
    std::optional<int> offsetSeconds;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A time format without its seconds field and the separator before it.
QString timeFormatWithoutSeconds(QStringView pattern)
{
    // Each run of 's' outside quotes goes, with the separator just before it.
    QString kept;
    kept.reserve(pattern.size());
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A doubled quote flips the flag twice and so leaves the state as it was.
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u's') {
            kept.append(c);
            continue;
        }
        while (i + 1 < pattern.size() && pattern[i + 1] == u's')
            ++i;
        // Drops the separator left dangling by the removed seconds: "h:mm:ss AP" becomes "h:mm
        // AP". A letter, a space or a closing quote stays, since chopping the quote would leave
        // the literal open.
        if (!kept.isEmpty() && !isAsciiLetter(kept.back()) && kept.back() != u'\'' && !kept.back().isSpace())
            kept.chop(1);
    }
    return kept;
}

class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    { }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    bool literal(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    bool word(QStringView w)
    {
        if (m_text.mid(m_pos).startsWith(w, Qt::CaseInsensitive)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    // Between minDigits and maxDigits ASCII digits.
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        // Stopping at maxDigits lets fields stand side by side: "yyyyMMdd" splits "20240315" into
        // 2024, 03 and 15. Digits consumed before a failure are not given back, so a caller must
        // abandon the parse, as readField and date() do.
        while (count < maxDigits && !atEnd() && peek() >= u'0' && peek() <= u'9') {
            value = value * 10 + (peek().unicode() - u'0');
            ++m_pos;
            ++count;
        }
        if (count < minDigits)
            return std::nullopt;
        return value;
    }

    // "Z", "GMT"/"UTC" with an optional offset, or "+hh", "+hhmm", "+hh:mm".
    std::optional<int> zone()
    {
        if (literal(u'Z'))
            return 0;
        const bool named = word(u"GMT") || word(u"UTC");
        const QChar sign = peek();
        // A name alone means offset zero; with neither a name nor a sign there is no zone to read.
        if (sign != u'+' && sign != u'-')
            return named ? std::optional<int>(0) : std::nullopt;
        ++m_pos;
        const auto hours = number(2, 2);
        if (!hours || *hours > 23)
            return std::nullopt;
        int minutes = 0;
        const bool colon = literal(u':');
        // A colon commits to minutes, so "+05" is accepted but "+05:" is not.
        if (colon || (!atEnd() && peek().isDigit())) {
            const auto m = number(2, 2);
            if (!m || *m > 59)
                return std::nullopt;
            minutes = *m;
        }
        // The result is in seconds east of UTC: "+05:30" gives (5 * 60 + 30) * 60 = 19800.
        const int offset = (*hours * 60 + minutes) * 60;
        return sign == u'-' ? -offset : offset;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Reads one field of `count` letters `letter`; false when the text does not
// match or the letter is not understood.
bool readField(Reader &in, QChar letter, int count, Fields &f)
{
    const int minDigits = count == 1 ? 1 : count;
    const int maxDigits = count == 1 ? 2 : count;
    // Writes the target only when the number is in range. The day check goes no further than 1 to
    // 31; date() checks it against the month.
    auto set = [&](int &target, int lo, int hi) {
        const auto v = in.number(minDigits, maxDigits);
        if (!v || *v < lo || *v > hi)
            return false;
        target = *v;
        return true;
    };
    switch (letter.unicode()) {
    case u'y': {
        // A single y takes one to four digits, unlike other single letters, which stop at two.
        const auto v
            = count == 2 ? in.number(2, 2) : in.number(count == 1 ? 1 : count, count == 1 ? 4 : count);
        if (!v)
            return false;
        f.year = count == 2 ? 2000 + *v : *v;
        return true;
    }
    case u'M':
        return count <= 2 && set(f.month, 1, 12);
    case u'd':
        return count <= 2 && set(f.day, 1, 31);
    case u'H':
        return count <= 2 && set(f.hour, 0, 23);
    case u'h':
        // Only noted here; date() converts the hour after the walk, when the marker is known.
        f.twelveHour = true;
        return count <= 2 && set(f.hour, 1, 12);
    case u'm':
        return count <= 2 && set(f.minute, 0, 59);
    case u's':
        return count <= 2 && set(f.second, 0, 59);
    case u'S': {
        const auto v = in.number(count, count);
        if (!v)
            return false;
        // Scales the fraction to milliseconds: "5" read by S gives 500, and "123456" read by
        // SSSSSS gives 123. Extra digits are cut off, not rounded.
        int ms = *v;
        for (int k = count; k > 3; --k)
            ms /= 10;
        for (int k = count; k < 3; ++k)
            ms *= 10;
        f.msec = ms;
        return true;
    }
    case u'a':
        if (in.word(u"AM"))
            f.pm = false;
        else if (in.word(u"PM"))
            f.pm = true;
        else
            return false;
        return true;
    case u'Z':
    case u'X':
    case u'x': {
        const auto offset = in.zone();
        if (!offset)
            return false;
        f.offsetSeconds = *offset;
        return true;
    }
    // Lets ISO-style patterns write the T without quotes, as the fallback in dates::fromString
    // does.
    case u'T':
        for (int k = 0; k < count; ++k) {
            if (!in.literal(u'T'))
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

DateFormatter::DateFormatter(QString pattern)
    : m_pattern(std::move(pattern))
{ }

std::optional<QDateTime> DateFormatter::date(QStringView text) const
{
    Reader in(text);
    Fields f;
    const QString &p = m_pattern;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == u'\'') {
            if (i + 1 < p.size() && p[i + 1] == u'\'') {
                if (!in.literal(u'\''))
                    return std::nullopt;
                i += 2;
                continue;
            }
            // Quoted literal up to the closing quote ('' inside is one quote).
            ++i;
            while (i < p.size()) {
                if (p[i] == u'\'') {
                    if (i + 1 < p.size() && p[i + 1] == u'\'') {
                        if (!in.literal(u'\''))
                            return std::nullopt;
                        i += 2;
                        continue;
                    }
                    break;
                }
                if (!in.literal(p[i]))
                    return std::nullopt;
                ++i;
            }
            // Steps over the closing quote. If the pattern ends inside a quote, the index passes
            // the end and the outer loop stops.
            ++i;
            continue;
        }
        if (isAsciiLetter(c)) {
            int count = 1;
            // The length of the run is the field width, so "MM" is one field of two digits and not
            // two fields.
            while (i + count < p.size() && p[i + count] == c)
                ++count;
            if (!readField(in, c, count, f))
                return std::nullopt;
            i += count;
            continue;
        }
        if (!in.literal(c))
            return std::nullopt;
        ++i;
    }
    // Text left over after the pattern is a mismatch, not something to ignore.
    if (!in.atEnd())
        return std::nullopt;

    // The remainder maps 12 to 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12 and
    // 3 PM gives 15. Without a marker the hour counts as morning.
    if (f.twelveHour)
        f.hour = f.hour % 12 + (f.pm.value_or(false) ? 12 : 0);
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second, f.msec);
    // Rejects days that passed the field range but do not exist, such as 30 February.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Normalised to UTC, so 12:00 at +02:00 comes back as 10:00 UTC.
    if (f.offsetSeconds)
        return QDateTime(date, time, Qt::OffsetFromUTC, *f.offsetSeconds).toUTC();
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString DateFormatter::timeString(qint64 seconds)
{
    // Minutes wrap at 60 while hours do not: 3661 seconds split into 1 hour, 1 minute and 1
    // second, giving "01:01:01".
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 secs = seconds % 60;
    const qint64 hours = seconds / 3600;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(minutes) + u':' + two(secs);
    return two(hours) + u':' + two(minutes) + u':' + two(secs);
}

QString DateFormatter::time(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime().time(), timeFormatWithoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

QString DateFormatter::relativeDate(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    // Counts calendar days, not spans of 24 hours: shortly after midnight, a time a few minutes
    // back is already yesterday.
    const qint64 fromToday = QDate::currentDate().daysTo(day);
    if (fromToday == 0)
        return Bundle::framework().localizedString(QStringLiteral("mivora_chat_today"));
    if (fromToday == -1)
        return localized(LocaleString::yesterday);
    if (fromToday == 1)
        return Bundle::framework().localizedString(QStringLiteral("mivora_chat_tomorrow"));
    return QLocale().toString(day, QLocale::LongFormat);
}

} // namespace mivora
