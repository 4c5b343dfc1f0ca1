/*
 * Turns a bubble's side, its place among its neighbours and its size into the outline to draw.
 * position() reduces the two neighbour flags to one of four places, and that place selects the
 * shape, corner radii, insets and stroke width. drawnOutline() makes room for the border and asks
 * outline() for the shape, which uses path() for a bubble alone, lastOfGroupOutline() for the last
 * and roundedRect() for first and middle. Nothing is kept between calls. In all the paths y grows
 * downwards, so h is the bottom edge.
 */
#include "view/chat/bubble/BubbleGeometry.h"

#include <algorithm>

namespace mivora {

namespace ChatBubbleShape {

Direction fromBound(MsgBound bound)
{
    switch (bound) {
    case MsgBound::inbound:
        return Direction::inbound;
    case MsgBound::outbound:
        return Direction::outbound;
    // Shares the return below with values outside the enumeration: both give none, which path()
    // draws like inbound.
    case MsgBound::general:
        break;
    }
    return Direction::none;
}

Qt::AlignmentFlag alignment(Direction direction)
{
    return direction == Direction::outbound ? Qt::AlignLeading : Qt::AlignTrailing;
}

QPainterPath path(Direction direction, const QRectF &rect)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath p;
    if (direction == Direction::outbound) {
        // The body spans x = 4 to w, and the 4 on the left is the tail's room. Corner sizes are
        // fixed and do not scale: at 100x40 the right side has no straight part left, since it
        // runs from h - 20 = 20 to 20. The last curve ends at the starting point (25, h).
        p.moveTo(25, h);
        p.lineTo(w - 20, h);
        p.cubicTo(w - 8, h, w, h - 8, w, h - 20);
        p.lineTo(w, 20);
        p.cubicTo(w, 8, w - 8, 0, w - 20, 0);
        p.lineTo(21, 0);
        p.cubicTo(12, 0, 4, 8, 4, 20);
        p.lineTo(4, h - 11);
        p.cubicTo(4, h - 1, 0, h, 0, h);
        p.lineTo(-0.05, h - 0.01);
        p.cubicTo(4, h + 0.5, 8, h - 1, 11, h - 4);
        p.cubicTo(16, h, 20, h, 25, h);
    } else {
        // The outbound shape mirrored, each x becoming w - x, so the body ends at w - 4 and the
        // tail tip is at w. The path starts at the same point but ends at w - 25, so here
        // closeSubpath() draws the bottom edge.
        p.moveTo(25, h);
        p.lineTo(20, h);
        p.cubicTo(8, h, 0, h - 8, 0, h - 20);
        p.lineTo(0, 20);
        p.cubicTo(0, 8, 8, 0, 20, 0);
        p.lineTo(w - 21, 0);
        p.cubicTo(w - 12, 0, w - 4, 8, w - 4, 20);
        p.lineTo(w - 4, h - 11);
        p.cubicTo(w - 4, h - 1, w, h, w, h);
        p.lineTo(w + 0.05, h - 0.01);
        p.cubicTo(w - 4, h + 0.5, w - 8, h - 1, w - 11, h - 4);
        p.cubicTo(w - 16, h, w - 20, h, w - 25, h);
    }
    p.closeSubpath();
    return p;
}

} // namespace ChatBubbleShape

namespace {

using BubbleDirection = ChatBubbleShape::Direction;

// The control distance of a cubic quarter circle.
constexpr qreal quarterArc = 0.5522847498;

bool senderOnLeft(BubbleDirection direction)
{
    return direction == BubbleDirection::outbound;
}

// The tailed outline with one top corner squared off to a small radius: the sender's
// (for none the top-left one, where the group above it sits).
QPainterPath lastOfGroupOutline(BubbleDirection direction, qreal w, qreal h)
{
    const qreal r = BubbleGeometry::lastCornerRadius;
    // With r = 7.8, k is about 4.31. The outbound corner therefore starts at x = 11.8, has its
    // first control point near 7.49 and ends at (4, 7.8) on the body's left side.
    const qreal k = r * quarterArc;
    QPainterPath p;
    p.moveTo(25, h);
    if (direction == BubbleDirection::outbound) {
        p.lineTo(w - 20, h);
        p.cubicTo(w - 8, h, w, h - 8, w, h - 20);
        p.lineTo(w, 20);
        p.cubicTo(w, 8, w - 8, 0, w - 20, 0);
        p.lineTo(4 + r, 0);
        p.cubicTo(4 + r - k, 0, 4, r - k, 4, r);
        p.lineTo(4, h - 11);
        p.cubicTo(4, h - 1, 0, h, 0, h);
        p.lineTo(-0.05, h - 0.01);
        p.cubicTo(4, h + 0.5, 8, h - 1, 11, h - 4);
        p.cubicTo(16, h, 20, h, 25, h);
    } else {
        // For none the tail stays at the bottom right, but the small corner moves to the top left.
        // It sits at x = 0, not 4, because the tail's room is on the other side.
        const bool squareLeft = direction == BubbleDirection::none;
        p.lineTo(20, h);
        p.cubicTo(8, h, 0, h - 8, 0, h - 20);
        if (squareLeft) {
            p.lineTo(0, r);
            p.cubicTo(0, r - k, r - k, 0, r, 0);
            p.lineTo(w - 21, 0);
            p.cubicTo(w - 12, 0, w - 4, 8, w - 4, 20);
        } else {
            p.lineTo(0, 20);
            p.cubicTo(0, 8, 8, 0, 20, 0);
            p.lineTo(w - 4 - r, 0);
            p.cubicTo(w - 4 - r + k, 0, w - 4, r - k, w - 4, r);
        }
        p.lineTo(w - 4, h - 11);
        p.cubicTo(w - 4, h - 1, w, h, w, h);
        p.lineTo(w + 0.05, h - 0.01);
        p.cubicTo(w - 4, h + 0.5, w - 8, h - 1, w - 11, h - 4);
        p.cubicTo(w - 16, h, w - 20, h, w - 25, h);
    }
    p.closeSubpath();
    return p;
}

} // namespace

BubbleGeometry::Position BubbleGeometry::position(bool pre, bool next)
{
    if (pre)
        return next ? Position::middle : Position::last;
    return next ? Position::first : Position::alone;
}

BubbleGeometry::Radii BubbleGeometry::radii(BubbleDirection direction, Position position)
{
    // Only outbound counts as left, so none gets the inbound corners. The values run clockwise
    // from the top left: in {16, 16, 16, 8} the 8 is the bottom-left corner.
    const bool left = senderOnLeft(direction);
    switch (position) {
    case Position::first:
        return left ? Radii {16, 16, 16, 8} : Radii {16, 16, 8, 16};
    case Position::middle:
        return left ? Radii {8, 18, 18, 8} : Radii {18, 8, 8, 18};
    case Position::alone:
    case Position::last:
        break;
    }
    return {};
}

qreal BubbleGeometry::horizontalInset(Position position)
{
    return position == Position::first || position == Position::middle ? 2 : 0;
}

qreal BubbleGeometry::strokeWidth(Position position)
{
    return position == Position::last ? 1 : 0.66;
}

qreal BubbleGeometry::borderInset(Position position)
{
    switch (position) {
    case Position::alone:
        return 0.66;
    case Position::first:
    case Position::middle:
        // A stroke is centred on its path, so half of the 0.66 width, 0.33, lies outside the
        // outline and fits within this 0.5.
        return 0.5;
    case Position::last:
        break;
    }
    return 0;
}

QPainterPath BubbleGeometry::drawnOutline(BubbleDirection direction, Position position, const QSizeF &size)
{
    const qreal inset = borderInset(position);
    if (inset == 0)
        return outline(direction, position, size);
    // Shrinking first and moving afterwards keeps the shape centred. For a first bubble 100 wide,
    // outline() gets 99 and spans 2 to 97, and the move makes that 2.5 to 97.5. Moving alone would
    // push the right and bottom edges outwards.
    QPainterPath path = outline(direction, position, size.shrunkBy(QMarginsF(inset, inset, inset, inset)));
    path.translate(inset, inset);
    return path;
}

QPainterPath BubbleGeometry::outline(BubbleDirection direction, Position position, const QSizeF &size)
{
    switch (position) {
    case Position::alone:
        return ChatBubbleShape::path(direction, QRectF(QPointF(), size));
    case Position::last:
        return lastOfGroupOutline(direction, size.width(), size.height());
    case Position::first:
    case Position::middle:
        break;
    }
    const qreal inset = horizontalInset(position);
    return roundedRect(QRectF(inset, 0, size.width() - 2 * inset, size.height()), radii(direction, position));
}

QPainterPath BubbleGeometry::roundedRect(const QRectF &rect, const Radii &radii)
{
    // No radius beyond half a side.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    // On a 100x30 rectangle the limit is 15, so a radius of 16 becomes 15 and one of 8 stays. The
    // inner max matters when insets leave a negative side: std::clamp needs an upper bound that is
    // not below the lower one.
    const auto clamp = [limit](qreal r) { return std::clamp(r, 0.0, std::max(limit, 0.0)); };
    const qreal tl = clamp(radii.topLeft);
    const qreal tr = clamp(radii.topRight);
    const qreal br = clamp(radii.bottomRight);
    const qreal bl = clamp(radii.bottomLeft);
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();
    QPainterPath p;
    p.moveTo(l + tl, t);
    p.lineTo(r - tr, t);
    // Each corner curve starts and ends one radius away from the corner, with control points
    // quarterArc of the radius along each side: about 8.84 for a radius of 16. A radius of 0
    // collapses the curve to a point and leaves a square corner.
    p.cubicTo(r - tr + tr * quarterArc, t, r, t + tr - tr * quarterArc, r, t + tr);
    p.lineTo(r, b - br);
    p.cubicTo(r, b - br + br * quarterArc, r - br + br * quarterArc, b, r - br, b);
    p.lineTo(l + bl, b);
    p.cubicTo(l + bl - bl * quarterArc, b, l, b - bl + bl * quarterArc, l, b - bl);
    p.lineTo(l, t + tl);
    p.cubicTo(l, t + tl - tl * quarterArc, l + tl - tl * quarterArc, t, l + tl, t);
    p.closeSubpath();
    return p;
}

} // namespace mivora

#include "moc_BubbleGeometry.cpp"
