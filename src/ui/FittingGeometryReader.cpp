/*
 * Sizes its children during the polish step and reports the last child's size as its own implicit
 * length. Changes to the children, the axis or the reader's size just schedule a polish, so
 * several in one frame cost one measurement. The new implicit length may resize the reader and
 * schedule another polish; the comparison with the stored size ends that loop.
 */
#include "ui/FittingGeometryReader.h"

namespace mivora {

FittingGeometryReader::FittingGeometryReader(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    applyLength();
}

void FittingGeometryReader::setAxis(Qt::Orientation axis)
{
    if (m_axis == axis)
        return;
    m_axis = axis;
    applyLength();
    polish();
    emit axisChanged();
}

void FittingGeometryReader::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        // Drops the implicit size connections, so a child that moved elsewhere no longer triggers
        // measuring here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FittingGeometryReader::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the offered size as it was.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void FittingGeometryReader::updatePolish()
{
    const QList<QQuickItem *> children = childItems();
    QQuickItem *last = nullptr;
    for (QQuickItem *child : children) {
        child->setPosition({0, 0});
        if (m_axis == Qt::Vertical) {
            child->setWidth(width());
            child->setHeight(child->implicitHeight());
        } else {
            child->setHeight(height());
            child->setWidth(child->implicitWidth());
        }
        last = child;
    }
    // Without children the last measurement stands.
    if (!last)
        return;
    const QSizeF size = last->size();
    // QSizeF compares fuzzily, so rounding noise does not start another round.
    if (size != m_measured) {
        m_measured = size;
        applyLength();
        emit measuredSizeChanged();
    }
}

void FittingGeometryReader::applyLength()
{
    if (m_axis == Qt::Vertical) {
        // Zero across the axis clears the length left over from the other axis after a switch.
        setImplicitHeight(m_measured.height());
        setImplicitWidth(0);
    } else {
        setImplicitWidth(m_measured.width());
        setImplicitHeight(0);
    }
}

} // namespace mivora

#include "moc_FittingGeometryReader.cpp"
