#pragma once

#include "core/Export.h"
#include "platform/notifications/Notification.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace mivora {

// The four request operations every notification centre offers (and the
// library's NotificationsHandler forwards): add a request (one with the
// identifier of a pending request replaces it), remove all pending ones, list
// the pending ones in the order they were added, remove some by identifier.
// Call on the GUI thread.
class MIVORA_EXPORT UNUserNotificationCenterProtocol
{
public:
    virtual ~UNUserNotificationCenterProtocol();
    // Throws NotificationError when the request is refused; the pending
    // request with that identifier, if any, then stays.
    virtual QCoro::Task<> add(NotificationRequest request) = 0;
    virtual void removeAllPendingNotificationRequests() = 0;
    virtual QCoro::Task<QList<NotificationRequest>> pendingNotificationRequests() = 0;
    virtual void removePendingNotificationRequests(const QStringList &identifiers) = 0;
};

class UserNotificationCenter;

// Receives the user's responses to delivered notifications. `completionHandler`
// must be called exactly once when the response has been handled.
class MIVORA_EXPORT UserNotificationCenterDelegate
{
public:
    virtual ~UserNotificationCenterDelegate();
    virtual void didReceive(UserNotificationCenter &center, const NotificationResponse &response,
        std::function<void()> completionHandler)
        = 0;
};

// A notification centre: schedules requests by their triggers, delivers them
// and reports the user's responses to its delegate. Lives on the GUI thread.
class MIVORA_EXPORT UserNotificationCenter : public QObject, public UNUserNotificationCenterProtocol
{
    Q_OBJECT

public:
    enum AuthorizationOption { badge = 1, sound = 2, alert = 4 };

    using QObject::QObject;
    ~UserNotificationCenter() override;

    // The process's centre: the desktop's notification service on the session
    // bus unless another was set. GUI thread.
    static std::shared_ptr<UserNotificationCenter> current();
    static void setCurrent(std::shared_ptr<UserNotificationCenter> center);

    // Asks for permission to show notifications with `options`; `completion`
    // gets whether it was granted (and an error when the answer failed). It
    // runs later, on the GUI thread, never inside this call.
    virtual void requestAuthorization(
        int options, std::function<void(bool granted, std::exception_ptr error)> completion)
        = 0;

    // Not owned; cleared when it is destroyed only if the owner clears it.
    UserNotificationCenterDelegate *delegate() const { return m_delegate; }
    void setDelegate(UserNotificationCenterDelegate *delegate) { m_delegate = delegate; }

protected:
    // Hands a response to the delegate (the completion does nothing else).
    void deliverResponse(const NotificationResponse &response, std::function<void()> completionHandler = {});

private:
    UserNotificationCenterDelegate *m_delegate = nullptr;
};

} // namespace mivora
