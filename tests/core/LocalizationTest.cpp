/*
 * Checks how the library finds its texts: string keys turn into text and back, the English and
 * Russian tables cover the keys, a preference list picks a language, and dates and times read as
 * the user's locale wants. Tables come from Bundle::framework(), which serves them from Qt
 * resources, so those must be linked into the test program. Tests that depend on the user's
 * language set Qt's default locale first and then call the lookup or the formatter, which have to
 * follow the locale in force at that moment.
 */
#include "core/Bundle.h"
#include "core/DateFormatter.h"
#include "core/LocaleString.h"
#include "ui/StandardButtonType.h"

#include "Printers.h"

#include <QFile>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Sets the user's locale for one test.
class UserLocale
{
public:
    // The default locale is one value for the whole process, so the object has to end with its
    // test or block.
    explicit UserLocale(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    // Goes back to the system locale, not to the one set before; an outer UserLocale does not get
    // its language back when an inner one ends.
    ~UserLocale() { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST(LocaleString, KeysAreFixedAndRoundTrip)
{
    QSet<QString> seen;
    // Casting the index reaches the keys only if the enumerators are numbered from 0 without gaps.
    for (int i = 0; i < localeStringCount; ++i) {
        const auto key = LocaleString(i);
        const QString text = toString(key);
        EXPECT_FALSE(text.isEmpty());
        // Two keys with the same text could not both survive the way back through
        // localeStringFromString.
        EXPECT_FALSE(seen.contains(text)) << text.toStdString();
        seen.insert(text);
        EXPECT_EQ(localeStringFromString(text), key) << text.toStdString();
    }
    // The round trip above would still pass if a key's text were changed, so some texts are pinned
    // literally. They cannot be derived from the enumerator: block gives "block_user", without the
    // prefix the others here carry.
    EXPECT_EQ(toString(LocaleString::chatConnected), u"mivora_chat_connected");
    EXPECT_EQ(toString(LocaleString::chatTypeHint), u"mivora_chat_type_hint");
    EXPECT_EQ(toString(LocaleString::appName), u"mivora_chat_app_name");
    EXPECT_EQ(toString(LocaleString::block), u"block_user");
    EXPECT_EQ(toString(LocaleString::delete_), u"mivora_chat_delete");
    EXPECT_EQ(toString(LocaleString::messageAccepted), u"mivora_chat_message_accepted");
    EXPECT_EQ(localeStringFromString(u"read"), LocaleString::read);
    // Matching is case-sensitive, and a text that is no key gives nullopt instead of a default
    // key.
    EXPECT_EQ(localeStringFromString(u"Read"), std::nullopt);
    EXPECT_EQ(localeStringFromString(u""), std::nullopt);
    EXPECT_EQ(qHash(LocaleString::read), qHash(QStringLiteral("read")));
}

TEST(Bundle, TablesHoldEveryKeyInEveryLanguage)
{
    const Bundle bundle = Bundle::framework();
    EXPECT_EQ(bundle.localizations(), (QStringList {QStringLiteral("en"), QStringLiteral("ru")}));
    for (const QString &language : bundle.localizations()) {
        const StringsTable table = bundle.table(language);
        for (int i = 0; i < localeStringCount; ++i) {
            const QString key = toString(LocaleString(i));
            // A fallback that no table holds tells a missing entry from one whose text equals its
            // key. The hex escape ends at the "m"; a word starting with a letter from a to f would
            // be read as part of it.
            const QString sentinel = QStringLiteral("\x01missing");
            EXPECT_NE(table.text(key, sentinel), sentinel)
                << language.toStdString() << " " << key.toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(bundle.path(QStringLiteral("strings/ru.json"))));
    // The same resource in its two forms: QFile takes the path, while code that loads by URL needs
    // the qrc scheme.
    EXPECT_EQ(
        bundle.url(QStringLiteral("strings/ru.json")).toString(), u"qrc:/mivora.chat.sdk/strings/ru.json");
}

TEST(Bundle, EveryKeyTheLibraryLooksUpHasATextInEveryLanguage)
{
    // The standard buttons' titles, the empty state's "Retry", the attach menu's
    // labels and every LocaleString key.
    QStringList keys {QStringLiteral("Retry"), QStringLiteral("attach_photo_library"),
        QStringLiteral("attach_camera"), QStringLiteral("attach_file")};
    for (const StandardButtonType type : standardButton::allCases())
        keys.append(standardButton::titleKey(type));
    for (int i = 0; i < localeStringCount; ++i)
        keys.append(toString(LocaleString(i)));
    const Bundle bundle = Bundle::framework();
    for (const QString &language : bundle.localizations()) {
        const StringsTable table = bundle.table(language);
        for (const QString &key : std::as_const(keys)) {
            const QString text = table.text(key, QString());
            EXPECT_FALSE(text.isEmpty()) << language.toStdString() << " " << key.toStdString();
            // A key that is a word of English ("Retry", "read") may be its own English text.
            if (language != u"en" || key.contains(u'.') || key.contains(u'_')) {
                // A lookup without a fallback hands back the key for a missing entry, so a text
                // equal to its key would put a raw name such as "attach_camera" on the screen.
                EXPECT_NE(text, key) << language.toStdString() << " " << key.toStdString();
            }
        }
    }
}

TEST(Bundle, ChoosesTheLanguageByPreference)
{
    const Bundle bundle = Bundle::framework();
    // The order of the list decides, and a region without its own table matches by language: for
    // "de-DE", "ru-RU" the first has no table, so the second gives "ru". Both "-" and "_" separate
    // the region. When nothing matches, or the list is empty, the result is "en".
    const std::pair<QStringList, const char *> cases[] = {
        {{QStringLiteral("ru-RU"), QStringLiteral("ru"), QStringLiteral("en-US")}, "ru"},
        {{QStringLiteral("de-DE"), QStringLiteral("ru-RU")}, "ru"},
        {{QStringLiteral("ru_UA")}, "ru"},
        {{QStringLiteral("en-GB"), QStringLiteral("ru")}, "en"},
        {{QStringLiteral("de-DE"), QStringLiteral("fr")}, "en"},
        {{}, "en"},
    };
    for (const auto &[preferred, expected] : cases)
        EXPECT_EQ(bundle.localization(preferred), QString::fromLatin1(expected))
            << preferred.join(u',').toStdString();
}

TEST(Bundle, LooksUpInTheUserLanguageWithFallbacks)
{
    {
        UserLocale locale("ru_RU");
        EXPECT_EQ(localized(LocaleString::typing), u"печатает…");
        EXPECT_EQ(localized(LocaleString::yesterday), u"Вчера");
    }
    {
        // There is no German table, so the English text is used.
        UserLocale locale("de_DE");
        EXPECT_EQ(localized(LocaleString::typing), u"typing…");
    }
    {
        UserLocale locale("en_US");
        EXPECT_EQ(localized(LocaleString::chatConnected), u"Connected");
        // Keys outside the tables: the caller's fallback, else the key itself.
        const Bundle bundle = Bundle::framework();
        EXPECT_EQ(bundle.localizedString(QStringLiteral("Button.Unknown")), u"Button.Unknown");
        EXPECT_EQ(bundle.localizedString(QStringLiteral("Button.Unknown"), QStringLiteral("Fallback")),
            u"Fallback");
        // The fallback counts only for a missing key; this one is in the table, so its own text
        // wins.
        EXPECT_EQ(bundle.localizedString(QStringLiteral("mivora_chat_typing"), QStringLiteral("Fallback")),
            u"typing…");
    }
}

TEST(Bundle, EmptyTableShowsKeysOrFallbacks)
{
    const StringsTable empty;
    EXPECT_EQ(empty.text(toString(LocaleString::typing)), u"mivora_chat_typing");
    EXPECT_EQ(empty.text(toString(LocaleString::typing), QStringLiteral("…")), u"…");
    // Not a JSON object, or entries that are not texts: nothing is taken.
    EXPECT_TRUE(StringsTable::fromJson("[\"a\"]").isEmpty());
    EXPECT_TRUE(StringsTable::fromJson("{\"a\": 1}").isEmpty());
    EXPECT_EQ(StringsTable::fromJson("{\"a\": \"b\"}").text(QStringLiteral("a")), u"b");
}

TEST(DateFormatter, RelativeDates)
{
    UserLocale locale("en_US");
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(DateFormatter::relativeDate(now), u"Today");
    // addDays keeps the clock time and moves the calendar date, so the hour at which the test runs
    // does not matter.
    EXPECT_EQ(DateFormatter::relativeDate(now.addDays(-1)), u"Yesterday");
    EXPECT_EQ(DateFormatter::relativeDate(now.addDays(1)), u"Tomorrow");
    // A day further away has no word of its own and is written out in full with its weekday.
    const QDateTime day(QDate(2024, 5, 1), QTime(12, 0));
    EXPECT_EQ(DateFormatter::relativeDate(day), u"Wednesday, May 1, 2024");
    // Set while the English locale is still alive: the later call replaces the default, and the
    // same instant now reads in Russian.
    UserLocale russian("ru_RU");
    EXPECT_EQ(DateFormatter::relativeDate(now), u"Сегодня");
}

// A message's time: hours and minutes in the user's short time format, never
// seconds (the C locale's short format has them).
TEST(DateFormatter, TimeOfDayWithoutSeconds)
{
    // The hour is past noon to tell 12-hour from 24-hour formats, and the 45 seconds are there to
    // be dropped.
    const QDateTime afternoon(QDate(2024, 5, 1), QTime(14, 3, 45));
    const struct
    {
        const char *locale;
        const char16_t *time;
    } cases[] = {
        {"C", u"14:03"},
        {"en_US", u"2:03 PM"},
        {"ru_RU", u"14:03"},
        {"de_DE", u"14:03"},
    };
    for (const auto &c : cases) {
        UserLocale locale(c.locale);
        EXPECT_EQ(DateFormatter::time(afternoon), QStringView(c.time)) << c.locale;
    }
    UserLocale c("C");
    // Seconds are cut off, not rounded: 0:00:59 stays "00:00" and does not become "00:01".
    EXPECT_EQ(DateFormatter::time(QDateTime(QDate(2024, 5, 1), QTime(0, 0, 59))), u"00:00");
}
