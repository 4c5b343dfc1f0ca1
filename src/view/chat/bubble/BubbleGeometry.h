#pragma once

#include "core/Export.h"
#include "model/MsgBound.h"

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The outlines message backgrounds are drawn with. Pure; any thread. In QML
// the enumeration is ChatBubbleShape.Direction.inbound and so on.
namespace ChatBubbleShape {
Q_NAMESPACE_EXPORT(MIVORA_EXPORT)
QML_ELEMENT

    // The side of a bubble: inbound (the user's own, trailing side, tail bottom-right),
    // outbound (the support side, leading, tail bottom-left), none (general messages:
    // drawn as inbound).
enum class Direction { inbound, outbound, none };
Q_ENUM_NS(Direction)

MIVORA_EXPORT Direction fromBound(MsgBound bound);
// Leading for outbound, trailing otherwise.
MIVORA_EXPORT Qt::AlignmentFlag alignment(Direction direction);

// The tailed outline for a W×H rectangle. It is drawn from (0, 0) whatever the
// rectangle's origin: only its size counts.
MIVORA_EXPORT QPainterPath path(Direction direction, const QRectF &rect);
} // namespace ChatBubbleShape

// Where a bubble stands in a run of messages of one sender, and the background that
// goes with it.
class MIVORA_EXPORT BubbleGeometry
{
public:
    enum class Position { alone, first, middle, last };

    // pre: a previous message in the group; next: something of the group follows.
    static Position position(bool pre, bool next);

    // Corner radii of a rounded rectangle, clockwise from the top-left.
    struct Radii
    {
        qreal topLeft = 0;
        qreal topRight = 0;
        qreal bottomRight = 0;
        qreal bottomLeft = 0;
        bool operator==(const Radii &) const = default;
    };
    // The corners of a first (16, the sender's bottom corner 8) or middle (18, both
    // sender corners 8) background; all zero for the tailed ones.
    static Radii radii(ChatBubbleShape::Direction direction, Position position);

    // The horizontal inset of the background inside the row: 2 for first and middle,
    // 0 for the tailed backgrounds.
    static qreal horizontalInset(Position position);

    // The background outline of a bubble of `size` (the whole row, insets included),
    // in the row's coordinates.
    static QPainterPath outline(ChatBubbleShape::Direction direction, Position position, const QSizeF &size);

    // A rectangle with each corner rounded by its own radius (0: square).
    static QPainterPath roundedRect(const QRectF &rect, const Radii &radii);

    // The stroke width: 1 for the last of a group, 0.66 otherwise.
    static qreal strokeWidth(Position position);

    // How far inside the item the background's outline is drawn, on every side,
    // so its border shows its whole width: 0.66 for the tailed outline alone,
    // 0.5 for first and middle, none for the last of a group.
    static qreal borderInset(Position position);
    // The outline filled and stroked for a background of `size`: outline()
    // of the size less the inset on every side, moved in by the inset.
    static QPainterPath drawnOutline(ChatBubbleShape::Direction direction, Position position, const QSizeF &size);

    // The radius of the squared-off top corner of the last of a group.
    static constexpr qreal lastCornerRadius = 7.8;
};

} // namespace mivora
