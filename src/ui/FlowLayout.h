#pragma once

#include "core/Export.h"
#include "ui/ChildrenLayout.h"

#include <QtQml/qqmlregistration.h>

namespace mivora {

// The library's customary item spacing for flow layouts.
inline constexpr qreal flowLayoutDefaultItemSpacing = 6;

// Lays its items out in rows from the leading edge (left, or right under
// LayoutMirroring), starting a new row when the next item would overflow the
// width, like words in a paragraph. Every item is
// padded by `itemSpacing` on all sides, so neighbours are twice that apart and
// the block has a margin of `itemSpacing`. A row starts below the tallest item
// of the row before; rows start at the leading edge. The implicit size is the
// block's (the width used for wrapping is the layout's own).
//
//     FlowLayout {
//         width: parent.width
//         itemSpacing: 3
//         model: message.buttons
//         delegate: ServerButton { button: modelData }
//     }
//
// mode scrollable: the layout is as high as its rows (its implicit height);
// mode vstack: given a height of its own, it centres its rows in it.
// GUI thread only.
class MIVORA_EXPORT FlowLayout : public ChildrenLayout
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(qreal itemSpacing READ itemSpacing WRITE setItemSpacing NOTIFY itemSpacingChanged)

public:
    enum class Mode { scrollable, vstack };
    Q_ENUM(Mode)

    explicit FlowLayout(QQuickItem *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    qreal itemSpacing() const { return m_itemSpacing; }
    void setItemSpacing(qreal spacing);

signals:
    void modeChanged();
    void itemSpacingChanged();

protected:
    void arrange(const QList<QQuickItem *> &items) override;
    bool placementDependsOn(const QRectF &newGeometry, const QRectF &oldGeometry) const override;

private:
    Mode m_mode = Mode::scrollable;
    qreal m_itemSpacing = flowLayoutDefaultItemSpacing;
};

} // namespace mivora
