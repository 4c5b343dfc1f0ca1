#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace mivora {

// The one rule for "a view appears": the item is visible (itself and every
// ancestor) in a window that is shown and exposed. It disappears when any of
// these stops holding.
namespace ui {
MIVORA_EXPORT bool isAppeared(const QQuickItem *item);
} // namespace ui

// Follows the rule for one item and reports each change. GUI thread only.
class MIVORA_EXPORT AppearanceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit AppearanceWatcher(QQuickItem *item, QObject *parent = nullptr);

    bool isAppeared() const { return m_appeared; }

signals:
    void appeared();
    void disappeared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    bool m_appeared = false;
};

// In QML: Appear.onAppeared, Appear.onDisappeared, Appear.isAppeared on any item.
class MIVORA_EXPORT Appear : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Appear is an attached property")
    QML_ATTACHED(Appear)
    Q_PROPERTY(bool isAppeared READ isAppeared NOTIFY isAppearedChanged)

public:
    explicit Appear(QObject *parent = nullptr);
    static Appear *qmlAttachedProperties(QObject *object) { return new Appear(object); }

    bool isAppeared() const { return m_watcher && m_watcher->isAppeared(); }

signals:
    void appeared();
    void disappeared();
    void isAppearedChanged();

private:
    AppearanceWatcher *m_watcher = nullptr;
};

} // namespace mivora
