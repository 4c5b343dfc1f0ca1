/*
 * Paints an item with repeated copies of a tinted library image. The setters only store a value,
 * signal and request a repaint; paint() rebuilds the cached tile when name, colour or pixel ratio
 * differs from those it was made with, then draws it in rows.
 */
#include "theme/TintedTiles.h"

#include "theme/ImageResource.h"

#include <QPainter>
#include <QQuickWindow>

namespace mivora {

TintedTiles::TintedTiles(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

void TintedTiles::setImageName(const QString &name)
{
    if (name == m_imageName)
        return;
    m_imageName = name;
    emit imageNameChanged();
    update();
}

void TintedTiles::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void TintedTiles::paint(QPainter *painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (m_tileName != m_imageName || m_tileColor != m_color || m_tileRatio != ratio) {
        m_tile = ImageResource(m_imageName, Bundle::framework()).image(ratio);
        if (!m_tile.isNull()) {
            QPainter tint(&m_tile);
            // SourceIn keeps the tile's alpha and replaces its colour. The rectangle is in logical
            // units because the tile carries a pixel ratio.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(QPointF(0, 0), m_tile.deviceIndependentSize()), m_color);
        }
        // Recorded for a null tile too, so an unknown name is not looked up again on each repaint.
        m_tileName = m_imageName;
        m_tileColor = m_color;
        m_tileRatio = ratio;
    }
    // Also protects the loops below: a null tile has size 0, so their steps would never advance.
    if (m_tile.isNull())
        return;
    // Steps by logical size, so a tile of 23 pixels at ratio 1.5 repeats about every 15.33 units.
    const QSizeF tile = m_tile.deviceIndependentSize();
    for (qreal y = 0; y < height(); y += tile.height())
        for (qreal x = 0; x < width(); x += tile.width())
            painter->drawImage(QPointF(x, y), m_tile);
}

} // namespace mivora

#include "moc_TintedTiles.cpp"
