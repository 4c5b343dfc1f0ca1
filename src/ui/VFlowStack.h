#pragma once

#include "core/Export.h"
#include "ui/ChildrenLayout.h"

#include <QtQml/qqmlregistration.h>

namespace mivora {

// Places its children one after another in lines, from the leading edge,
// and starts a new line below when the next child would reach the width;
// lines are stacked top to bottom. A child joins a line only while the line
// stays strictly narrower than the width; the first child of a line always
// joins. Each line is aligned in the width by the horizontal part of
// `alignment` (leading, trailing or centred; a line wider than the layout
// sticks out on both sides when centred), each child in its line's height by
// the vertical part (top, bottom or centred); every alignment other than
// those, justify and baseline among them, centres (flow::horizontalAlignment). Leading is Qt.AlignLeft: the
// left edge, or the right edge under LayoutMirroring, where lines run right
// to left (as Qt's own positioners mirror). Without a width of its own (none set, only the
// implicit one) the lines are made for a width of 10.
//
//     VFlowStack { width: 200; alignment: Qt.AlignLeft | Qt.AlignBottom; spacing: 5; ... }
//
// `spacing` sets both spacings. GUI thread only.
class MIVORA_EXPORT VFlowStack : public ChildrenLayout
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(
        qreal horizontalSpacing READ horizontalSpacing WRITE setHorizontalSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal verticalSpacing READ verticalSpacing WRITE setVerticalSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal spacing READ horizontalSpacing WRITE setSpacing NOTIFY spacingChanged)

public:
    static constexpr qreal defaultSpacing = 10;
    // The width lines are made for when the layout has none of its own.
    static constexpr qreal unspecifiedWidth = 10;

    explicit VFlowStack(QQuickItem *parent = nullptr);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    qreal horizontalSpacing() const { return m_horizontalSpacing; }
    void setHorizontalSpacing(qreal spacing);
    qreal verticalSpacing() const { return m_verticalSpacing; }
    void setVerticalSpacing(qreal spacing);
    void setSpacing(qreal spacing);

signals:
    void alignmentChanged();
    void spacingChanged();

protected:
    void arrange(const QList<QQuickItem *> &items) override;
    bool placementDependsOn(const QRectF &newGeometry, const QRectF &oldGeometry) const override;

private:
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    qreal m_horizontalSpacing = defaultSpacing;
    qreal m_verticalSpacing = defaultSpacing;
};

} // namespace mivora
