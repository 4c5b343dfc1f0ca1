/*
 * Converts between dates and day numbers using 400-year eras of 146097 days and years that start
 * in March, which puts the leap day last. The assertions check known dates at compile time.
 */
#pragma once

// Proleptic Gregorian calendar arithmetic on day numbers (days since
// 1970-01-01). Internal to the library.

#include <QtGlobal>

namespace mivora::civil {

struct Date
{
    qint64 year;
    int month; // 1...12
    int day; // 1...31
};

constexpr bool isLeapYear(qint64 year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int daysInMonth(qint64 year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Day number of a civil date (month 1...12, day 1...31).
constexpr qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1
    // and yearOfEra 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 2000-03-01, era is 5 and dayOfEra 0: 5 * 146097 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}

// Civil date of a day number.
constexpr Date civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing. The last term keeps an era's final day, 146096, in
    // year 399: 145999 / 365 rather than 146000 / 365 = 400.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2000, 3, 1) == 11017);
static_assert(civilFromDays(11017).month == 3);

} // namespace mivora::civil
