#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QAbstractItemModel;
class QModelIndex;
class QQuickItem;
class QQuickWindow;

namespace mivora {

// Tab and Shift+Tab through the controls of a ListView's rows (the items of a
// row that take the focus on Tab) in the order the rows show, top to bottom,
// also in a list laid out from the bottom up, and over rows the list has not
// made yet: the stop's row is made and the list scrolls, leaving room for the
// focus ring (and clear of `clearOf`, an item over the list such as a floating
// button), before the stop takes the focus. Tab into the list lands on the
// first stop in view, Shift+Tab into it on the last (without one there: the
// nearest on the way, else the nearest the other way); past the ends the focus
// leaves the list as Qt's chain would.
// It only redirects a move Qt's focus chain makes for a Tab that the focused
// item left unhandled, and only one into, inside, out of or over its list: a
// key the focused item takes never reaches it.
// `stopRole` names a model role that is false for the rows that hold no stop:
// those are passed over without being made, whatever their number (the rows
// that may hold one are read from the model on the first key, then kept from
// its changes). Without it the search goes over the rows already made and a
// screen more, then leaves the list as Qt's chain would.
//     ListView { ListTabOrder { stopRole: "mayHoldStop" } }
// GUI thread.
class MIVORA_EXPORT ListTabOrder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString stopRole READ stopRole WRITE setStopRole NOTIFY stopRoleChanged)
    Q_PROPERTY(QQuickItem *clearOf READ clearOf WRITE setClearOf NOTIFY clearOfChanged)
    Q_MOC_INCLUDE(<QQuickItem>)

public:
    explicit ListTabOrder(QObject *parent = nullptr);
    ~ListTabOrder() override;

    QString stopRole() const { return m_stopRole; }
    void setStopRole(const QString &role);
    QQuickItem *clearOf() const;
    void setClearOf(QQuickItem *item);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void stopRoleChanged();
    void clearOfChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A Tab on its way to the focused item, and where Qt's chain would take it.
    struct Pending
    {
        QPointer<QQuickItem> from;
        QPointer<QQuickItem> expected;
        qreal viewTop = 0;
        bool forward = true;
    };

    void watch(QQuickWindow *window);
    // The Tab has been handled by the window's items: redirects Qt's move.
    void afterTab();
    // Whether Qt's move from `from` to `to` enters, leaves, stays in or
    // passes over the list.
    bool concerns(QQuickItem *from, QQuickItem *to, bool forward) const;
    // The stop Tab (`forward`) or Shift+Tab goes to from `focus`, the list at
    // `viewTop`; else the first item past the list.
    QQuickItem *target(QQuickItem *focus, bool forward, qreal viewTop);
    // The first stop, going down (or up) the rows from `index` on, that `take`
    // accepts; null when none (or none within reach without the stop role).
    QQuickItem *find(int index, bool down, qreal viewTop, const std::function<bool(QQuickItem *)> &take);
    // Follows the list's model and reads the rows that may hold a stop when
    // they are not known yet.
    void readStopRole();
    bool mayHoldStop(int row) const;
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsRemoved(const QModelIndex &parent, int first, int last);
    void rowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    // The first row from `row` on, going by `delta` (1 or -1), that may hold
    // a stop; -1 when none.
    int nextStopRow(int row, int delta) const;
    // The first item of the focus chain outside the list, from `from` on.
    QQuickItem *pastList(QQuickItem *from, bool forward) const;
    QList<QQuickItem *> stopsOf(QQuickItem *row) const;
    // The row (delegate) holding `item`; null when it is in no row.
    QQuickItem *rowOf(QQuickItem *item) const;
    int indexOf(QQuickItem *row) const;
    QQuickItem *madeRow(int index) const;
    // The row at `index`, made (and the list moved to it) when it is not yet.
    QQuickItem *rowAt(int index);
    // The index of the topmost (or bottommost) row in view; -1 when none.
    int edgeRow(bool top, qreal viewTop) const;
    // The change of index going down (or up) the rows: 1 or -1.
    int stepOf(bool down) const;
    // The next row's index below (or above) `index`; -1 past the end.
    int step(int index, bool down) const;
    // `item`'s box in the list's content.
    QRectF boxOf(QQuickItem *item) const;
    // Scrolls from `viewTop` (the content's y at the view's top) just enough
    // to show `item` with room for its ring, clear of `clearOf`.
    void show(QQuickItem *item, qreal viewTop);

    QPointer<QQuickItem> m_list;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_clearOf;
    QString m_stopRole;
    QPointer<QAbstractItemModel> m_model;
    int m_role = -1;
    // The model's rows that may hold a stop, ascending, kept up to date with
    // its changes once read.
    QList<int> m_stopRows;
    bool m_stopRowsRead = false;
    Pending m_pending;
};

} // namespace mivora
