#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QTimer;
class QQmlEngine;
class QJSEngine;

namespace mivora {

// One clock for every text that shows time passing ("-5 seconds"): `now`
// changes once a second, on the second, for all readers at once; no view needs
// a timer of its own. In QML the singleton SecondClock, as the log rows use it
// (LogViews.offset is RelativeDateText::offset):
//     text: LogViews.offset(date, SecondClock.now)
// It runs from its first use on. GUI thread only.
class MIVORA_EXPORT SecondClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

public:
    static SecondClock *instance();
    static SecondClock *create(QQmlEngine *, QJSEngine *) { return instance(); }

    QDateTime now() const { return m_now; }

signals:
    void nowChanged();

private:
    SecondClock();
    void tick();

    QDateTime m_now;
    QTimer *m_timer;
};

} // namespace mivora
