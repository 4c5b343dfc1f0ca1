#pragma once

#include "core/Export.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "sdk/UserCredentials.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// The library's one contact with the notification system: the delegate of
// the process's notification centre (UserNotificationCenter::current()). It
// asks for permission and then asks the host to register for remote
// notifications; it takes the push token the host obtained and records it on
// the shared entry object's user; and it turns a tap on a chat notification
// into a reconnect of the chat client as the user stored for push
// ("currentUserIdRegisteredForPush" in the app group's defaults), recording
// the tapped thread in notificationChannelId. A tap whose thread identifier is
// empty, longer than 128 characters, or holds a control character or a path
// segment is refused; a notification without a readable chat payload changes
// nothing. Both leave a warning line with the reason on the global logger. It forwards the four request
// operations to the current centre, so it serves the debug screens too.
//
// It acts for the entry object that is shared when it acts. GUI thread.
class MIVORA_EXPORT NotificationsHandler : public QObject,
                                           public UNUserNotificationCenterProtocol,
                                           public UserNotificationCenterDelegate
{
    Q_OBJECT
    // The thread of the last tapped chat notification; empty before one.
    Q_PROPERTY(
        QString notificationChannelId READ notificationChannelIdText NOTIFY notificationChannelIdChanged)

public:
    // The one handler, made on first use (GUI thread); the delegate of the current centre.
    static NotificationsHandler &shared();

    // A failed add is logged on the global logger ("Failed to add notification
    // request: ") and not passed on.
    QCoro::Task<> add(NotificationRequest request) override;
    void removeAllPendingNotificationRequests() override;
    QCoro::Task<QList<NotificationRequest>> pendingNotificationRequests() override;
    void removePendingNotificationRequests(const QStringList &identifiers) override;

    // Requests permission (alert, badge, sound); when granted, emits
    // registerForRemoteNotificationsRequested on the GUI thread.
    void setupRemoteNotifications();
    // The host's push token: recorded through MainMivoraChatSDK::addDevice.
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);

    // The response handler; never throws.
    QCoro::Task<> didReceive(NotificationResponse response);
    // The delegate callback: runs the response handler on the GUI thread, then
    // the completion handler, exactly once whatever the handler does.
    void didReceive(UserNotificationCenter &center, const NotificationResponse &response,
        std::function<void()> completionHandler) override;

    // Swaps the client's user credentials, reconnects it and records the
    // thread; refuses (warning line) a thread identifier a tap cannot name.
    void handleNotificationTap(std::shared_ptr<const UserCredentials> credentials, const QString &threadId);

    const std::optional<QString> &notificationChannelId() const { return m_notificationChannelId; }

Q_SIGNALS:
    // The host registers for remote notifications with its push service and
    // hands the token to didRegisterForRemoteNotifications().
    void registerForRemoteNotificationsRequested();
    void notificationChannelIdChanged();

private:
    NotificationsHandler();
    QString notificationChannelIdText() const { return m_notificationChannelId.value_or(QString()); }

    std::optional<QString> m_notificationChannelId;
};

} // namespace mivora
