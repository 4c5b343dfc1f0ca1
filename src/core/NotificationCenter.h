#pragma once

#include "core/Export.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace mivora {

// Names of the library's in-process notifications.
namespace notifications {
// "Action" and "PostRate": public names of the rating flow for hosts; the
// library itself neither posts nor observes them.
MIVORA_EXPORT QString userAction();
MIVORA_EXPORT QString postRate();
// A rating went out on a connected chat's socket; no object, the user info
// {"eventId": the rating's event id}.
MIVORA_EXPORT QString didPostRate();
} // namespace notifications

// The in-process notification centre: posts named notifications, with an
// optional object and user info, to whoever observes them. `post` may be
// called from any thread; the signal is emitted on the posting thread, so an
// observer on another thread receives it queued on its own thread (in the
// order posted from one thread). The default centre lives on the GUI thread.
class MIVORA_EXPORT NotificationCenter : public QObject
{
    Q_OBJECT

public:
    explicit NotificationCenter(QObject *parent = nullptr);

    // The process-wide centre, created on first use (any thread).
    static NotificationCenter &default_();

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    // Calls `observer` on the thread of `context` for every notification named
    // `name`, until `context` is destroyed or the connection is removed.
    QMetaObject::Connection addObserver(const QString &name, const QObject *context,
        std::function<void(const QVariant &object, const QVariantMap &userInfo)> observer);

Q_SIGNALS:
    void posted(const QString &name, const QVariant &object, const QVariantMap &userInfo);
};

} // namespace mivora
