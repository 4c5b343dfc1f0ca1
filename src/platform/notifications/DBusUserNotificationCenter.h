#pragma once

#include "core/Export.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QTimer>

#include <map>
#include <memory>

namespace mivora {

// A notification centre on the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). We schedule the
// triggers ourselves: a time-interval or calendar request is pending until its
// timer fires (a repeating one stays pending), a request without trigger is
// shown at once, a location trigger never fires. Shown notifications carry
// the "default" action; the service's ActionInvoked "default" becomes a
// response with the default action identifier, a NotificationClosed with
// reason 2 (dismissed by the user) one with the dismiss action identifier;
// other closes report nothing. The body is sent with &, < and > escaped (the
// service may read markup). Authorization is granted when the service answers.
// GUI thread.
class MIVORA_EXPORT DBusUserNotificationCenter : public UserNotificationCenter
{
    Q_OBJECT

public:
    // `service` names the notification service (tests run their own).
    explicit DBusUserNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
        QString service = QStringLiteral("org.freedesktop.Notifications"), QObject *parent = nullptr);
    ~DBusUserNotificationCenter() override;

    void requestAuthorization(int options, std::function<void(bool, std::exception_ptr)> completion) override;
    QCoro::Task<> add(NotificationRequest request) override;
    void removeAllPendingNotificationRequests() override;
    QCoro::Task<QList<NotificationRequest>> pendingNotificationRequests() override;
    void removePendingNotificationRequests(const QStringList &identifiers) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    // A timer may go while its own timeout runs: it is deleted later (or with the centre).
    struct TimerDeleter
    {
        void operator()(QTimer *timer) const
        {
            timer->stop();
            timer->deleteLater();
        }
    };
    struct Pending
    {
        quint64 order = 0;
        NotificationRequest request;
        QDateTime due;
        std::unique_ptr<QTimer, TimerDeleter> timer;
    };

    // Sets the request's next due time (none: it never fires) and waits for it.
    void arm(Pending &pending);
    void wait(Pending &pending);
    void fire(const QString &identifier);
    void show(const NotificationRequest &request);

    QDBusConnection m_connection;
    QString m_service;
    quint64 m_nextOrder = 0;
    std::map<QString, Pending> m_pending;
    // Shown notifications by the service's id.
    QHash<uint, NotificationRequest> m_shown;
};

} // namespace mivora
