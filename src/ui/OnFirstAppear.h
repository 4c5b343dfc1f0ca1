#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

namespace mivora {

class AppearanceWatcher;

// Runs an action the first time an item appears (ui::isAppeared) and never
// again for that object, however often the item disappears and reappears.
// The flag is set before the action runs, so an action that makes the item
// appear again does not run twice. In QML, attached or as an object inside the
// item (several such objects each run once):
//     OnFirstAppear.onAppeared: model.start()
//     Item { OnFirstAppear { onAppeared: ... } OnFirstAppear { onAppeared: ... } }
// In C++: OnFirstAppear::perform(item, [] { ... }). A new object (an item made
// anew) starts with the flag clear. GUI thread only.
class MIVORA_EXPORT OnFirstAppear : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_ATTACHED(OnFirstAppear)
    Q_PROPERTY(bool hasAppeared READ hasAppeared NOTIFY appeared)

public:
    explicit OnFirstAppear(QObject *parent = nullptr);
    static OnFirstAppear *qmlAttachedProperties(QObject *object) { return new OnFirstAppear(object); }

    // Runs `action` (may be empty) on the first appearance of `item`; the
    // returned object belongs to the item.
    static OnFirstAppear *perform(QQuickItem *item, std::function<void()> action);

    bool hasAppeared() const { return m_hasAppeared; }

    void classBegin() override { }
    void componentComplete() override;

signals:
    // Once, on the first appearance.
    void appeared();

private:
    void watch(QQuickItem *item);
    void handleAppearance();

    AppearanceWatcher *m_watcher = nullptr;
    std::function<void()> m_action;
    bool m_hasAppeared = false;
};

} // namespace mivora
