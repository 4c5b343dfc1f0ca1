#pragma once

#include "core/Export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class AppearanceWatcher;

// Reports taps on the system status bar to an item, without scrolling
// anything: StatusBarTap.onTapped: ... on any item. Reported only while the
// item appears (Appear). Desktop windows have no status bar: taps come from the
// installed StatusBarBackend. GUI thread only.
class MIVORA_EXPORT StatusBarTap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("StatusBarTap is an attached property")
    QML_ATTACHED(StatusBarTap)

public:
    explicit StatusBarTap(QObject *parent = nullptr);
    static StatusBarTap *qmlAttachedProperties(QObject *object) { return new StatusBarTap(object); }

signals:
    void tapped();

private:
    AppearanceWatcher *m_watcher = nullptr;
};

} // namespace mivora
