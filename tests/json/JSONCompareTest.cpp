/*
 * Checks equality, order, hashing and merging of JSON values. Numbers and texts have an order; for
 * the other kinds tried here <= and >= hold just when the values are equal, and values of unlike
 * kinds are simply unequal. Equal values must hash alike, because JSON is used as a key in QSet.
 * Merging joins dictionaries key by key, appends arrays and otherwise takes the other value, but
 * refuses to change the kind of the top-level value.
 */
#include "JSONTestSupport.h"
#include "json/JSON.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

using namespace mivora;

TEST(JSONCompare, comparison)
{
    struct Case
    {
        const char *name;
        JSON a;
        JSON b;
        // Each result is listed because one doesn't follow from another: for 1 and true all five
        // are false, so >= is not the opposite of <.
        bool eq, lt, le, ge, gt;
    };
    // A date has no JSON kind, and such a value isn't equal even to itself, much like NaN.
    const JSON date(QVariant(QDateTime::fromSecsSinceEpoch(0)));
    // In the last row 2^64 - 1 and -1 share the same 64 bits, so the comparison has to take
    // signedness into account to find the first one greater.
    const Case cases[] = {
        {"1 vs 1.0", JSON(1), JSON(1.0), true, false, true, true, false},
        {"1 vs true", JSON(1), JSON(true), false, false, false, false, false},
        {"'1' vs 1", JSON("1"), JSON(1), false, false, false, false, false},
        {"1 vs 2", JSON(1), JSON(2), false, true, true, false, false},
        {"2 vs 1", JSON(2), JSON(1), false, false, false, true, true},
        {"a vs b", JSON("a"), JSON("b"), false, true, true, false, false},
        {"null vs null", JSON(), JSON(), true, false, true, true, false},
        {"true vs false", JSON(true), JSON(false), false, false, false, false, false},
        {"false vs true", JSON(false), JSON(true), false, false, false, false, false},
        {"arrays", parse("[1,\"a\",null]"), parse("[1.0,\"a\",null]"), true, false, true, true, false},
        {"array order", parse("[1,2]"), parse("[2,1]"), false, false, false, false, false},
        {"dictionaries", parse(R"({"a":1,"b":2})"), parse(R"({"b":2,"a":1})"), true, false, true, true,
            false},
        {"unknown", date, date, false, false, false, false, false},
        {"big ints", JSON(quint64(18446744073709551615ULL)), JSON(qint64(-1)), false, false, false, true,
            true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.eq) << c.name;
        EXPECT_EQ(c.a != c.b, !c.eq) << c.name;
        EXPECT_EQ(c.a < c.b, c.lt) << c.name;
        EXPECT_EQ(c.a <= c.b, c.le) << c.name;
        EXPECT_EQ(c.a >= c.b, c.ge) << c.name;
        EXPECT_EQ(c.a > c.b, c.gt) << c.name;
        if (c.eq) {
            // Needed for 1 and 1.0, which are equal though stored differently. Unequal values may
            // share a hash, so nothing is asked of them.
            EXPECT_EQ(qHash(c.a), qHash(c.b)) << c.name;
        }
    }
}

// Top-level texts compare by canonical equivalence, ordered by the code points of
// their composed form, and hash as they compare; inside arrays and dictionaries
// texts compare as written.
TEST(JSONCompare, textsByCanonicalEquivalence)
{
    struct Case
    {
        const char *name;
        JSON a;
        JSON b;
        bool eq, lt;
    };
    // Both spell the same word: here the last letter is the single code point U+00E9, below it is
    // a plain e followed by the combining acute U+0301.
    const char *composed = "caf\u00e9";
    const char *decomposed = "cafe\u0301";
    // An e with U+0301 composes to U+00E9, which lies after f (U+0066); compared as written, the
    // plain e (U+0065) would come first. The two marks on one e have different combining classes,
    // so normalization brings them into one order. The ligature has just a compatibility mapping,
    // which canonical composition leaves alone.
    const Case cases[] = {
        {"composed vs decomposed", JSON(composed), JSON(decomposed), true, false},
        {"decomposed vs composed", JSON(decomposed), JSON(composed), true, false},
        {"Cyrillic short i", JSON("\u0439"), JSON("\u0438\u0306"), true, false},
        {"Angstrom sign vs A with ring", JSON("\u212b"), JSON("\u00c5"), true, false},
        {"marks in either order", JSON("e\u0301\u0323"), JSON("e\u0323\u0301"), true, false},
        {"Hangul syllable vs its jamo", JSON("\ud55c"), JSON("\u1112\u1161\u11ab"), true, false},
        {"e with acute sorts after f", JSON("e\u0301"), JSON("f"), false, false},
        {"f sorts before e with acute", JSON("f"), JSON("e\u0301"), false, true},
        {"e sorts before e with acute", JSON("e"), JSON("e\u0301"), false, true},
        {"a compatibility ligature is another text", JSON("\ufb01"), JSON("fi"), false, false},
        {"plain texts", JSON("abc"), JSON("abd"), false, true},
        {"equal plain texts", JSON("abc"), JSON("abc"), true, false},
        {"Russian", JSON("\u0437\u0430\u043a\u0430\u0437"), JSON("\u0437\u0430\u043a\u0430\u0437"), true,
            false},
        {"an array", JSON(QList<JSON> {JSON(composed)}), JSON(QList<JSON> {JSON(decomposed)}), false, false},
        {"a dictionary's value", JSON(QMap<QString, JSON> {{"a", JSON(composed)}}),
            JSON(QMap<QString, JSON> {{"a", JSON(decomposed)}}), false, false},
        {"a dictionary's key", JSON(QMap<QString, JSON> {{QString::fromUtf8(composed), JSON(1)}}),
            JSON(QMap<QString, JSON> {{QString::fromUtf8(decomposed), JSON(1)}}), false, false},
    };
    for (const Case &c : cases) {
        // Exactly one of less, equal and greater holds for two texts, so gt follows from the other
        // columns. Arrays and dictionaries have no order, which leaves gt false for them.
        const bool gt = !c.eq && !c.lt && c.a.type() == JSON::Type::string;
        EXPECT_EQ(c.a == c.b, c.eq) << c.name;
        EXPECT_EQ(c.a != c.b, !c.eq) << c.name;
        EXPECT_EQ(c.a < c.b, c.lt) << c.name;
        EXPECT_EQ(c.a > c.b, gt) << c.name;
        // For texts <= means "not greater"; for containers it comes down to equality.
        EXPECT_EQ(c.a <= c.b, c.a.type() == JSON::Type::string ? !gt : c.eq) << c.name;
        EXPECT_EQ(c.a >= c.b, c.a.type() == JSON::Type::string ? !c.lt : c.eq) << c.name;
        if (c.eq) {
            EXPECT_EQ(qHash(c.a), qHash(c.b)) << c.name;
            // Repeated with a seed, since Qt's hash containers pass one of their own.
            EXPECT_EQ(qHash(c.a, 7), qHash(c.b, 7)) << c.name;
        }
    }
    // As hash keys: either form finds the other.
    const QSet<JSON> keys {JSON(composed), JSON("\u0439")};
    // The lookup succeeds when the hash and == both treat the two forms as one; agreement in one
    // of them isn't enough.
    EXPECT_TRUE(keys.contains(JSON(decomposed)));
    EXPECT_TRUE(keys.contains(JSON("\u0438\u0306")));
    EXPECT_FALSE(keys.contains(JSON("cafe")));
}

// Texts of Latin letters below U+0300 and of Cyrillic letters are taken as their
// own composition without composing them: no two of these code points combine,
// and none decomposes.
TEST(JSONCompare, latinAndCyrillicTextsAreTheirOwnComposition)
{
    QList<char32_t> letters;
    for (char32_t c = 0x20; c < 0x300; ++c)
        letters.append(c);
    for (char32_t c = 0x400; c < 0x530; ++c) {
        // Skips U+0483 to U+0489, the combining marks inside the Cyrillic block, which are not
        // letters.
        if (c < 0x483 || c >= 0x48A)
            letters.append(c);
    }
    // Every ordered pair side by side.
    QString pairs;
    // There are 736 + 297 = 1033 letters, so this makes 1,067,089 pairs, or a string of 2,134,178
    // characters.
    for (char32_t first : letters) {
        for (char32_t second : letters) {
            // One QChar is a single UTF-16 unit, enough for code points below U+0530.
            pairs.append(QChar(first));
            pairs.append(QChar(second));
        }
    }
    // One comparison covers all pairs: if any two neighbours combined, the normalized string would
    // differ.
    EXPECT_EQ(pairs.normalized(QString::NormalizationForm_C), pairs);
}

TEST(JSONCompare, mergeCases)
{
    struct Case
    {
        const char *base;
        const char *other;
        const char *expected;
    };
    // Below the top level a differing kind is replaced: {"x":1} gives way to [2], and 1 to "s". A
    // null is stored as a value and doesn't remove the key, unlike in a JSON merge patch.
    const Case cases[] = {
        {R"({"a":1,"b":{"c":1}})", R"({"b":{"d":2},"e":3})", R"({"a":1,"b":{"c":1,"d":2},"e":3})"},
        {"[1,2]", "[3]", "[1,2,3]"},
        {"1", "2", "2"},
        {R"({"a":1})", R"({"a":"s"})", R"({"a":"s"})"},
        {R"({"a":1})", R"({"a":null})", R"({"a":null})"},
        {R"({"a":[1]})", R"({"a":[2]})", R"({"a":[1,2]})"},
        {R"({"a":{"x":1}})", R"({"a":[2]})", R"({"a":[2]})"},
    };
    for (const Case &c : cases) {
        JSON base = parse(c.base);
        const JSON original = base;
        // merged has to run before merge, which changes base; original is there to show that
        // merged didn't.
        const JSON merged = base.merged(parse(c.other));
        EXPECT_EQ(merged, parse(c.expected)) << c.base << " + " << c.other;
        EXPECT_EQ(base, original) << "merged() leaves the value";
        base.merge(parse(c.other));
        EXPECT_EQ(base, parse(c.expected));
    }
}

TEST(JSONCompare, mergeOfDifferentKindsThrowsAndKeepsValue)
{
    JSON text("x");
    EXPECT_THROW(text.merge(JSON(5)), JSONError);
    // The kinds must be compared before anything is written, so that a refused merge leaves the
    // old text.
    EXPECT_EQ(text.stringValue(), "x");
    try {
        (void)text.merged(JSON(5));
        ADD_FAILURE();
    } catch (const JSONError &error) {
        EXPECT_EQ(error.code(), JSONError::wrongType);
    }
    EXPECT_EQ(text.stringValue(), "x");
}

TEST(JSONCompare, mergeWithItselfAndSharedCopies)
{
    JSON value = parse(R"({"a":[1],"b":{"c":1}})");
    const JSON copy = value;
    // The argument is the very value being changed. Its array must be appended once, as it was
    // before the call, giving [1,1]; reading it while it grows could go wrong.
    value.merge(value);
    EXPECT_EQ(value, parse(R"({"a":[1,1],"b":{"c":1}})"));
    // The copy was taken before the merge and must not see the change, whether or not the two
    // shared storage.
    EXPECT_EQ(copy, parse(R"({"a":[1],"b":{"c":1}})"));
}
