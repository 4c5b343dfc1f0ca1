#pragma once

#include "core/Export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// How far an on-screen keyboard covers the bottom of an item: the height of
// the overlap of the keyboard's rectangle (window coordinates) with the item
// while the keyboard is visible; 0 when hidden, empty, or beside the item.
// The keyboard does not move Qt Quick items; a page insets its content's
// bottom by `inset`:
//
//     KeyboardInset { id: keyboard; item: page }
//     ColumnLayout { anchors.fill: page; anchors.bottomMargin: keyboard.inset }
//
// `item` keeps its own geometry (inset its content, not the item, or the
// overlap would shrink with it). Follows the item's geometry, its window's
// size, and the source's `keyboardRectangle` and `visible` properties: the
// application's input method unless another object with those two properties
// is given (tests). GUI thread only.
class MIVORA_EXPORT KeyboardInset : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal inset READ inset NOTIFY insetChanged)

public:
    explicit KeyboardInset(QObject *parent = nullptr);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    QObject *source() const { return m_source; }
    // Null: the application's input method.
    void setSource(QObject *source);
    qreal inset() const { return m_inset; }

    // The overlap's height of `keyboard` with `item` (both in window coordinates).
    static qreal overlap(const QRectF &item, const QRectF &keyboard);

Q_SIGNALS:
    void itemChanged();
    void sourceChanged();
    void insetChanged();

private:
    Q_INVOKABLE void update();
    void watchWindow();

    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_source;
    QList<QMetaObject::Connection> m_itemConnections;
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<QMetaObject::Connection> m_windowConnections;
    qreal m_inset = 0;
};

} // namespace mivora
