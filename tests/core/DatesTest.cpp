/*
 * Checks date writing, parsing, comparison and duration texts against fixed expected values and,
 * for random instants, against Qt's own ISO 8601 support. Most tests walk a table of cases and
 * stream the case into the failure message, so a broken row can be told from the others. Inputs
 * are built as UTC instants, and the zone under test is either passed as an argument or imposed on
 * the whole process through the TZ variable. Tests that rely on the system zone must keep a
 * SystemZone object alive for as long as they call the date functions. That setting is shared by
 * the process, so such tests cannot run in parallel threads.
 */
#include "core/Dates.h"
#include "core/Calendar.h"
#include "core/DateError.h"
#include "core/DateFormatter.h"
#include "core/Durations.h"
#include "core/Iso8601.h"
#include "core/Iso8601_p.h"

#include "Printers.h"
#include "support/ConsoleCapture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace mivora;

namespace {

// Builds an instant from UTC fields, so an expected value does not shift with the zone of the
// machine. The parts run from year to millisecond, and those after the day default to zero:
// utc(2024, 5, 1) is midnight.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

const QTimeZone moscow("Europe/Moscow");
const QTimeZone newYork("America/New_York");
// The half-hour offset catches code that handles whole hours only: 12:00 UTC in July becomes 09:30
// here.
const QTimeZone stJohns("America/St_Johns"); // -03:30 / -02:30

// Runs a test body with the process time zone set to `zone`, then restores it.
class SystemZone
{
public:
    // The old value is read in the initialisers, before the body overwrites TZ; reading it later
    // would save the new zone as the old one.
    explicit SystemZone(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, and tzset makes it read TZ again. Changing
        // the variable alone could leave local time conversions on the previous zone.
        tzset();
    }
    // Restores on every exit from the scope, including the early return of a failed ASSERT. Nested
    // objects unwind in reverse order, so each one puts back the zone that was set when it was
    // created.
    ~SystemZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    // Tells an unset TZ from one set to an empty value, which m_old alone cannot do; the two mean
    // different things to the C library.
    bool m_had;
};

} // namespace

TEST(Iso8601, WritesTheFullFormInTheGivenZone)
{
    struct Case
    {
        QDateTime date;
        QTimeZone zone;
        const char *expected;
    };
    // Each row pairs an instant with a zone that changes its digits or its offset. 22:30 UTC on 1
    // May is 01:30 on 2 May in Moscow, so the date must move along with the time. Moscow appears
    // with both +03:00 and +04:00, so the offset has to be looked up for the instant and not once
    // per zone. The row at -1 ms covers instants before the epoch, where rounding towards zero
    // would give the wrong second.
    const Case cases[] = {
        {utc(2024, 5, 1, 14, 3, 7, 250), QTimeZone::utc(), "2024-05-01T14:03:07.250Z"},
        {utc(2024, 5, 1, 14, 3, 7, 250), moscow, "2024-05-01T17:03:07.250+03:00"},
        {utc(2024, 5, 1, 22, 30), moscow, "2024-05-02T01:30:00.000+03:00"},
        {utc(2012, 1, 15, 12), moscow, "2012-01-15T16:00:00.000+04:00"}, // permanent summer time
        {utc(2010, 7, 1), moscow, "2010-07-01T04:00:00.000+04:00"},
        {utc(2010, 1, 1), moscow, "2010-01-01T03:00:00.000+03:00"},
        {utc(2024, 1, 2, 3, 4, 5, 6), newYork, "2024-01-01T22:04:05.006-05:00"},
        {utc(2024, 7, 1, 12), stJohns, "2024-07-01T09:30:00.000-02:30"},
        {utc(2000, 2, 29, 23, 59, 59, 999), QTimeZone::utc(), "2000-02-29T23:59:59.999Z"},
        {QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC), QTimeZone::utc(), "1969-12-31T23:59:59.999Z"},
        {utc(1, 1, 1), QTimeZone::utc(), "0001-01-01T00:00:00.000Z"},
        {utc(10000, 1, 1), QTimeZone::utc(), "+10000-01-01T00:00:00.000Z"},
        {QDateTime(), QTimeZone::utc(), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Iso8601::toString(c.date, c.zone), QString::fromLatin1(c.expected)) << c.expected;
        // The byte writer must give the same text as the string writer for every row.
        EXPECT_EQ(Iso8601::toUtf8(c.date, c.zone), QByteArray(c.expected)) << c.expected;
    }
}

TEST(Iso8601, WritesAnOffsetWithSecondsAsUtc)
{
    // Moscow kept its local mean time (+02:30:17) until 1919.
    const QDateTime date = utc(1900, 6, 1, 12);
    // Makes sure the zone data really holds an offset with odd seconds, here 17. With a
    // whole-minute offset the text would carry that offset, and the check below would fail for a
    // reason unrelated to the writer.
    ASSERT_NE(moscow.offsetFromUtc(date) % 60, 0);
    const QString text = Iso8601::toString(date, moscow);
    EXPECT_EQ(text, QStringLiteral("1900-06-01T12:00:00.000Z"));
}

TEST(Iso8601, WritesInTheCurrentSystemZone)
{
    const QDateTime date = utc(2024, 5, 1, 14, 3, 7, 250);
    {
        SystemZone zone("Europe/Moscow");
        EXPECT_EQ(Iso8601::toString(date), QStringLiteral("2024-05-01T17:03:07.250+03:00"));
        // The same instant held as local time gives the same text, so the output depends on the
        // instant and not on how the QDateTime stores it.
        EXPECT_EQ(Iso8601::toString(date.toLocalTime()), QStringLiteral("2024-05-01T17:03:07.250+03:00"));
    }
    {
        SystemZone zone("UTC");
        EXPECT_EQ(Iso8601::toString(date), QStringLiteral("2024-05-01T14:03:07.250Z"));
    }
}

// With the zone read once, the texts are those written without it (also for
// instants Qt converts by rules of its own); the next zone is followed once
// the scope ends.
TEST(Iso8601, ReadingTheZoneOnceWritesWhatEachCallWrites)
{
    // Several instants sit at the edges of New York's clock changes. 06:59:59.999 UTC on 10 March
    // 2024 is 01:59:59.999 at -05:00, and one millisecond later it is 03:00 at -04:00. On 3
    // November 05:30 and 06:30 UTC are both 01:30 local, told apart only by their offsets.
    const QDateTime dates[]
        = {utc(1969, 7, 20, 20, 17), utc(1970, 1, 1), utc(1970, 1, 3, 1), utc(2024, 3, 10, 6, 59, 59, 999),
            utc(2024, 3, 10, 7), utc(2024, 11, 3, 5, 30), utc(2024, 11, 3, 6, 30), utc(2024, 10, 27, 0, 30),
            utc(2037, 12, 29, 12), utc(2037, 12, 31, 23, 59, 59, 500), utc(2045, 7, 1)};
    for (const char *name :
        {"America/New_York", "America/St_Johns", "Europe/Moscow", "Australia/Lord_Howe", "UTC"}) {
        SystemZone zone(name);
        // The reference texts must be complete before the LocalZoneReadOnce object below exists,
        // or both sides of the comparison would come from the same path.
        QStringList each;
        for (const QDateTime &date : dates)
            each.append(Iso8601::toString(date));
        // Declared after the SystemZone, so it is destroyed first and its scope ends before TZ
        // changes back.
        const LocalZoneReadOnce zoneReadOnce;
        for (qsizetype i = 0; i < each.size(); ++i)
            EXPECT_EQ(Iso8601::toString(dates[i]), each[i]) << name;
    }
    const QDateTime date = utc(2024, 5, 1, 14, 3, 7, 250);
    SystemZone zone("Europe/Moscow");
    {
        const LocalZoneReadOnce zoneReadOnce;
        EXPECT_EQ(Iso8601::toString(date), QStringLiteral("2024-05-01T17:03:07.250+03:00"));
    }
    // Replaces Moscow while the outer SystemZone is still alive. The inner scope above has ended,
    // so 14:03 UTC must now read 10:03 at -04:00.
    SystemZone next("America/New_York");
    EXPECT_EQ(Iso8601::toString(date), QStringLiteral("2024-05-01T10:03:07.250-04:00"));
    // A second scope has to pick up New York and not the Moscow zone that the first one read.
    const LocalZoneReadOnce zoneReadOnce;
    EXPECT_EQ(Iso8601::toString(date), QStringLiteral("2024-05-01T10:03:07.250-04:00"));
}

TEST(Iso8601, ReadsWithAndWithoutFraction)
{
    const qint64 base = utc(2024, 5, 1, 14, 3, 7).toMSecsSinceEpoch();
    struct Case
    {
        const char *text;
        // Empty means the text is rejected. A special number could not stand for that, since -1 is
        // a valid result, one millisecond before the epoch.
        std::optional<qint64> expected;
    };
    // An offset is subtracted from the written time: 17:03:07+0300 and 11:33:07-0230 both give
    // 14:03:07 UTC. Digits beyond the third are cut, so .0019 is 1 ms. The day is checked against
    // the real calendar, which accepts 29 February in 2000 but not in 1900 or 2023.
    const Case cases[] = {
        {"2024-05-01T14:03:07.250Z", base + 250}, {"2024-05-01T14:03:07Z", base}, // no fraction
        {"2024-05-01T14:03:07.2Z", base + 200}, {"2024-05-01T14:03:07.25Z", base + 250},
        {"2024-05-01T14:03:07.250999Z", base + 250}, // truncated, not rounded
        {"2024-05-01T14:03:07.999999999Z", base + 999}, // nine digits
        {"2024-05-01T17:03:07.250+03:00", base + 250}, {"2024-05-01T17:03:07+0300", base},
        {"2024-05-01T11:33:07.250-02:30", base + 250}, {"2024-05-01T11:33:07-0230", base},
        {"2024-05-01T14:03:07-00:00", base}, {"1970-01-01T00:00:00.0019Z", 1},
        {"1969-12-31T23:59:59.999Z", -1}, {"2024-02-29T00:00:00Z", utc(2024, 2, 29).toMSecsSinceEpoch()},
        {"2000-02-29T00:00:00Z", utc(2000, 2, 29).toMSecsSinceEpoch()},
        // Rejected.
        {"", std::nullopt}, {"2024-05-01T14:03:07", std::nullopt}, // no zone
        {"2024-05-01T14:03:07.250", std::nullopt},
        {"2024-05-01T14:03:07.Z", std::nullopt}, // dot without digits
        {"2024-05-01T14:03:07.1234567890Z", std::nullopt}, // ten digits
        {"2024-05-01t14:03:07Z", std::nullopt}, {"2024-05-01 14:03:07Z", std::nullopt},
        {"2024-05-01T14:03:07z", std::nullopt}, {" 2024-05-01T14:03:07Z", std::nullopt},
        {"2024-05-01T14:03:07Z ", std::nullopt}, {"2024-05-01T14:03:07+03", std::nullopt},
        {"2024-05-01T14:03:07+3:00", std::nullopt}, {"2024-05-01T14:03:07+03:0", std::nullopt},
        {"2024-05-01T14:03:07+24:00", std::nullopt}, {"2024-05-01T14:03:07+03:60", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt}, {"1900-02-29T00:00:00Z", std::nullopt},
        {"2024-04-31T00:00:00Z", std::nullopt}, {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-00-01T00:00:00Z", std::nullopt}, {"2024-05-00T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt}, {"2024-05-01T23:60:00Z", std::nullopt},
        {"2024-05-01T23:59:60Z", std::nullopt}, {"2024-5-01T14:03:07Z", std::nullopt},
        {"+2024-05-01T14:03:07Z", std::nullopt},
        {"2024-05-01T14:03:07.25０Z", std::nullopt}, // fullwidth digit
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Iso8601::toMSecs(QStringView(text)), c.expected) << c.text;
        // The same case goes through the UTF-8 overload. The fullwidth digit is one unit in UTF-16
        // but three bytes here, so each overload has to refuse it in its own encoding.
        EXPECT_EQ(Iso8601::toMSecs(std::string_view(c.text)), c.expected) << c.text;
        const auto date = Iso8601::fromString(text);
        // ASSERT leaves the test on a mismatch, which is what allows c.expected to be dereferenced
        // below whenever a date was returned.
        ASSERT_EQ(date.has_value(), c.expected.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(date->toMSecsSinceEpoch(), *c.expected) << c.text;
            // The result is in UTC even when the text carried another offset; the written offset
            // is not kept.
            EXPECT_EQ(date->timeSpec(), Qt::UTC);
        }
    }
}

TEST(Iso8601, RoundTripsAndAgreesWithQDateTime)
{
    // The fixed seed gives the same instants on each run, so a failure can be repeated.
    QRandomGenerator rng(20240501);
    const QTimeZone zones[] = {QTimeZone::utc(), moscow, newYork, stJohns};
    const qint64 lo = utc(1920, 1, 1).toMSecsSinceEpoch();
    const qint64 hi = utc(2100, 1, 1).toMSecsSinceEpoch();
    for (int i = 0; i < 4000; ++i) {
        // The span is about 5.7e12 ms, too large for a 32-bit bound but far below 2^53, so a
        // double holds it exactly. The result stays below hi.
        const qint64 ms = lo + qint64(rng.bounded(double(hi - lo)));
        // The divisor must match the number of zones; each gets 1000 of the 4000 instants.
        const QTimeZone &zone = zones[i % 4];
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const QString ours = Iso8601::toString(date, zone);
        // Runs before the skip below, so texts that fall back to UTC are also proved to read back
        // to the same millisecond.
        ASSERT_EQ(Iso8601::toMSecs(QStringView(ours)), ms) << qPrintable(ours);
        // Qt writes the same instant in the same zone the same way (but drops
        // the seconds of an old local mean time, which we write as UTC).
        if (zone.offsetFromUtc(date) % 60 != 0)
            continue;
        QString theirs = date.toTimeZone(zone).toString(Qt::ISODateWithMs);
        // A zero offset may be written by Qt as +00:00, while this library writes Z. The six
        // characters are swapped for Z before the texts are compared.
        if (theirs.endsWith(u"+00:00"))
            theirs = theirs.chopped(6) + u'Z';
        ASSERT_EQ(ours, theirs);
        ASSERT_EQ(Iso8601::fromString(theirs)->toMSecsSinceEpoch(),
            QDateTime::fromString(theirs, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }
}

TEST(Dates, StringIsTheFullFormAndPrintsIt)
{
    test::ConsoleCapture console;
    SystemZone zone("Europe/Moscow");
    // Drops whatever was captured so far, so that the next take holds the output of dates::string
    // alone.
    console.take();
    const QString text = dates::string(utc(2024, 5, 1, 14, 3, 7, 250));
    const std::string printed = console.take();
    EXPECT_EQ(text, QStringLiteral("2024-05-01T17:03:07.250+03:00"));
    // The printed form adds quotes and a line end that the returned text does not have.
    EXPECT_EQ(printed, "\"2024-05-01T17:03:07.250+03:00\"\n");
    // Written texts read back to the millisecond.
    EXPECT_EQ(
        Iso8601::fromString(text)->toMSecsSinceEpoch(), utc(2024, 5, 1, 14, 3, 7, 250).toMSecsSinceEpoch());
}

TEST(Dates, TimeIsTheCurrentClockTime)
{
    test::ConsoleCapture console;
    console.take();
    const QString text = dates::time();
    console.take();
    // The clock moves on between the call and the check, so only the shape of two digits, a colon
    // and two digits is tested.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(text).hasMatch())
        << qPrintable(text);
}

TEST(Dates, FromStringTriesThePatternThenTheFallbacks)
{
    // Needed for the patterns without a zone: 17:03:07 is read as local time, and only at +03:00
    // does it equal 14:03:07 UTC.
    SystemZone zone("Europe/Moscow");
    const qint64 base = utc(2024, 5, 1, 14, 3, 7).toMSecsSinceEpoch();
    struct Case
    {
        const char *text;
        const char *format;
        qint64 expected;
    };
    // The early rows match their own pattern. In the last ones the pattern does not fit the text,
    // so the result can only come from the ISO 8601 fallbacks, which accept Z, +03:00 and +0300.
    const Case cases[] = {
        {"2024-05-01T14:03:07.250Z", "yyyy-MM-dd'T'HH:mm:ss.SSSZ", base + 250},
        {"2024-05-01T17:03:07.250+03:00", "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", base + 250},
        {"01.05.2024 17:03:07", "dd.MM.yyyy HH:mm:ss", base}, // local time, Moscow
        {"1/5/24 5:03:07 PM", "d/M/yy h:mm:ss a", base}, {"20240501140307+0000", "yyyyMMddHHmmssZ", base},
        {"2024-05-01T14:03:07 GMT", "yyyy-MM-dd'T'HH:mm:ss ZZZZ", base},
        {"2024-05-01T14:03:07Z", "dd.MM.yyyy", base}, // second step
        {"2024-05-01T17:03:07+03:00", "dd.MM.yyyy", base},
        {"2024-05-01T17:03:07+0300", "EEE, d MMM yyyy", base}, // unsupported pattern
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            dates::fromString(QString::fromUtf8(c.text), QString::fromUtf8(c.format)).toMSecsSinceEpoch(),
            c.expected)
            << c.text << " / " << c.format;
}

TEST(Dates, FromStringThrows)
{
    // Returns the kind of the DateError, or an empty optional when nothing was thrown, so a call
    // that wrongly succeeds fails the comparison. Other exception types pass through and fail the
    // test.
    auto kindOf = [](const std::optional<QString> &text, const std::optional<QString> &format) {
        try {
            dates::fromString(text, format);
        } catch (const DateError &e) {
            return std::optional<DateError::Kind>(e.kind());
        }
        return std::optional<DateError::Kind>();
    };
    const QString valid = QStringLiteral("2024-05-01T14:03:07Z");
    EXPECT_EQ(kindOf(valid, std::nullopt), DateError::Kind::valueNotFound);
    EXPECT_EQ(kindOf(std::nullopt, QStringLiteral("yyyy")), DateError::Kind::valueNotFound);
    EXPECT_EQ(kindOf(QStringLiteral("yesterday"), QStringLiteral("yyyy")), DateError::Kind::invalidFormat);
    // The last step takes no fraction.
    EXPECT_EQ(kindOf(QStringLiteral("2024-05-01T14:03:07.250Z"), QStringLiteral("yyyy")),
        DateError::Kind::invalidFormat);
    // The shape is right but the day does not exist; it must be refused and not carried over into
    // March.
    EXPECT_EQ(kindOf(QStringLiteral("2024-02-30T14:03:07Z"), QStringLiteral("yyyy")),
        DateError::Kind::invalidFormat);
}

TEST(Dates, Timestamps)
{
    EXPECT_EQ(dates::timestamp(*Iso8601::fromString(u"1970-01-01T00:00:00.0019Z")), 1);
    EXPECT_EQ(dates::timestamp(utc(2024, 5, 1)), 1714521600000);
    // Reads the clock before and after, so the value is bounded without assuming how long the call
    // takes. The check relies on the clock not being set back in between.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = dates::currentTimeStamp();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
}

// hasSame compares the value of one component alone, while isInSame also needs the larger units to
// agree. Minute 7 of 10:07 and of 11:07 is the same value but not the same minute.
TEST(Dates, ComponentComparisons)
{
    using C = CalendarComponent;
    const Calendar inUtc(QTimeZone::utc());
    const Calendar inMoscow(moscow);
    struct Case
    {
        QDateTime a, b;
        C component;
        bool utcSame, utcInSame, moscowSame, moscowInSame;
    };
    // Nanosecond rows count within the second: 4 ms is 4,000,000 in both dates, so a different
    // second still gives the same value. 1 and 8 May 2024 are both Wednesdays, but in different
    // weeks.
    const Case cases[] = {
        // Same day number in another month and year: same alone, not the same day.
        {utc(2023, 1, 5, 12), utc(2024, 2, 5, 12), C::day, true, false, true, false},
        {utc(2024, 5, 1, 10, 7), utc(2024, 5, 1, 11, 7), C::minute, true, false, true, false},
        {utc(2024, 5, 1, 10, 7, 1), utc(2024, 5, 1, 10, 7, 59), C::minute, true, true, true, true},
        // Days in UTC, one day in Moscow (01:30 and 04:00 on 2 May).
        {utc(2024, 5, 1, 22, 30), utc(2024, 5, 2, 1), C::day, false, false, true, true},
        {utc(2024, 5, 1, 10), utc(2025, 5, 1, 10), C::month, true, false, true, false},
        {utc(2024, 5, 1), utc(2024, 5, 31), C::month, true, true, true, true},
        {utc(2024, 5, 1), utc(2024, 5, 8), C::weekday, true, false, true, false},
        {utc(2024, 5, 1, 1, 2, 3, 4), utc(2024, 5, 1, 1, 2, 3, 4), C::nanosecond, true, true, true, true},
        {utc(2024, 5, 1, 1, 2, 3, 4), utc(2024, 5, 1, 1, 2, 4, 4), C::nanosecond, true, false, true, false},
    };
    for (const Case &c : cases) {
        const auto where
            = Iso8601::toString(c.a, QTimeZone::utc()) + u' ' + Iso8601::toString(c.b, QTimeZone::utc());
        EXPECT_EQ(dates::hasSame(c.a, c.b, c.component, inUtc), c.utcSame) << qPrintable(where);
        EXPECT_EQ(dates::isInSame(c.a, c.b, c.component, inUtc), c.utcInSame) << qPrintable(where);
        EXPECT_EQ(dates::hasSame(c.a, c.b, c.component, inMoscow), c.moscowSame) << qPrintable(where);
        EXPECT_EQ(dates::isInSame(c.a, c.b, c.component, inMoscow), c.moscowInSame) << qPrintable(where);
    }
    // The current calendar follows the system zone.
    {
        SystemZone zone("Europe/Moscow");
        // No calendar is passed, so the answer depends on TZ: one day in Moscow here, and two days
        // in UTC below.
        EXPECT_TRUE(dates::isInSame(utc(2024, 5, 1, 22, 30), utc(2024, 5, 2, 1), C::day));
    }
    {
        SystemZone zone("UTC");
        EXPECT_FALSE(dates::isInSame(utc(2024, 5, 1, 22, 30), utc(2024, 5, 2, 1), C::day));
    }
    // The repeated hour at the end of summer time is two hours.
    const Calendar inNewYork(newYork);
    // Both instants show 01:30 in New York, first at -04:00 and then at -05:00. The hour number
    // matches, but they lie in separate hours.
    EXPECT_FALSE(dates::isInSame(utc(2024, 11, 3, 5, 30), utc(2024, 11, 3, 6, 30), C::hour, inNewYork));
    EXPECT_TRUE(dates::hasSame(utc(2024, 11, 3, 5, 30), utc(2024, 11, 3, 6, 30), C::hour, inNewYork));
}

TEST(Dates, Distances)
{
    using C = CalendarComponent;
    const Calendar inUtc(QTimeZone::utc());
    struct Case
    {
        QDateTime from, to;
        C component;
        // Counts whole elapsed units from the first date to the second, and is empty for weekday,
        // which has no such count.
        std::optional<qint64> full;
        qint64 alone; // from's value minus to's
    };
    // The two results run in opposite directions. From 31 January to 1 March one full month has
    // passed, while the month numbers give 1 - 3 = -2. Partial units are dropped towards zero both
    // ways: 5 January 12:00 to 5 February 11:00 is an hour short of 31 days, giving 30, and -30
    // when swapped.
    const Case cases[] = {
        {utc(2024, 1, 31), utc(2024, 2, 28), C::month, 0, -1},
        {utc(2024, 1, 31), utc(2024, 3, 1), C::month, 1, -2},
        {utc(2024, 3, 1), utc(2024, 1, 31), C::month, -1, 2},
        {utc(2023, 5, 2), utc(2024, 5, 1), C::year, 0, -1},
        {utc(2023, 5, 1), utc(2024, 5, 1), C::year, 1, -1},
        {utc(2024, 1, 5, 12), utc(2024, 2, 5, 11), C::day, 30, 0},
        {utc(2024, 2, 5, 11), utc(2024, 1, 5, 12), C::day, -30, 0},
        {utc(2024, 5, 1, 10, 59), utc(2024, 5, 1, 12, 58), C::hour, 1, -2},
        {utc(2024, 5, 1, 10, 7), utc(2024, 5, 1, 11, 7), C::minute, 60, 0},
        {utc(2024, 5, 1, 0, 0, 0), utc(2024, 5, 1, 0, 0, 1, 500), C::second, 1, -1},
        {utc(2024, 5, 1), utc(2024, 5, 1, 0, 0, 0, 2), C::nanosecond, 2'000'000, -2'000'000},
        {utc(2024, 5, 1), utc(2024, 5, 3), C::weekday, std::nullopt, -2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dates::fullDistance(c.from, c.to, c.component, inUtc), c.full)
            << qPrintable(Iso8601::toString(c.from, QTimeZone::utc()));
        EXPECT_EQ(dates::distance(c.from, c.to, c.component, inUtc), c.alone)
            << qPrintable(Iso8601::toString(c.from, QTimeZone::utc()));
    }
}

TEST(Dates, ClockAndDurationTexts)
{
    // The hours part appears from 3600 seconds on and does not wrap at a day, so 90000 seconds is
    // 25:00:00.
    const std::pair<qint64, const char *> clock[] = {
        {0, "00:00"},
        {61, "01:01"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {90000, "25:00:00"},
    };
    for (const auto &[seconds, text] : clock)
        EXPECT_EQ(DateFormatter::timeString(seconds), QString::fromLatin1(text)) << seconds;

    // The text starts at the largest unit that is not zero and then keeps every smaller one, zeros
    // included. Fractions are cut, so 45.9 gives 45s.
    const std::pair<double, const char *> compact[] = {
        {0, "0s"},
        {45.9, "45s"},
        {61, "1m 1s"},
        {3600, "1h 0m 0s"},
        {86400 + 3600 + 60 + 1, "1d 1h 1m 1s"},
        {86400 * 3, "3d 0h 0m 0s"},
    };
    for (const auto &[seconds, text] : compact)
        EXPECT_EQ(durations::timeString(seconds), QString::fromLatin1(text)) << seconds;

    // Durations are held in seconds: 1500 ms becomes 1.5, which is then 1,500,000,000 ns.
    // EXPECT_EQ allows no tolerance, so cases added here need results that a double can hold
    // exactly, such as 2.5 or 1.5.
    EXPECT_EQ(durations::nanoseconds(durations::fromMilliseconds(1500)), 1'500'000'000u);
    EXPECT_EQ(durations::fromMinutes(2), 120);
    EXPECT_EQ(durations::fromHours(1), 3600);
    EXPECT_EQ(durations::fromMicroseconds(2.5e6), 2.5);
    EXPECT_EQ(durations::fromNanoseconds(1e9), 1);
    EXPECT_EQ(durations::hours(7200), 2);
    EXPECT_EQ(durations::minutes(90), 1.5);
    EXPECT_EQ(durations::milliseconds(0.25), 250);
}
