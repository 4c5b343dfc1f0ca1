#pragma once

#include "core/Export.h"
#include "view/chat/bubble/BubbleGeometry.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The background of a message: the outline BubbleGeometry gives for the direction and
// the neighbour flags, filled and stroked, antialiased; `image`, when set, is drawn
// over the fill clipped to the outline (scaled to fill, centred). Fills the item; the
// first and middle outlines leave 2 on each side. The outline is drawn a little
// inside the item (BubbleGeometry::borderInset), so the border has one weight on
// every side. GUI thread.
class MIVORA_EXPORT BubbleBackground : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::ChatBubbleShape::Direction direction READ direction WRITE setDirection NOTIFY shapeChanged)
    Q_PROPERTY(bool pre READ pre WRITE setPre NOTIFY shapeChanged)
    Q_PROPERTY(bool next READ next WRITE setNext NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY colorsChanged)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    // The horizontal inset of the outline (2 for first and middle, else 0).
    Q_PROPERTY(qreal horizontalInset READ horizontalInset NOTIFY shapeChanged)

public:
    explicit BubbleBackground(QQuickItem *parent = nullptr);

    ChatBubbleShape::Direction direction() const { return m_direction; }
    void setDirection(ChatBubbleShape::Direction direction);
    bool pre() const { return m_pre; }
    void setPre(bool pre);
    bool next() const { return m_next; }
    void setNext(bool next);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor &color);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    qreal horizontalInset() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void shapeChanged();
    void colorsChanged();
    void imageChanged();

private:
    ChatBubbleShape::Direction m_direction = ChatBubbleShape::Direction::inbound;
    bool m_pre = false;
    bool m_next = false;
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::transparent;
    QImage m_image;
};

} // namespace mivora
