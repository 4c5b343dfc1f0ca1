#pragma once

#include "core/Export.h"

#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// A reader that fits its content along one axis: the items inside are laid at
// its top-left, given the reader's own length across the axis and their ideal
// (implicit) length along it; the reader then takes, as its implicit length
// along the axis, the last measured length of the last item inside (10 until
// the first measurement). Across the axis it has no length of its own and
// takes what its parent gives it. The items read the offered size from the
// reader's width and height. GUI thread only.
class MIVORA_EXPORT FittingGeometryReader : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Orientation axis READ axis WRITE setAxis NOTIFY axisChanged)
    Q_PROPERTY(QSizeF measuredSize READ measuredSize NOTIFY measuredSizeChanged)

public:
    static constexpr qreal initialLength = 10;

    explicit FittingGeometryReader(QQuickItem *parent = nullptr);

    Qt::Orientation axis() const { return m_axis; }
    void setAxis(Qt::Orientation axis);
    QSizeF measuredSize() const { return m_measured; }

signals:
    void axisChanged();
    void measuredSizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void applyLength();

    Qt::Orientation m_axis = Qt::Vertical;
    QSizeF m_measured {initialLength, initialLength};
};

} // namespace mivora
