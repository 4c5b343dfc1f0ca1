/*
 * Turns the gap between two instants into English or Russian text. Both public text functions take
 * the signed milliseconds from `now` to `date`, cut them to whole seconds and let distanceOf()
 * choose one unit and a whole count, while the direction is kept apart from the count. named()
 * tries a fixed phrase first and composes count and unit only when there is none; offset() goes
 * straight to sign, count and unit. Only the exact text "ru" selects Russian.
 */
#include "core/RelativeDateText.h"

#include "core/Bundle.h"

#include <QLocale>

#include <cstdlib>

namespace mivora {

namespace {

// The order is also the row order of the name tables in englishUnit() and russianUnit(), which are
// indexed by the enumerator's value; a new or moved unit must change all three.
enum class Unit { second, minute, hour, day, week, month, year };

struct Distance
{
    Unit unit;
    qint64 count; // whole units, never negative
};

Distance distanceOf(qint64 seconds)
{
    // The sign is lost here, so callers must read the direction from their own value.
    const qint64 s = std::llabs(seconds);
    constexpr qint64 minute = 60, hour = 3600, day = 86400;
    if (s < minute)
        return {Unit::second, s};
    if (s < hour)
        return {Unit::minute, s / minute};
    if (s < day)
        return {Unit::hour, s / hour};
    if (s < 7 * day)
        return {Unit::day, s / day};
    // The divisions cut off the remainder: 13 days give 1 week, 45 days give 1 month, and 364 days
    // still give 12 months.
    if (s < 30 * day)
        return {Unit::week, s / (7 * day)};
    if (s < 365 * day)
        return {Unit::month, s / (30 * day)};
    return {Unit::year, s / (365 * day)};
}

// Russian plural class: 0 one (1, 21, ...), 1 few (2-4, 22-24, ...), 2 many.
int russianForm(qint64 n)
{
    // The teens need the last two digits: 21 has ten 1 and hundred 21 and takes form 0, while 11
    // and 112 fall through to form 2.
    const qint64 ten = n % 10, hundred = n % 100;
    if (ten == 1 && hundred != 11)
        return 0;
    if (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14))
        return 1;
    return 2;
}

QString englishUnit(Unit unit, qint64 n)
{
    static const char *const names[] = {"second", "minute", "hour", "day", "week", "month", "year"};
    QString text = QLatin1String(names[static_cast<int>(unit)]);
    if (n != 1)
        text += QLatin1Char('s');
    return text;
}

QString russianUnit(Unit unit, qint64 n)
{
    // Accusative forms (as after "через" and before "назад"): one, few, many.
    static const char16_t *const names[][3] = {
        {u"секунду", u"секунды", u"секунд"},
        {u"минуту", u"минуты", u"минут"},
        {u"час", u"часа", u"часов"},
        {u"день", u"дня", u"дней"},
        {u"неделю", u"недели", u"недель"},
        {u"месяц", u"месяца", u"месяцев"},
        {u"год", u"года", u"лет"},
    };
    return QString::fromUtf16(names[static_cast<int>(unit)][russianForm(n)]);
}

QString unitText(const QString &language, Unit unit, qint64 n)
{
    return language == QLatin1String("ru") ? russianUnit(unit, n) : englishUnit(unit, n);
}

// The named form of one (or, in Russian, two) days, weeks, months or years.
QString namedForm(const QString &language, Distance distance, bool past)
{
    const bool russian = language == QLatin1String("ru");
    if (distance.count == 2 && distance.unit == Unit::day && russian)
        return past ? QStringLiteral("позавчера") : QStringLiteral("послезавтра");
    // An empty result tells named() to compose the text itself. Single seconds, minutes and hours
    // reach the default branch below and do the same.
    if (distance.count != 1)
        return {};
    switch (distance.unit) {
    case Unit::day:
        return russian ? (past ? QStringLiteral("вчера") : QStringLiteral("завтра"))
                       : (past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow"));
    case Unit::week:
        return russian ? (past ? QStringLiteral("на прошлой неделе") : QStringLiteral("на следующей неделе"))
                       : (past ? QStringLiteral("last week") : QStringLiteral("next week"));
    case Unit::month:
        return russian ? (past ? QStringLiteral("в прошлом месяце") : QStringLiteral("в следующем месяце"))
                       : (past ? QStringLiteral("last month") : QStringLiteral("next month"));
    case Unit::year:
        return russian ? (past ? QStringLiteral("в прошлом году") : QStringLiteral("в следующем году"))
                       : (past ? QStringLiteral("last year") : QStringLiteral("next year"));
    default:
        return {};
    }
}

QString languageOr(const QString &language)
{
    return language.isEmpty() ? RelativeDateText::defaultLanguage() : language;
}

} // namespace

QString RelativeDateText::defaultLanguage()
{
    return Bundle::framework().localization(QLocale().uiLanguages());
}

QString RelativeDateText::named(const QDateTime &date, const QDateTime &now, const QString &language)
{
    const QString lang = languageOr(language);
    const bool russian = lang == QLatin1String("ru");
    // Qt gives 0 when either date is invalid, so such a pair reads as "now". The test uses
    // milliseconds because whole seconds come later: 999 ms is "now", 1000 ms is "in 1 second".
    const qint64 milliseconds = now.msecsTo(date);
    if (std::llabs(milliseconds) < 1000)
        return russian ? QStringLiteral("сейчас") : QStringLiteral("now");
    const bool past = milliseconds < 0;
    // Division truncates towards zero in both directions: -1500 ms becomes -1 and reads "1 second
    // ago".
    const Distance distance = distanceOf(milliseconds / 1000);
    if (const QString named = namedForm(lang, distance, past); !named.isEmpty())
        return named;
    const QString amount
        = QString::number(distance.count) + QLatin1Char(' ') + unitText(lang, distance.unit, distance.count);
    if (russian)
        return past ? amount + QStringLiteral(" назад") : QStringLiteral("через ") + amount;
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString RelativeDateText::offset(const QDateTime &date, const QDateTime &now, const QString &language)
{
    const QString lang = languageOr(language);
    const qint64 seconds = now.msecsTo(date) / 1000;
    const Distance distance = distanceOf(seconds);
    // The sign comes from the truncated seconds, so -900 ms gives "0 seconds" without a minus.
    const QString sign = seconds < 0 ? QStringLiteral("-") : seconds > 0 ? QStringLiteral("+") : QString();
    return sign + QString::number(distance.count) + QLatin1Char(' ')
        + unitText(lang, distance.unit, distance.count);
}

} // namespace mivora
