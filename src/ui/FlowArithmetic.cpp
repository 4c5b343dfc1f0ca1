/*
 * Two separate ways of wrapping sizes into rows. placeRows() breaks and places in a single pass,
 * with padding around the items. The other way first groups the sizes with lines(); linesSize()
 * then measures the result and placeLines() positions it, and both need the same line spacing to
 * agree. The alignment functions turn Qt flags into the arguments of placeLines().
 */
#include "ui/FlowArithmetic.h"

#include <algorithm>

namespace mivora::flow {

// Three items of 40 by 20 with width 100 and spacing 5 are padded to 50 by 30. Two fill the first
// row exactly, the third goes to (0, 30), and the block is 100 by 60.
Placement placeRows(std::span<const QSizeF> sizes, qreal width, qreal spacing)
{
    Placement placement;
    placement.positions.reserve(static_cast<qsizetype>(sizes.size()));
    qreal x = 0;
    qreal rowTop = 0;
    qreal rowHeight = 0;
    qreal right = 0;
    bool first = true;
    for (const QSizeF &size : sizes) {
        const qreal w = size.width() + 2 * spacing;
        const qreal h = size.height() + 2 * spacing;
        // The first item of the block stays on the first row whatever its width.
        if (!first && x + w > width) {
            rowTop += rowHeight;
            rowHeight = 0;
            x = 0;
        }
        first = false;
        placement.positions.append(QPointF(x, rowTop));
        x += w;
        rowHeight = std::max(rowHeight, h);
        // May exceed the given width when a single item is wider than it.
        right = std::max(right, x);
    }
    placement.size = QSizeF(right, sizes.empty() ? 0 : rowTop + rowHeight);
    return placement;
}

qreal joined(std::span<const qreal> values, qreal spacing)
{
    qreal sum = 0;
    for (const qreal value : values)
        sum += value + spacing;
    // Takes back the spacing added after the last value: 10, 20 and 30 with spacing 5 add up to 75
    // and give 70.
    return sum - spacing;
}

qreal Line::width() const
{
    qreal sum = 0;
    for (const QSizeF &size : sizes)
        sum += size.width() + spacing;
    // A line without children gives minus one spacing.
    return sum - spacing;
}

qreal Line::height() const
{
    qreal tallest = 0;
    for (const QSizeF &size : sizes)
        tallest = std::max(tallest, size.height());
    return tallest;
}

QList<Line> lines(std::span<const QSizeF> sizes, qreal widthLimit, qreal spacing)
{
    QList<Line> result;
    Line current {spacing, {}};
    qreal currentWidth = 0;
    for (const QSizeF &size : sizes) {
        // With limit 100 and spacing 10, after a child 40 wide there is room for less than 50: a
        // width of 49 joins, one of 50 starts a new line. placeRows() differs in that an exact fit
        // stays.
        if (!current.sizes.isEmpty() && size.width() >= widthLimit - (currentWidth + spacing)) {
            result.append(current);
            current.sizes.clear();
        }
        // After a break the old width is still in currentWidth; the empty list makes this
        // assignment start afresh.
        currentWidth = current.sizes.isEmpty() ? size.width() : currentWidth + spacing + size.width();
        current.sizes.append(size);
    }
    if (!current.sizes.isEmpty())
        result.append(current);
    return result;
}

QSizeF linesSize(const QList<Line> &lines, qreal lineSpacing)
{
    if (lines.isEmpty())
        return {0, 0};
    qreal width = 0;
    // Starting below zero cancels the one spacing too many: two lines of height 20 with spacing 8
    // give -8 + 28 + 28 = 48.
    qreal height = -lineSpacing;
    for (const Line &line : lines) {
        width = std::max(width, line.width());
        height += line.height() + lineSpacing;
    }
    return {width, height};
}

HorizontalAlignment horizontalAlignment(Qt::Alignment alignment)
{
    // Qt's horizontal mask includes AlignAbsolute, which must be removed or left with that flag
    // would fail the exact comparisons below.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (horizontal == Qt::AlignLeft || horizontal == Qt::Alignment())
        return HorizontalAlignment::leading;
    if (horizontal == Qt::AlignRight)
        return HorizontalAlignment::trailing;
    return HorizontalAlignment::center;
}

VerticalAlignment verticalAlignment(Qt::Alignment alignment)
{
    // The comparisons are exact, so top and bottom together count as centred.
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    if (vertical == Qt::AlignTop || vertical == Qt::Alignment())
        return VerticalAlignment::top;
    if (vertical == Qt::AlignBottom)
        return VerticalAlignment::bottom;
    return VerticalAlignment::center;
}

QList<QPointF> placeLines(const QList<Line> &lines, qreal width, HorizontalAlignment horizontal,
    VerticalAlignment vertical, qreal lineSpacing)
{
    QList<QPointF> positions;
    qreal y = 0;
    for (const Line &line : lines) {
        const qreal lineHeight = line.height();
        // Negative for a line wider than the box: a line of 120 in a width of 100 leaves -20, so
        // it starts at -10 when centred and at -20 when trailing.
        const qreal free = width - line.width();
        qreal x = horizontal == HorizontalAlignment::leading ? 0
            : horizontal == HorizontalAlignment::trailing    ? free
                                                             : free * 0.5;
        for (const QSizeF &size : line.sizes) {
            const qreal dy = vertical == VerticalAlignment::top ? 0
                : vertical == VerticalAlignment::bottom         ? lineHeight - size.height()
                                                                : (lineHeight - size.height()) * 0.5;
            positions.append(QPointF(x, y + dy));
            x += line.spacing + size.width();
        }
        y += lineSpacing + lineHeight;
    }
    return positions;
}

} // namespace mivora::flow
