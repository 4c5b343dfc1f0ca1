/*
 * Stands in for a notification service with two lists: requests with a trigger wait in m_pending,
 * and deliverPending() copies them to m_delivered when told to, since no timer runs here.
 * Responses go straight to the delegate through the base class.
 */
#include "platform/notifications/InMemoryUserNotificationCenter.h"

#include <QPointer>
#include <QTimer>

namespace mivora {

void InMemoryUserNotificationCenter::requestAuthorization(
    int options, std::function<void(bool, std::exception_ptr)> completion)
{
    m_authorizationRequests.append(options);
    // The completion runs from the event loop, after this call has returned, with the grant as it
    // was at the time of the call.
    QTimer::singleShot(0, this, [granted = m_granted, completion = std::move(completion)] {
        if (completion)
            completion(granted, nullptr);
    });
}

QCoro::Task<> InMemoryUserNotificationCenter::add(NotificationRequest request)
{
    if (m_addFailure)
        throw NotificationError(*m_addFailure);
    validateNotificationRequest(request);
    if (!request.trigger) {
        removePendingNotificationRequests({request.identifier});
        m_delivered.append(std::move(request));
        co_return;
    }
    // A request with a known identifier takes over the old one's place in the list, so identifiers
    // stay unique among pending requests.
    for (NotificationRequest &pending : m_pending) {
        if (pending.identifier == request.identifier) {
            pending = std::move(request);
            co_return;
        }
    }
    m_pending.append(std::move(request));
}

void InMemoryUserNotificationCenter::removeAllPendingNotificationRequests()
{
    m_pending.clear();
}

QCoro::Task<QList<NotificationRequest>> InMemoryUserNotificationCenter::pendingNotificationRequests()
{
    co_return std::as_const(m_pending);
}

void InMemoryUserNotificationCenter::removePendingNotificationRequests(const QStringList &identifiers)
{
    m_pending.removeIf([&identifiers](const NotificationRequest &request) {
        return identifiers.contains(request.identifier);
    });
}

bool InMemoryUserNotificationCenter::deliverPending(const QString &identifier)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].identifier != identifier)
            continue;
        // The copy is needed because removeAt() destroys the element. The trigger can be read
        // because add() puts only requests with one in this list.
        const NotificationRequest request = m_pending[i];
        if (!repeats(*request.trigger))
            m_pending.removeAt(i);
        m_delivered.append(request);
        return true;
    }
    return false;
}

void InMemoryUserNotificationCenter::respond(
    const NotificationResponse &response, std::function<void()> completionHandler)
{
    deliverResponse(response, std::move(completionHandler));
}

} // namespace mivora

#include "moc_InMemoryUserNotificationCenter.cpp"
