#pragma once

#include "core/Export.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <QList>

#include <optional>

namespace mivora {

// A notification centre that keeps everything in memory (tests and hosts
// without a notification service). Requests with a trigger stay pending until
// respond() or deliverPending() delivers them; a request without trigger is
// delivered at once (it is never pending). Authorization answers what
// setAuthorizationGranted() said (granted by default). GUI thread.
class MIVORA_EXPORT InMemoryUserNotificationCenter : public UserNotificationCenter
{
    Q_OBJECT

public:
    using UserNotificationCenter::UserNotificationCenter;

    void requestAuthorization(int options, std::function<void(bool, std::exception_ptr)> completion) override;
    QCoro::Task<> add(NotificationRequest request) override;
    void removeAllPendingNotificationRequests() override;
    QCoro::Task<QList<NotificationRequest>> pendingNotificationRequests() override;
    void removePendingNotificationRequests(const QStringList &identifiers) override;

    void setAuthorizationGranted(bool granted) { m_granted = granted; }
    // The options of every authorization request so far.
    const QList<int> &authorizationRequests() const { return m_authorizationRequests; }
    // While set, add() fails with this message.
    void setAddFailure(std::optional<QString> message) { m_addFailure = std::move(message); }
    // Requests delivered so far (added without trigger, or delivered by deliverPending()).
    const QList<NotificationRequest> &delivered() const { return m_delivered; }
    // Delivers the pending request (a non-repeating one stops being pending).
    bool deliverPending(const QString &identifier);
    // Reports the user's response to the delegate; `completionHandler` runs when it is handled.
    void respond(const NotificationResponse &response, std::function<void()> completionHandler = {});

private:
    QList<NotificationRequest> m_pending;
    QList<NotificationRequest> m_delivered;
    QList<int> m_authorizationRequests;
    std::optional<QString> m_addFailure;
    bool m_granted = true;
};

} // namespace mivora
