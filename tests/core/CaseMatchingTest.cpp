#include "core/CaseMatching.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>

using namespace mivora;

namespace {

const std::array<QString, 4> raws {
    QStringLiteral("inbound"), QStringLiteral("outbound"), QStringLiteral("general"), QStringLiteral("café")};

class CaseMatching : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(CaseMatching, firstWalkThatFindsDecidesInListOrder)
{
    struct Row
    {
        const char16_t *text;
        std::optional<qsizetype> index;
    };
    const Row rows[] = {
        {u"Outbound", 1},
        {u"OUT", 1},
        {u"bound", 0}, // contained in the first two: the first wins
        {u"n", 0},
        {u"gen", 2},
        {u"CAF", 3},
        {u"CAFÉ", 3}, // walk 1, case-insensitive under the locale
        {u"cafe", 3}, // walk 2, diacritics ignored (not contained)
        {u"ｇｅｎｅｒａｌ", 2}, // walk 2, width ignored
        {u"inbounds", std::nullopt},
        {u"x", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(firstCaseIndex(raws, QString::fromUtf16(row.text)), row.index)
            << QString::fromUtf16(row.text).toStdString();
}

TEST_F(CaseMatching, turkishCapitalIFallsThroughToTheLocaleFreeWalks)
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // The locale lowers "I" to a dotless i, so walk 1 finds nothing; walk 2 does.
    EXPECT_EQ(firstCaseIndex(raws, QStringLiteral("INBOUND")), 0);
    EXPECT_EQ(firstCaseIndex(raws, QStringLiteral("OUT")), 1);
}
