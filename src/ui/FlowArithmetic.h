#pragma once

#include "core/Export.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QtCore/qnamespace.h>

#include <span>

// The arithmetic of the wrapping layouts, apart from any item: sizes in,
// positions and the size of the block out. Any thread.
namespace mivora::flow {

// Where the items of a flow layout go: each item's top-left corner (with its
// padding already inside: the item itself sits `spacing` further in), and the
// bounding box of all padded items.
struct Placement
{
    QList<QPointF> positions;
    QSizeF size;
};

// Rows left to right, as words in a paragraph. Each item is padded by
// `spacing` on all four sides; a row takes items while their padded widths add
// up to no more than `width` (equality still fits); an item wider than that
// alone sits at the start of a row of its own. A new row starts below the
// tallest padded item of the row before. Rows start at x = 0 (the layouts
// mirror x for right to left).
MIVORA_EXPORT Placement placeRows(std::span<const QSizeF> sizes, qreal width, qreal spacing);

// The sum of the values with `spacing` between each neighbouring pair; for
// none, minus one spacing.
MIVORA_EXPORT qreal joined(std::span<const qreal> values, qreal spacing);

// One line of a vertical flow: the sizes of its children, in order, and the
// horizontal spacing between them.
struct Line
{
    qreal spacing = 0;
    QList<QSizeF> sizes;

    qreal width() const;
    // The tallest child; 0 for none.
    qreal height() const;
};

// Lines of a vertical flow within `widthLimit`: a child joins a line while the
// line's width with it (and the spacing before it) stays strictly below the
// limit; the first child of a line always joins.
MIVORA_EXPORT QList<Line> lines(std::span<const QSizeF> sizes, qreal widthLimit, qreal spacing);

// The size the lines need: the widest line (at least 0) by the line heights
// joined with `lineSpacing`; zero for no lines.
MIVORA_EXPORT QSizeF linesSize(const QList<Line> &lines, qreal lineSpacing);

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// The parts of a Qt alignment: left (or no horizontal flag) is leading, right
// is trailing, anything else (centre, justify, both) is centred; top (or no
// vertical flag) is top, bottom is bottom, anything else (centre, baseline)
// is centred. Qt.AlignAbsolute is ignored.
MIVORA_EXPORT HorizontalAlignment horizontalAlignment(Qt::Alignment alignment);
MIVORA_EXPORT VerticalAlignment verticalAlignment(Qt::Alignment alignment);

// The top-left corner of every child of `lines`, in order, inside a box of
// `width` starting at (0, 0): each line aligned in the width (a line wider than
// it starts left of 0 unless leading), each child aligned in its line's height.
MIVORA_EXPORT QList<QPointF> placeLines(const QList<Line> &lines, qreal width, HorizontalAlignment horizontal,
    VerticalAlignment vertical, qreal lineSpacing);

} // namespace mivora::flow
