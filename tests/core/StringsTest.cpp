/*
 * Checks the text helpers in strings::, the lcConsole logging category and the InlineMarkdown
 * reader. Many tests are a table of inputs and expected results walked by one loop, which streams
 * the input into the failure message so that a broken row can be found. Tests that care about
 * logging hold a ConsoleCapture for their whole scope. They first call take() to throw away what
 * earlier steps printed, then compare what the next calls print.
 */
#include "core/Capitalization.h"
#include "core/Strings.h"
#include "core/LoggingCategories.h"
#include "core/InlineMarkdown.h"

#include "Printers.h"
#include "support/ConsoleCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace mivora;

TEST(Strings, TrimmingAndContent)
{
    // The no-break space U+00A0 is trimmed like the other whitespace, while the space between a
    // and b stays.
    EXPECT_EQ(strings::trimmed(QStringLiteral(" \t\n a b \r\n\u00A0")), u"a b");
    // A predicate replaces the whitespace rule and works on the two ends only, so the hyphen
    // inside a-b is kept.
    EXPECT_EQ(strings::trimmed(QStringLiteral("--a-b--"), [](char32_t c) { return c == U'-'; }), u"a-b");
    // The emoji takes two QChars, so trimming has to step by whole code points from both ends.
    // Stepping by QChar would hand the predicate half a pair, which never equals U'😀'.
    EXPECT_EQ(strings::trimmed(QStringLiteral("😀a😀"), [](char32_t c) { return c == U'😀'; }), u"a");
    // hasContent only asks whether the text is empty, so a single space counts. hasTrimmedContent
    // gives false for text made of whitespace alone.
    EXPECT_TRUE(strings::hasContent(QStringLiteral(" ")));
    EXPECT_FALSE(strings::hasContent(QString()));
    EXPECT_FALSE(strings::hasTrimmedContent(QStringLiteral(" \n\t")));
    EXPECT_TRUE(strings::hasTrimmedContent(QStringLiteral(" x ")));
    EXPECT_TRUE(strings::none().isEmpty());
}

TEST(Strings, ReplacingAndContains)
{
    // Case-sensitive unless told otherwise: the capital X stays and only the small x becomes a
    // hyphen.
    EXPECT_EQ(
        strings::replacing(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-")), u"aXb-c");
    EXPECT_EQ(strings::replacing(
                  QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), Qt::CaseInsensitive),
        u"a-b-c");
    // An empty search text changes nothing. QString::replace would insert the hyphen around every
    // character instead.
    EXPECT_EQ(strings::replacing(QStringLiteral("abc"), QString(), QStringLiteral("-")), u"abc");
    QString text = QStringLiteral("one two one");
    // replace edits its argument in place, and both occurrences go in one call.
    strings::replace(text, QStringLiteral("one"), QStringLiteral("1"));
    EXPECT_EQ(text, u"1 two 1");

    // The last argument asks for a case-sensitive search.
    EXPECT_TRUE(strings::contains(QStringLiteral("Hello"), QStringLiteral("ell"), true));
    EXPECT_FALSE(strings::contains(QStringLiteral("Hello"), QStringLiteral("ELL"), true));
    EXPECT_TRUE(strings::contains(QStringLiteral("Hello"), QStringLiteral("ELL"), false));
    // An empty search text is found by the case-sensitive search but not by the case-insensitive
    // one. Merging the two branches would change one of these answers.
    EXPECT_TRUE(strings::contains(QStringLiteral("Hello"), QString(), true));
    EXPECT_FALSE(strings::contains(QStringLiteral("Hello"), QString(), false));
}

TEST(Strings, DateReadsWithAndWithoutFraction)
{
    // Midnight UTC of that day is 1714521600 s; 14:03:07 adds 50587 s, which makes 1714572187, and
    // the fraction adds 250 ms.
    EXPECT_EQ(strings::date(QStringLiteral("2024-05-01T14:03:07.250Z"))->toMSecsSinceEpoch(), 1714572187250);
    EXPECT_EQ(strings::date(QStringLiteral("2024-05-01T14:03:07Z"))->toMSecsSinceEpoch(), 1714572187000);
    // Text that is no date gives an empty optional, not an invalid date.
    EXPECT_FALSE(strings::date(QStringLiteral("yesterday")));
}

TEST(Console, PrintsNothingUnlessTurnedUp)
{
    // A host's stderr stays quiet by default; QT_LOGGING_RULES or a capture turns it up.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "logging rules set from outside";
    // By default the category drops info messages and lets warnings through.
    EXPECT_FALSE(lcConsole().isInfoEnabled());
    EXPECT_TRUE(lcConsole().isWarningEnabled());
    {
        // The capture turns info on only while it lives. The inner block ends it, so the check
        // after the block sees the default again.
        test::ConsoleCapture capture;
        EXPECT_TRUE(lcConsole().isInfoEnabled());
        qCInfo(lcConsole).noquote() << "setupRemoteNotifications";
        EXPECT_EQ(capture.take(), "setupRemoteNotifications\n");
    }
    EXPECT_FALSE(lcConsole().isInfoEnabled());
}

TEST(Strings, PathParts)
{
    // Lives for the whole test, because the last part compares the lines logged for texts that are
    // not URLs.
    test::ConsoleCapture console;
    struct Case
    {
        const char *text, *lastComponent, *extension;
    };
    // Query and fragment are dropped, percent escapes are decoded and a trailing slash is ignored.
    // Only the part after the last dot is an extension: archive.tar.gz gives gz. A dot that begins
    // or ends the name gives none.
    const Case cases[] = {
        {"photo.JPG", "photo.JPG", "JPG"},
        {"https://example.com/files/report.final.pdf?x=1#top", "report.final.pdf", "pdf"},
        {"https://example.com/a%20b/my%20file.txt", "my file.txt", "txt"},
        {"https://example.com/dir/", "dir", ""},
        {"https://example.com/", "/", ""},
        {"https://example.com", "", ""},
        {"file:///tmp/archive.tar.gz", "archive.tar.gz", "gz"},
        {".hidden", ".hidden", ""},
        {"name.", "name.", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(strings::lastPathComponent(text), QString::fromUtf8(c.lastComponent)) << c.text;
        EXPECT_EQ(strings::pathExtension(text), QString::fromUtf8(c.extension)) << c.text;
    }
    // Not URLs: the split rule, and the text itself is not printed.
    console.take();
    // The split rule takes what follows the last dot. With no dot that is the whole text, not an
    // empty extension.
    EXPECT_EQ(strings::pathExtension(QStringLiteral("my secret name")), u"my secret name");
    EXPECT_EQ(strings::pathExtension(QStringLiteral("my secret.name")), u"name");
    const std::string printed = console.take();
    // Two pathExtension calls, two lines. The quotation marks belong to the expected output.
    EXPECT_EQ(printed, "\"Invalid URL\"\n\"Invalid URL\"\n");
    EXPECT_EQ(strings::lastPathComponent(QStringLiteral("my secret name")), u"my secret name");
}

TEST(Strings, Matches)
{
    struct Case
    {
        const char *text, *pattern;
        bool expected;
    };
    // The length of the text is judged before the pattern: "ab" fails even against "a", while
    // "abc" passes with an empty pattern. A pattern that cannot be used gives false and does not
    // throw.
    const Case cases[] = {
        {"ab", "", false}, // shorter than three
        {"ab", "a", false},
        {"", "", false},
        {"abc", "", true},
        {"ABC", "abc", true}, // case-insensitive
        {"xxabcxx", "abc", true}, // not anchored
        {"abc", "^b", false},
        {"abc", "[a", false}, // does not compile
        {"abc", "(*LIMIT_MATCH=100000000)abc", false}, // engine options are not taken
        {"abc", "(*UTF)abc", false},
        {"test@example.com", "^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$", true},
        {"+7 (999) 123-45-67", "^\\+7 \\(\\d{3}\\) \\d{3}-\\d{2}-\\d{2}$", true},
        {"Привет", "привет", true},
        // Character classes and word boundaries are Unicode-aware.
        {"Привет", "^\\w+$", true},
        {"Иван Петров", "^[\\w\\s]+$", true},
        {"слово тут", "\\bтут\\b", true},
        {"словотут", "\\bтут\\b", false},
        {"٧٩٩", "^\\d+$", true},
        {"a\u00a0bc", "a\\sb", true}, // a no-break space
    };
    for (const Case &c : cases)
        EXPECT_EQ(strings::matches(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " ~ " << c.pattern;

    // A missing text gives false. A missing pattern acts as an empty one, so only the length
    // decides: "ab" fails and "abc" passes.
    EXPECT_FALSE(strings::matches(std::optional<QString>(), std::optional<QString>()));
    EXPECT_FALSE(strings::matches(std::optional<QString>(QStringLiteral("ab")), std::nullopt));
    EXPECT_TRUE(strings::matches(std::optional<QString>(QStringLiteral("abc")), std::nullopt));
    EXPECT_TRUE(strings::matches(std::optional<QString>(QStringLiteral("abc")), QStringLiteral("B")));
}

// Nested repeats let a backtracking engine split 40 letters in exponentially many ways. No row can
// match, so a plain search would try them all before giving up; matches has to stop early and
// answer false.
TEST(Strings, CatastrophicPatternReturnsInBoundedTime)
{
    // The closing exclamation mark makes the match fail at the very end, after the repeats have
    // taken all the letters.
    const QString subject = QString(40, u'a') + u'!';
    const QString cyrillic = QString(40, u'я') + u'!';
    const struct
    {
        QString subject, pattern;
    } cases[] = {
        {subject, QStringLiteral("^(a+)+$")},
        {subject, QStringLiteral("^(a|aa)+$")},
        {subject, QStringLiteral("(a*)*b")},
        {subject, QStringLiteral("^(([a-z])+.)+[A-Z]([a-z])+$")},
        // Unicode classes, as a name field's pattern has them.
        {cyrillic, QStringLiteral("^(\\w+)+$")},
        {cyrillic, QStringLiteral("^([\\w\\s]+\\s?)+$")},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(strings::matches(c.subject, c.pattern)) << c.pattern.toStdString();
        // Milliseconds for one call, which includes compiling the pattern if that is not done
        // already.
        EXPECT_LT(timer.elapsed(), 1000) << c.pattern.toStdString();
    }
    // A long ordinary text still matches an ordinary pattern.
    const QString longText = QString(20000, u'x') + QStringLiteral("needle");
    // Guards the other side: a bound tight enough to stop the patterns above must not reject an
    // ordinary search that passes 20000 characters before it finds its match.
    EXPECT_TRUE(strings::matches(longText, QStringLiteral("need(le|ful)$")));
}

TEST(Strings, Mask)
{
    test::ConsoleCapture console;
    struct Case
    {
        const char *text, *phrase, *expected;
    };
    // Each occurrence of the phrase is found without regard to case and gets capitalized words;
    // the text around it is untouched. An empty phrase matches nothing.
    const Case cases[] = {
        {"say HELLO world now", "hello world", "say Hello World now"},
        {"hello and Hello", "hello", "Hello and Hello"},
        {"nothing here", "absent", "nothing here"},
        {"price is $1.50 (a+b)", "$1.50 (A+B)", "price is $1.50 (A+B)"}, // metacharacters literal
        {"a\\b a\\B", "A\\b", "A\\B A\\B"},
        // Words end at any character that is no letter or digit, as in capitalized().
        {"say jean-luc here", "JEAN-LUC", "say Jean-Luc here"},
        {"звоните в службу ПОДДЕРЖКИ", "службу поддержки", "звоните в Службу Поддержки"},
        {"text", "", "text"},
    };
    console.take();
    for (const Case &c : cases)
        EXPECT_EQ(strings::mask(QString::fromUtf8(c.text), QString::fromUtf8(c.phrase)),
            QString::fromUtf8(c.expected))
            << c.text;
    // No row may log anything, neither the text nor the phrase.
    EXPECT_EQ(console.take(), "");
}

// Digits of the text fill the X places in order, and the other mask characters are copied only
// while a digit is still to come. So "7 999" ends as "+7 (999" without the closing bracket, and a
// text with no digits gives nothing, not a lone plus. The mask has 11 places, so a text of 15
// digits loses its last four.
TEST(Strings, FormatWithMask)
{
    const QString phone = QStringLiteral("+X (XXX) XXX XX XX");
    struct Case
    {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"7 999 123 45 67", "+7 (999) 123 45 67"}, {"79991234567", "+7 (999) 123 45 67"},
        {"7 999", "+7 (999"}, {"", ""}, {"abc", ""},
        {"799912345678899", "+7 (999) 123 45 67"}, // surplus dropped
        {"٧٩٩٩", "+٧ (٩٩٩"}, // any decimal digits, kept as they are
    };
    for (const Case &c : cases)
        EXPECT_EQ(strings::format(QString::fromUtf8(c.text), phone, u'X'), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(Strings, CapitalizedFollowsTheLocalesCaseRules)
{
    struct Case
    {
        const char *locale, *text, *expected;
    };
    // A digit can begin a word: in 2gis it takes the first place, so the g stays small. The double
    // space before it is kept as well.
    const Case cases[] = {
        {"en_US", "", ""},
        {"en_US", "support desk", "Support Desk"},
        {"ru_RU", "служба ПОДДЕРЖКИ", "Служба Поддержки"},
        {"C", "typing-finished  2gis", "Typing-Finished  2gis"}, // any non-letter ends a word
        // Turkish: i and ı, İ and I are distinct letters.
        {"tr_TR", "istanbul ırmak", "İstanbul Irmak"},
        {"tr_TR", "İSTANBUL KIZ", "İstanbul Kız"},
        {"en_US", "istanbul KIZ", "Istanbul Kiz"},
    };
    // The locale is passed in, so the result does not hang on the machine's own. KIZ becomes Kız
    // under Turkish rules and Kiz under English ones.
    for (const Case &c : cases)
        EXPECT_EQ(strings::capitalized(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale))),
            QString::fromUtf8(c.expected))
            << c.locale << " " << c.text;
}

TEST(Strings, OffsetsCountUserPerceivedCharacters)
{
    // Three emoji held together by joiners: eight QChars that count as one character.
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString text = family + QStringLiteral("xé🇷🇺z"); // é as e + combining accent
    // Stops the test on a mismatch, as every offset below relies on these five: family, x, é,
    // flag, z.
    ASSERT_EQ(strings::characterCount(text), 5);
    EXPECT_EQ(strings::character(text, 0), family);
    EXPECT_EQ(strings::character(text, 1), u"x");
    EXPECT_EQ(strings::character(text, 2), QStringLiteral("é"));
    EXPECT_EQ(strings::character(text, 3), u"🇷🇺");
    // Offset 5 is one past the last character. It gives an empty text, as a negative offset does.
    EXPECT_EQ(strings::character(text, 5), u"");
    EXPECT_EQ(strings::character(text, -1), u"");
    // The end offset is left out, so 1 to 3 takes characters 1 and 2. The Through forms include
    // it.
    EXPECT_EQ(strings::substring(text, 1, 3), QStringLiteral("xé"));
    EXPECT_EQ(strings::substringThrough(text, 1, 3), QStringLiteral("xé🇷🇺"));
    EXPECT_EQ(strings::prefix(text, 1), family);
    EXPECT_EQ(strings::prefixThrough(text, 1), family + u'x');
    // The number is the offset to start from, not how many characters to take; the last three
    // would include the é.
    EXPECT_EQ(strings::suffix(text, 3), u"🇷🇺z");
    // A range is a start and a length: two characters from offset 3. Read as an end, the 2 would
    // give an empty text.
    EXPECT_EQ(strings::substring(text, strings::CharacterRange {3, 2}), u"🇷🇺z");
    // Clamped, never out of bounds.
    EXPECT_EQ(strings::substring(text, 3, 99), u"🇷🇺z");
    // An end before the start gives an empty text, as does a start past the end on the next line.
    EXPECT_EQ(strings::substring(text, 3, 1), u"");
    EXPECT_EQ(strings::suffix(text, 9), u"");
    EXPECT_EQ(strings::characterCount(QString()), 0);
}

TEST(InlineMarkdown, PlainText)
{
    struct Case
    {
        const char *markdown, *plain;
    };
    // Markers that cannot pair up stay as text. An asterisk may open emphasis inside a word but an
    // underscore may not, so 2*3*4 loses its asterisks and snake_case_name keeps its underscores.
    // Code spans close only on a run of as many backticks as opened them. Links and images keep
    // their text and drop address and title.
    const Case cases[] = {
        {"**bold** and *it* and _it_ and __b__", "bold and it and it and b"},
        {"~~gone~~ ~x~", "gone x"},
        {"***both***", "both"},
        {"snake_case_name", "snake_case_name"},
        {"2*3*4", "234"},
        {"a * b * c", "a * b * c"},
        {"**unclosed", "**unclosed"},
        {"*a **b** c*", "a b c"},
        {"`code *not em*`", "code *not em*"},
        {"``a ` b``", "a ` b"},
        {"`unclosed", "`unclosed"},
        {"[site](https://example.com \"title\") after", "site after"},
        {"[a *b*](<u r l>)", "a b"},
        {"![alt text](img.png)", "alt text"},
        {"[no link] [x]", "[no link] [x]"},
        {"<https://example.com/a?b>", "https://example.com/a?b"},
        {"<user@example.com>", "user@example.com"},
        {"<b>tag</b>", "<b>tag</b>"},
        {"\\*not\\* \\\\", "*not* \\"},
        {"AT&amp;T &#65;&#x42; &bogus;", "AT&T AB &bogus;"},
        {"line one\n  line two  ", "line one\n  line two  "},
        {"~~~three~~~", "~~~three~~~"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InlineMarkdown::plainText(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.plain))
            << c.markdown;
}

TEST(InlineMarkdown, HtmlEscapesEverythingButItsOwnMarkup)
{
    // Text is escaped both in the body and inside href. An unescaped quotation mark in the address
    // would end the attribute early.
    struct Case
    {
        const char *markdown;
        const char *html;
    } cases[] = {
        {"<b>x</b> & \"y\"", "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"},
        {"**a** *b* ~~c~~ `<d>`", "<b>a</b> <i>b</i> <s>c</s> <code>&lt;d&gt;</code>"},
        {"[go](https://e.com/?a=1&b=\"2\")", "<a href=\"https://e.com/?a=1&amp;b=&quot;2&quot;\">go</a>"},
        {"two\n  lines", "two\n  lines"},
    };
    for (const Case &c : cases) {
        // The pre-wrap span is what makes line breaks and repeated spaces show, since newlines are
        // passed through and not turned into tags.
        EXPECT_EQ(InlineMarkdown::html(QString::fromUtf8(c.markdown)),
            QStringLiteral("<span style=\"white-space: pre-wrap\">") + QString::fromUtf8(c.html)
                + QStringLiteral("</span>"))
            << c.markdown;
    }
}

TEST(InlineMarkdown, Runs)
{
    using R = InlineMarkdown::Run;
    // A new run starts wherever the style or the link changes. The c lies inside both markers, so
    // its flags are combined. The space and the d are both plain but stay apart, because only d
    // has a link.
    const auto runs = InlineMarkdown::parse(u"a **b *c*** [d](http://x)");
    const QList<R> expected = {
        {QStringLiteral("a "), InlineMarkdown::plain, {}},
        {QStringLiteral("b "), InlineMarkdown::strong, {}},
        {QStringLiteral("c"), InlineMarkdown::strong | InlineMarkdown::emphasis, {}},
        {QStringLiteral(" "), InlineMarkdown::plain, {}},
        {QStringLiteral("d"), InlineMarkdown::plain, QStringLiteral("http://x")},
    };
    EXPECT_EQ(runs, expected);
}
