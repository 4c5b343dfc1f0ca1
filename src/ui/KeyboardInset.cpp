/*
 * Keeps the height by which the on-screen keyboard overlaps an item. Three lists of connections,
 * for the item, its window and the keyboard source, all lead to update(), which works the overlap
 * out afresh and signals only a change. Each list is dropped before its object is replaced, so an
 * earlier item, window or source no longer triggers updates.
 */
#include "ui/KeyboardInset.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMetaProperty>
#include <QQuickWindow>

namespace mivora {

namespace {

void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace

KeyboardInset::KeyboardInset(QObject *parent)
    : QObject(parent)
{
    // Null selects the application's input method, so a source is set before any item is.
    setSource(nullptr);
}

void KeyboardInset::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    disconnectAll(m_itemConnections);
    m_item = item;
    if (item) {
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                 &QQuickItem::heightChanged})
            m_itemConnections.append(connect(item, signal, this, &KeyboardInset::update));
        m_itemConnections.append(connect(item, &QQuickItem::windowChanged, this, [this] {
            watchWindow();
            update();
        }));
    }
    // Also needed for a null item: it drops the connections to the former item's window.
    watchWindow();
    Q_EMIT itemChanged();
    update();
}

void KeyboardInset::setSource(QObject *source)
{
    QObject *effective = source ? source : static_cast<QObject *>(QGuiApplication::inputMethod());
    if (m_source == effective && m_source)
        return;
    disconnectAll(m_sourceConnections);
    m_source = effective;
    if (effective) {
        const QMetaObject *meta = effective->metaObject();
        // The source's type is known only at run time, so its notify signals are connected as
        // meta-methods; this lookup by name needs update() to stay invokable.
        const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfMethod("update()"));
        for (const char *name : {"keyboardRectangle", "visible"}) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            if (property.hasNotifySignal())
                m_sourceConnections.append(connect(effective, property.notifySignal(), this, slot));
        }
    }
    Q_EMIT sourceChanged();
    update();
}

void KeyboardInset::watchWindow()
{
    disconnectAll(m_windowConnections);
    QQuickWindow *window = m_item ? m_item->window() : nullptr;
    if (!window)
        return;
    m_windowConnections.append(connect(window, &QWindow::widthChanged, this, &KeyboardInset::update));
    m_windowConnections.append(connect(window, &QWindow::heightChanged, this, &KeyboardInset::update));
}

qreal KeyboardInset::overlap(const QRectF &item, const QRectF &keyboard)
{
    if (item.isEmpty() || keyboard.isEmpty())
        return 0;
    // An item from y 0 to 800 and a keyboard from 500 to 800 give 300; a keyboard wholly beside
    // the item gives 0.
    const QRectF common = item.intersected(keyboard);
    return common.isEmpty() ? 0 : common.height();
}

void KeyboardInset::update()
{
    qreal inset = 0;
    if (m_item && m_source && m_source->property("visible").toBool()) {
        // Scene coordinates, to match the keyboard's rectangle, which is in the window's.
        const QRectF itemRect = m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
        inset = overlap(itemRect, m_source->property("keyboardRectangle").toRectF());
    }
    // qFuzzyCompare() is of no use when one side is 0, the usual inset here; adding 1 to both
    // keeps the comparison meaningful.
    if (qFuzzyCompare(inset + 1, m_inset + 1))
        return;
    m_inset = inset;
    Q_EMIT insetChanged();
}

} // namespace mivora

#include "moc_KeyboardInset.cpp"
