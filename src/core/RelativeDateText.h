#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>

namespace mivora {

// Texts of a date relative to another, in English or Russian (the language
// the library's bundle picks for the user; any other language reads English).
// The unit is the largest whole one of the distance: seconds below a minute,
// then minutes, hours, days (below 7), weeks (below 30 days), months (30-day,
// below 365 days) and years (365-day). Pure; any thread.
class MIVORA_EXPORT RelativeDateText
{
public:
    // Named presentation, wide units: "now" under one second; "yesterday",
    // "tomorrow", "last week", "next month", ... for one day, week, month or
    // year (Russian also "позавчера" and "послезавтра" for two days);
    // otherwise "5 minutes ago", "in 2 hours" ("5 минут назад", "через 2 часа").
    static QString named(const QDateTime &date, const QDateTime &now, const QString &language = {});

    // The signed distance from `now`, updated by whoever shows it: "-5 seconds",
    // "+2 hours", "0 seconds" ("-5 секунд").
    static QString offset(const QDateTime &date, const QDateTime &now, const QString &language = {});

    // The language the texts use when none is given: "en" or "ru".
    static QString defaultLanguage();
};

} // namespace mivora
