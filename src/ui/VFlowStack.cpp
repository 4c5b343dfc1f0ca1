#include "ui/VFlowStack.h"

#include "ui/FlowArithmetic.h"

namespace mivora {

VFlowStack::VFlowStack(QQuickItem *parent)
    : ChildrenLayout(parent)
{ }

void VFlowStack::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    relayout();
    emit alignmentChanged();
}

void VFlowStack::setHorizontalSpacing(qreal spacing)
{
    if (m_horizontalSpacing == spacing)
        return;
    m_horizontalSpacing = spacing;
    relayout();
    emit spacingChanged();
}

void VFlowStack::setVerticalSpacing(qreal spacing)
{
    if (m_verticalSpacing == spacing)
        return;
    m_verticalSpacing = spacing;
    relayout();
    emit spacingChanged();
}

void VFlowStack::setSpacing(qreal spacing)
{
    setHorizontalSpacing(spacing);
    setVerticalSpacing(spacing);
}

bool VFlowStack::placementDependsOn(const QRectF &newGeometry, const QRectF &oldGeometry) const
{
    // Without a width of its own the lines do not follow the width.
    return widthValid() && newGeometry.width() != oldGeometry.width();
}

void VFlowStack::arrange(const QList<QQuickItem *> &items)
{
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QQuickItem *item : items)
        sizes.append(item->size());
    // Lines are made for the width they are placed in.
    const qreal limit = widthValid() ? width() : unspecifiedWidth;
    const QList<flow::Line> lines = flow::lines(sizes, limit, m_horizontalSpacing);
    const QSizeF size = flow::linesSize(lines, m_verticalSpacing);
    const flow::HorizontalAlignment horizontal = flow::horizontalAlignment(m_alignment);
    const flow::VerticalAlignment vertical = flow::verticalAlignment(m_alignment);
    const qreal boundsWidth = widthValid() ? width() : size.width();
    const QList<QPointF> positions
        = flow::placeLines(lines, boundsWidth, horizontal, vertical, m_verticalSpacing);
    // Right to left: the placement is mirrored in the bounds, so leading is
    // the right edge and children run from right to left.
    const bool mirrored = isMirrored();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QPointF at = positions[i];
        if (mirrored)
            at.setX(boundsWidth - at.x() - items[i]->width());
        items[i]->setPosition(at);
    }
    setImplicitSize(size.width(), size.height());
}

} // namespace mivora

#include "moc_VFlowStack.cpp"
