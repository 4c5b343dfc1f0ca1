#pragma once

#include "core/Export.h"

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace mivora {

// Ends text editing when the user taps on the area or drags across it.
// It watches the pointer events of the items inside without taking them:
// controls keep their clicks and inner lists still flick.
// - A tap on the area itself (where no item inside takes the press, or only a
//   list to flick; released within 5 px of the press) ends editing wherever it
//   happens (ui::endEditing).
// - A drag, once it has moved 10 px from where it began, ends editing in the
//   key window at every further move. A drag that begins on the item being
//   edited is left to it (mouse selection of text), and ends nothing.
// GUI thread only.
class MIVORA_EXPORT KeyboardDismissArea : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum class Trigger { tap, drag };
    Q_ENUM(Trigger)

    static constexpr qreal dragDistance = 10;
    static constexpr qreal tapSlop = 5;

    explicit KeyboardDismissArea(QQuickItem *parent = nullptr);

    // Replaces what a tap or a drag does, for every area, until set back to
    // empty. The host sets it before the first area is shown.
    static void setReplacement(std::function<void(Trigger)> replacement);

signals:
    // After each tap or drag move that ended editing.
    void dismissed(mivora::KeyboardDismissArea::Trigger trigger);

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;

private:
    void pressed(QQuickItem *target, QPointF scenePosition, bool onSelf);
    void moved(QPointF scenePosition);
    void released();
    void dismiss(Trigger trigger);

    bool m_tracking = false;
    bool m_onSelf = false;
    bool m_onEditedItem = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPointF m_start;
};

} // namespace mivora
