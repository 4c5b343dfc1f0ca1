/*
 * Paints the shape behind a message and repaints it when an input changes. The setters store a
 * value and emit a grouped signal: the direction and both neighbour flags share shapeChanged(),
 * the two colours share colorsChanged(). The constructor ties these signals to update(), which
 * schedules paint(). There the outline is worked out for the item's current size, and fill, image
 * and stroke go on in that order.
 */
#include "view/chat/bubble/BubbleBackground.h"

#include <QPainter>

namespace mivora {

BubbleBackground::BubbleBackground(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The lambda lets update() use its default rectangle, which a direct connection to a signal
    // without arguments could not supply.
    connect(this, &BubbleBackground::shapeChanged, this, [this] { update(); });
    connect(this, &BubbleBackground::colorsChanged, this, [this] { update(); });
    connect(this, &BubbleBackground::imageChanged, this, [this] { update(); });
}

void BubbleBackground::setDirection(ChatBubbleShape::Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    Q_EMIT shapeChanged();
}

void BubbleBackground::setPre(bool pre)
{
    if (pre == m_pre)
        return;
    m_pre = pre;
    Q_EMIT shapeChanged();
}

void BubbleBackground::setNext(bool next)
{
    if (next == m_next)
        return;
    m_next = next;
    Q_EMIT shapeChanged();
}

void BubbleBackground::setFillColor(const QColor &color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    Q_EMIT colorsChanged();
}

void BubbleBackground::setStrokeColor(const QColor &color)
{
    if (color == m_stroke)
        return;
    m_stroke = color;
    Q_EMIT colorsChanged();
}

void BubbleBackground::setImage(const QImage &image)
{
    // No equality test here: each call signals and repaints, even for the same image.
    m_image = image;
    Q_EMIT imageChanged();
}

qreal BubbleBackground::horizontalInset() const
{
    return BubbleGeometry::horizontalInset(BubbleGeometry::position(m_pre, m_next));
}

void BubbleBackground::paint(QPainter *painter)
{
    const QSizeF size(width(), height());
    if (size.isEmpty())
        return;
    const BubbleGeometry::Position position = BubbleGeometry::position(m_pre, m_next);
    const QPainterPath outline = BubbleGeometry::drawnOutline(m_direction, position, size);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillPath(outline, m_fill);
    if (!m_image.isNull()) {
        painter->save();
        painter->setClipPath(outline);
        // A 400x200 image on a 100x100 item is scaled to 200x100 and placed at x = (100 - 200) / 2
        // = -50, so 50 is cut off at the left and at the right.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
        const QRectF target((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
            scaled.width(), scaled.height());
        painter->drawImage(target, m_image);
        // Drops the clip before the stroke, which is centred on the outline and would otherwise
        // lose its outer half.
        painter->restore();
    }
    if (m_stroke.alpha() > 0) {
        QPen pen(m_stroke, BubbleGeometry::strokeWidth(position));
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setCapStyle(Qt::FlatCap);
        painter->strokePath(outline, pen);
    }
}

} // namespace mivora

#include "moc_BubbleBackground.cpp"
