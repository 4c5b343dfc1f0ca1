/*
 * Pins the symbol catalogue to fixed numbers: 4710 names in one table, where a symbol's index is
 * its place, and a platform version that decides how long a stretch from the front is offered. The
 * table tests walk it by index through nameAt; the lookup tests go from text to symbol with
 * fromRawValue and back with rawValue. VersionGuard sets the version for a scope, and the tests
 * without one rely on the default offering the whole table. A symbol added or moved shifts the
 * counts and boundary indices written here, so they have to change together.
 */
#include "SymbolTestSupport.h"

#include "symbols/SFSymbol.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace mivora;
using mivora::test::VersionGuard;

namespace {

QString nameAt(int index)
{
    // The result of fromIndex is dereferenced unchecked, so index must lie between 0 and
    // SFSymbol::count - 1.
    return SFSymbol::fromIndex(index)->rawValue();
}

} // namespace

TEST(SFSymbolTable, NamesAreUniqueWellFormedAndOfTheKnownLengths)
{
    // Runs of lower-case letters and digits joined by single dots: a leading or doubled dot fails,
    // and so does a character outside ASCII, which is why the order test below can compare names
    // as Latin-1 bytes without loss.
    const QRegularExpression shape(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    QSet<QString> seen;
    qsizetype longest = 0;
    QStringList shortest;
    for (int i = 0; i < SFSymbol::count; ++i) {
        const QString name = nameAt(i);
        ASSERT_TRUE(shape.match(name).hasMatch()) << qPrintable(name);
        EXPECT_LE(name.split(u'.').size(), 13);
        seen.insert(name);
        longest = std::max(longest, name.size());
        if (name.size() == 1)
            shortest << name;
    }
    // The set drops repeats, so a size equal to the number of rows walked shows that no two
    // indices share a name.
    EXPECT_EQ(seen.size(), 4710);
    // Reached by the long arrowtriangle name in the next test: ten words with 61 characters
    // between them, plus nine dots, make 70.
    EXPECT_EQ(longest, 70);
    EXPECT_EQ(shortest, (QStringList {"a", "k"}));
    // The indices just outside 0 to 4709 must give no symbol.
    EXPECT_FALSE(SFSymbol::fromIndex(-1));
    EXPECT_FALSE(SFSymbol::fromIndex(4710));
}

TEST(SFSymbolTable, BoundaryRowsAndCaseNames)
{
    struct Row
    {
        SFSymbol symbol;
        // -1 leaves the index unchecked; such a row covers only the name and the lookup.
        int index;
        const char *name;
    };
    const Row rows[] = {
        {SFSymbol::number0Circle, 0, "0.circle"},
        {SFSymbol::number00Circle, 4, "00.circle"},
        {SFSymbol::arrow2Circlepath, -1, "arrow.2.circlepath"},
        {SFSymbol::circleGrid3x3Fill, -1, "circle.grid.3x3.fill"},
        {SFSymbol::musicQuarternote3, -1, "music.quarternote.3"},
        {SFSymbol::bubbleLeftAndBubbleRightFill, -1, "bubble.left.and.bubble.right.fill"},
        {SFSymbol::arrowtriangleLeftFillAndLineVerticalAndArrowtriangleRightFill, -1,
            "arrowtriangle.left.fill.and.line.vertical.and.arrowtriangle.right.fill"},
        {SFSymbol::case_, -1, "case"},
        {SFSymbol::repeat, -1, "repeat"},
        {SFSymbol::return_, -1, "return"},
        // Stretch and group boundaries.
        {SFSymbol::zzz, 1660, "zzz"},
        {SFSymbol::arrowUturnLeftCircleBadgeEllipsis, 1661, "arrow.uturn.left.circle.badge.ellipsis"},
        {SFSymbol::studentdesk, 1678, "studentdesk"},
        {SFSymbol::number1MagnifyingglassAr, 1679, "1.magnifyingglass.ar"},
        {SFSymbol::zrRectangleRoundedtopFill, 2748, "zr.rectangle.roundedtop.fill"},
        {SFSymbol::aqiHigh, 2749, "aqi.high"},
        {SFSymbol::tvAndMediabox, 2862, "tv.and.mediabox"},
        {SFSymbol::airpodsmax, 2863, "airpodsmax"},
        {SFSymbol::rectangleTopthirdInsetFill, 2897, "rectangle.topthird.inset.fill"},
        {SFSymbol::number1MagnifyingglassHi, 2898, "1.magnifyingglass.hi"},
        {SFSymbol::xmarkAppFill, 3742, "xmark.app.fill"},
        {SFSymbol::boltRingClosed, 3743, "bolt.ring.closed"},
        {SFSymbol::textJustifyTrailing, 3755, "text.justify.trailing"},
        {SFSymbol::airpodGen3Left, 3756, "airpod.gen3.left"},
        {SFSymbol::square3Stack3dSlash, 3770, "square.3.stack.3d.slash"},
        {SFSymbol::cameraMacro, 3771, "camera.macro"},
        {SFSymbol::personBadgeKeyFill, 3777, "person.badge.key.fill"},
        {SFSymbol::absBrakesignal, 3778, "abs.brakesignal"},
        {SFSymbol::yensign, 4709, "yensign"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.index >= 0) {
            EXPECT_EQ(row.symbol.index(), row.index);
        }
        EXPECT_EQ(row.symbol.rawValue(), QLatin1String(row.name));
        EXPECT_EQ(row.symbol.name(), row.symbol.rawValue());
        // Rows of the last group must be found too, which holds only while the default version
        // offers it.
        EXPECT_EQ(SFSymbol::fromRawValue(QString::fromLatin1(row.name)), row.symbol);
    }
}

TEST(SFSymbolTable, LaterGroupsAscendInByteOrderAndStretchesTooInTheFirst)
{
    // Index ranges that each ascend: six stretches of the first group, then the four later groups.
    const std::pair<int, int> runs[] = {{0, 1660}, {1661, 1678}, {1679, 2748}, {2749, 2862}, {2863, 2897},
        {2898, 3742}, {3743, 3755}, {3756, 3770}, {3771, 3777}, {3778, 4709}};
    for (const auto &[first, last] : runs) {
        for (int i = first + 1; i <= last; ++i)
            ASSERT_LT(nameAt(i - 1).toLatin1(), nameAt(i).toLatin1()) << i;
        // The name must drop where a run starts, so two neighbouring ranges cannot be one: 1660 is
        // "zzz" and 1661 begins with "arrow". The run at 0 is left out because it has no
        // predecessor to read.
        if (first > 0) {
            EXPECT_GT(nameAt(first - 1).toLatin1(), nameAt(first).toLatin1()) << "a run starts at " << first;
        }
    }
}

TEST(SFSymbolTable, RawValueLookupIsExact)
{
    EXPECT_EQ(SFSymbol::fromRawValue(u"0.circle"), SFSymbol::number0Circle);
    // Near misses of a real name: other case, a blank at either end, no text, an extra dot and a
    // bare prefix.
    for (const char16_t *text : {u"0.Circle", u" 0.circle", u"0.circle ", u"", u"0.circle.", u"0"})
        EXPECT_FALSE(SFSymbol::fromRawValue(text)) << QString::fromUtf16(text).toStdString();
}

TEST(SFSymbolTable, AllCasesAndLookupFollowThePlatformVersion)
{
    struct Case
    {
        int major, minor, patch;
        // Also the index of the first case held back, since the offered ones are numbered from 0.
        int count;
        const char *last;
    };
    // Each later group adds its size: 3743 + 13 = 3756 at 15.1, + 15 = 3771 at 15.2, + 7 = 3778 at
    // 15.4 and + 932 = 4710 at 16.0. Versions in between, such as 15.3.1 and 15.7, keep the count
    // of the group before them.
    const Case cases[] = {
        {14, 0, 0, 3743, "xmark.app.fill"}, // the first group is never tested
        {15, 0, 0, 3743, "xmark.app.fill"},
        {15, 0, 9, 3743, "xmark.app.fill"},
        {15, 1, 0, 3756, "text.justify.trailing"},
        {15, 2, 0, 3771, "square.3.stack.3d.slash"},
        {15, 3, 1, 3771, "square.3.stack.3d.slash"},
        {15, 4, 0, 3778, "person.badge.key.fill"},
        {15, 7, 0, 3778, "person.badge.key.fill"},
        {16, 0, 0, 4710, "yensign"},
        {17, 2, 0, 4710, "yensign"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << '.' << c.minor << '.' << c.patch);
        VersionGuard version(c.major, c.minor, c.patch);
        const auto all = SFSymbol::allCases();
        ASSERT_EQ(all.size(), c.count);
        EXPECT_EQ(all.front(), SFSymbol::number0Circle);
        EXPECT_EQ(all.back().rawValue(), QLatin1String(c.last));
        // Counting along with the indices shows that the offered cases are the front of the table,
        // without gaps or reordering.
        int expected = 0;
        for (const SFSymbol s : all)
            ASSERT_EQ(s.index(), expected++);
        EXPECT_EQ(expected, c.count);
        // Every offered case is found by its name; the first one not offered is not.
        for (const SFSymbol s : all)
            ASSERT_EQ(SFSymbol::fromRawValue(s.rawValue()), s) << qPrintable(s.rawValue());
        // With all 4710 offered, fromIndex(c.count) would have nothing to dereference. Below that
        // it still yields the held-back case, such as bolt.ring.closed at 3743 under 15.0, while
        // the lookup by name refuses it.
        if (c.count < SFSymbol::count) {
            EXPECT_FALSE(SFSymbol::fromRawValue(SFSymbol::fromIndex(c.count)->rawValue()));
        }
    }
    EXPECT_EQ(SFSymbol::allCases().size(), 4710) << "the default is the newest group";
}

TEST(SFSymbolTable, CasesOfLaterGroupsKeepTheirNamesOnOlderVersions)
{
    VersionGuard version(15, 3);
    EXPECT_FALSE(SFSymbol::fromRawValue(u"abs.brakesignal"));
    EXPECT_FALSE(SFSymbol::fromRawValue(u"camera.macro"));
    EXPECT_EQ(SFSymbol::fromRawValue(u"square.3.stack.3d.slash"), SFSymbol::square3Stack3dSlash);
    // The version limits the lookup by text, not the constants: a symbol held in code keeps its
    // name and hash.
    const SFSymbol later = SFSymbol::absBrakesignal;
    EXPECT_EQ(later.rawValue(), QStringLiteral("abs.brakesignal"));
    EXPECT_EQ(later.name(), QStringLiteral("abs.brakesignal"));
    EXPECT_EQ(qHash(later, 7), qHash(QStringLiteral("abs.brakesignal"), 7));
    // camera.macro was refused a few lines up, so a lookup that kept its misses across a version
    // change would fail here.
    PlatformVersion::setCurrent(15, 4);
    EXPECT_EQ(SFSymbol::fromRawValue(u"camera.macro"), SFSymbol::cameraMacro);
}

TEST(SFSymbolTable, EqualsAndHashesAsItsName)
{
    const auto fromText = SFSymbol::fromRawValue(u"bubble.left.and.bubble.right.fill");
    ASSERT_TRUE(fromText);
    EXPECT_EQ(*fromText, SFSymbol::bubbleLeftAndBubbleRightFill);
    EXPECT_NE(*fromText, SFSymbol::docFill);
    for (const size_t seed : {size_t(0), size_t(42), size_t(qGlobalQHashSeed())}) {
        EXPECT_EQ(qHash(*fromText, seed), qHash(SFSymbol(SFSymbol::bubbleLeftAndBubbleRightFill), seed));
        EXPECT_EQ(qHash(SFSymbol(SFSymbol::docFill), seed), qHash(QStringLiteral("doc.fill"), seed));
    }
    QSet<SFSymbol> set {SFSymbol::docFill, SFSymbol::docFill, SFSymbol::star};
    EXPECT_EQ(set.size(), 2);
    // Looked up by text but inserted as a constant: it is found only if equality and hash agree
    // for both routes.
    EXPECT_TRUE(set.contains(*SFSymbol::fromRawValue(u"star")));
}
