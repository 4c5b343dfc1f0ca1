/*
 * Checks the arithmetic of two wrapping layouts, using plain sizes and no items. placeRows() pads
 * every item on all sides and fills rows up to the given width. The other layout works in steps:
 * lines() splits the children into lines, linesSize() measures them and placeLines() turns them
 * into positions. The two break differently: an exact fit stays on the row in placeRows() but
 * starts a new line in lines(). The last test covers how Qt alignment flags map to the alignments
 * that placeLines() takes.
 */
#include "ui/FlowArithmetic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mivora;
using namespace mivora::flow;

namespace {

// Positions are the corners of the padded items, and the size includes the padding. With spacing 3
// an item of 40 × 20 takes up 46 × 26 and still has its position at 0, 0.
struct RowsCase
{
    const char *name;
    std::vector<QSizeF> sizes;
    qreal width;
    qreal spacing;
    std::vector<QPointF> positions;
    QSizeF size;
};

} // namespace

TEST(FlowLayoutRows, placesPaddedItemsInRows)
{
    // With spacing 3, two items 44 wide take 50 + 50 = 100 and share a row of 100. At 45 the
    // second takes 51, and 101 no longer fits. An item wider than the row is kept at its full size
    // and widens the result, and no empty row is left in front of it.
    const RowsCase cases[] = {
        {"no items", {}, 100, 3, {}, {0, 0}},
        {"one item sits at the corner", {{40, 20}}, 100, 3, {{0, 0}}, {46, 26}},
        {"exact fit shares the row", {{44, 10}, {44, 10}}, 100, 3, {{0, 0}, {50, 0}}, {100, 16}},
        {"one point over wraps", {{44, 10}, {45, 10}}, 100, 3, {{0, 0}, {0, 16}}, {51, 32}},
        {"oversize item gets a row of its own", {{30, 10}, {150, 10}, {30, 10}}, 100, 0,
            {{0, 0}, {0, 10}, {0, 20}}, {150, 30}},
        {"oversize first item stays on the first row", {{150, 10}, {30, 10}}, 100, 0, {{0, 0}, {0, 10}},
            {150, 20}},
        {"width 0: a row per item", {{10, 5}, {10, 5}, {10, 5}}, 0, 0, {{0, 0}, {0, 5}, {0, 10}}, {10, 15}},
        // The next row starts below the tallest item of the row, not below its last one.
        {"mixed heights", {{30, 40}, {30, 10}, {30, 20}}, 60, 0, {{0, 0}, {30, 0}, {0, 40}}, {60, 60}},
        {"a taller item later in the row", {{30, 10}, {30, 40}, {30, 20}}, 60, 0, {{0, 0}, {30, 0}, {0, 40}},
            {60, 60}},
    };
    for (const RowsCase &c : cases) {
        const Placement placement = placeRows(c.sizes, c.width, c.spacing);
        // Stops here on a mismatch, since the loop indexes the result by the expected count.
        ASSERT_EQ(placement.positions.size(), static_cast<qsizetype>(c.positions.size())) << c.name;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(placement.positions[static_cast<qsizetype>(i)], c.positions[i])
                << c.name << " item " << i;
        EXPECT_EQ(placement.size, c.size) << c.name;
    }
}

TEST(FlowLayoutRows, chatButtonsAreSixApartAndThreeIn)
{
    const std::vector<QSizeF> sizes {{80, 30}, {60, 30}, {90, 30}};
    const Placement placement = placeRows(sizes, 200, 3);
    // Items sit inside their padding.
    const qreal firstRight = placement.positions[0].x() + 3 + 80;
    EXPECT_EQ(placement.positions[0] + QPointF(3, 3), QPointF(3, 3));
    // The second item's padded corner is at 86, so it is drawn from 89, while the first ends at
    // 83. The gap of 6 is the padding of both neighbours added together.
    EXPECT_EQ(placement.positions[1].x() + 3 - firstRight, 6);
    // 86 + 66 + 96 > 200: the third wraps, 6 below the first row's items.
    EXPECT_EQ(placement.positions[2], QPointF(0, 36));
    EXPECT_EQ(placement.positions[2].y() + 3 - (3 + 30), 6);
}

TEST(VFlowLines, breaksBeforeTheLimit)
{
    struct Case
    {
        const char *name;
        std::vector<qreal> widths;
        qreal limit;
        std::vector<int> lineLengths;
        qreal width;
    };
    // A child joins while the line stays below the limit with the spacing of 10 counted in: 45 +
    // 10 + 44 = 99 joins, 45 + 10 + 45 = 100 does not. The first child of a line is taken whatever
    // its width, so an oversize child neither loops nor leaves an empty line.
    const Case cases[] = {
        {"no children", {}, 100, {}, 0},
        {"two fit, the third does not", {30, 30, 30}, 100, {2, 1}, 70},
        {"reaching the limit exactly starts a line", {45, 45}, 100, {1, 1}, 45},
        {"just below the limit joins", {45, 44}, 100, {2}, 99},
        {"wide child: own line, the next starts another", {30, 200, 30}, 100, {1, 1, 1}, 200},
        {"wide first child starts the first line", {200, 5}, 100, {1, 1}, 200},
        {"unspecified width (10): every child alone", {5, 20, 3, 3}, 10, {1, 1, 1, 1}, 20},
    };
    for (const Case &c : cases) {
        std::vector<QSizeF> sizes;
        for (const qreal w : c.widths)
            sizes.emplace_back(w, 10);
        const QList<Line> result = lines(sizes, c.limit, 10);
        ASSERT_EQ(result.size(), static_cast<qsizetype>(c.lineLengths.size())) << c.name;
        for (std::size_t i = 0; i < c.lineLengths.size(); ++i)
            EXPECT_EQ(result[static_cast<qsizetype>(i)].sizes.size(), c.lineLengths[i]) << c.name;
        // The line spacing of 5 goes into the height alone, so the width is that of the widest
        // line.
        EXPECT_EQ(linesSize(result, 5).width(), c.width) << c.name;
    }
    // Heights: the tallest child of each line, joined with the line spacing.
    const std::vector<QSizeF> sizes {{30, 10}, {30, 25}, {80, 5}};
    // The first two children take 30 + 10 + 30 = 70, and the third would reach 160, so it wraps.
    // The width is then 80, from the second line, and the height 34.
    EXPECT_EQ(linesSize(lines(sizes, 100, 10), 4), QSizeF(80, 25 + 4 + 5));
    // No lines give a height of 0, not minus one spacing.
    EXPECT_EQ(linesSize({}, 4), QSizeF(0, 0));
}

TEST(VFlowLines, joined)
{
    const qreal three[] = {1, 2, 3};
    const qreal one[] = {5};
    // The sum plus one spacing between neighbours: 1 + 2 + 3 + 2 × 1 = 8.
    EXPECT_EQ(joined(three, 1), 8);
    EXPECT_EQ(joined(one, 1), 5);
    // The spacing is counted n − 1 times, which for an empty list gives −2. Code that joins a
    // possibly empty list has to allow for this.
    EXPECT_EQ(joined({}, 2), -2);
}

TEST(VFlowLines, placementPerAlignment)
{
    const std::vector<QSizeF> sizes {{30, 10}, {20, 20}, {50, 8}};
    const QList<Line> twoLines = lines(sizes, 100, 10); // [30, 20] (60 wide), [50]
    ASSERT_EQ(twoLines.size(), 2);
    struct Case
    {
        HorizontalAlignment horizontal;
        VerticalAlignment vertical;
        std::vector<QPointF> positions;
    };
    const Case cases[] = {
        {HorizontalAlignment::leading, VerticalAlignment::top, {{0, 0}, {40, 0}, {0, 24}}},
        {HorizontalAlignment::trailing, VerticalAlignment::bottom, {{40, 10}, {80, 0}, {50, 24}}},
        {HorizontalAlignment::center, VerticalAlignment::center, {{20, 5}, {60, 0}, {25, 24}}},
    };
    for (const Case &c : cases) {
        const QList<QPointF> positions = placeLines(twoLines, 100, c.horizontal, c.vertical, 4);
        // The positions come as one flat list across the lines, in the order of the children.
        ASSERT_EQ(positions.size(), 3);
        for (qsizetype i = 0; i < 3; ++i)
            EXPECT_EQ(positions[i], c.positions[static_cast<std::size_t>(i)])
                << int(c.horizontal) << " " << i;
    }
    // A line wider than the bounds starts left of them when centred or trailing.
    const std::vector<QSizeF> wide {{140, 10}};
    // (100 − 140) / 2 = −20, and trailing gives 100 − 140 = −40: the start is not held at 0.
    EXPECT_EQ(placeLines(lines(wide, 100, 0), 100, HorizontalAlignment::center, VerticalAlignment::top, 0)[0],
        QPointF(-20, 0));
    EXPECT_EQ(
        placeLines(lines(wide, 100, 0), 100, HorizontalAlignment::trailing, VerticalAlignment::top, 0)[0],
        QPointF(-40, 0));
    // Spacing 0: children and lines touch.
    const std::vector<QSizeF> squares {{10, 10}, {10, 10}, {10, 10}};
    // 10 + 10 = 20 stays below 25 and a third child would make 30, so the lines hold two and one.
    const QList<Line> touching = lines(squares, 25, 0);
    EXPECT_EQ(placeLines(touching, 25, HorizontalAlignment::leading, VerticalAlignment::top, 0),
        (QList<QPointF> {{0, 0}, {10, 0}, {0, 10}}));
}

TEST(VFlowLines, alignmentsOtherThanTheEdgesCentre)
{
    struct Case
    {
        Qt::Alignment alignment;
        HorizontalAlignment horizontal;
        VerticalAlignment vertical;
    };
    // Each axis is decided on its own. No flag at all means leading and top, while a flag other
    // than an edge, or both edges at once, means centre. AlignAbsolute does not change the result.
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, HorizontalAlignment::leading, VerticalAlignment::top},
        {Qt::Alignment(), HorizontalAlignment::leading, VerticalAlignment::top},
        {Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignBottom, HorizontalAlignment::leading,
            VerticalAlignment::bottom},
        {Qt::AlignRight | Qt::AlignVCenter, HorizontalAlignment::trailing, VerticalAlignment::center},
        {Qt::AlignCenter, HorizontalAlignment::center, VerticalAlignment::center},
        {Qt::AlignJustify | Qt::AlignBaseline, HorizontalAlignment::center, VerticalAlignment::center},
        {Qt::AlignJustify | Qt::AlignTop, HorizontalAlignment::center, VerticalAlignment::top},
        {Qt::AlignLeft | Qt::AlignBaseline, HorizontalAlignment::leading, VerticalAlignment::center},
        {Qt::AlignLeft | Qt::AlignRight | Qt::AlignTop | Qt::AlignBottom, HorizontalAlignment::center,
            VerticalAlignment::center},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.alignment));
        EXPECT_EQ(horizontalAlignment(c.alignment), c.horizontal);
        EXPECT_EQ(verticalAlignment(c.alignment), c.vertical);
    }
}
