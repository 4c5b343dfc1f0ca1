#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace mivora {

// Tab and Shift+Tab through the controls of a ListView's rows (the items of a
// row that take the focus on Tab) in the order the rows show, top to bottom,
// also in a list laid out from the bottom up, and over rows the list has not
// made yet: the stop's row is made and the list scrolls, leaving room for the
// focus ring, before the stop takes the focus. Tab into the list lands on the
// first stop in view, Shift+Tab into it on the last (without one there: the
// nearest on the way, else the nearest the other way); past the ends the focus
// leaves the list as Qt's chain would. Declared in the list.
//     ListView { ListTabOrder {} }
// GUI thread.
class MIVORA_EXPORT ListTabOrder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    explicit ListTabOrder(QObject *parent = nullptr);
    ~ListTabOrder() override;

    void classBegin() override { }
    void componentComplete() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    // The stop Tab (`forward`) or Shift+Tab goes to from `focus`; null to
    // leave the move to Qt.
    QQuickItem *target(QQuickItem *focus, bool forward);
    // The first stop, going down (or up) the rows from `index` on, that `take`
    // accepts; null when none.
    QQuickItem *find(int index, bool down, const std::function<bool(QQuickItem *)> &take);
    // The first item of the focus chain outside the list, from `from` on.
    QQuickItem *pastList(QQuickItem *from, bool forward) const;
    QList<QQuickItem *> stopsOf(QQuickItem *row) const;
    // The row (delegate) holding `item` and its index; -1 when it is no row.
    QQuickItem *rowOf(QQuickItem *item) const;
    int indexOf(QQuickItem *row) const;
    // The row at `index`, made (and the list moved to it) when it is not yet.
    QQuickItem *rowAt(int index);
    // The index of the topmost (or bottommost) row in view; -1 when none.
    int edgeRow(bool top) const;
    // The next row's index below (or above) `index`; -1 past the end.
    int step(int index, bool down) const;
    // `item`'s box in the list's content.
    QRectF boxOf(QQuickItem *item) const;
    // Scrolls from `viewTop` (the content's y at the view's top) just enough
    // to show `item` with room for its ring.
    void show(QQuickItem *item, qreal viewTop);

    QPointer<QQuickItem> m_list;
    QPointer<QQuickWindow> m_window;
};

} // namespace mivora
