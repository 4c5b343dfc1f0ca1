/*
 * Passes the items' current sizes to flow::placeRows() and moves the items to the resulting
 * positions, without resizing them. The block's size becomes the implicit size, while wrapping
 * uses the layout's actual width.
 */
#include "ui/FlowLayout.h"

#include "ui/FlowArithmetic.h"

namespace mivora {

FlowLayout::FlowLayout(QQuickItem *parent)
    : ChildrenLayout(parent)
{ }

void FlowLayout::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    relayout();
    emit modeChanged();
}

void FlowLayout::setItemSpacing(qreal spacing)
{
    if (m_itemSpacing == spacing)
        return;
    m_itemSpacing = spacing;
    relayout();
    emit itemSpacingChanged();
}

bool FlowLayout::placementDependsOn(const QRectF &newGeometry, const QRectF &oldGeometry) const
{
    // Width decides wrapping and mirroring; height matters solely for centring the rows.
    return newGeometry.width() != oldGeometry.width()
        || (m_mode == Mode::vstack && newGeometry.height() != oldGeometry.height());
}

void FlowLayout::arrange(const QList<QQuickItem *> &items)
{
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QQuickItem *item : items)
        sizes.append(item->size());
    const flow::Placement placement = flow::placeRows(sizes, width(), m_itemSpacing);
    // Needs a height that was set explicitly. Rows 80 high in a height of 50 give -15, so they
    // overflow equally above and below.
    const qreal top = m_mode == Mode::vstack && heightValid() ? (height() - placement.size.height()) / 2 : 0;
    const bool mirrored = isMirrored();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QPointF at = placement.positions[i] + QPointF(m_itemSpacing, top + m_itemSpacing);
        // Right to left: rows start at the right edge.
        if (mirrored)
            at.setX(width() - at.x() - items[i]->width());
        items[i]->setPosition(at);
    }
    setImplicitSize(placement.size.width(), placement.size.height());
}

} // namespace mivora

#include "moc_FlowLayout.cpp"
