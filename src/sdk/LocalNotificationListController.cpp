/*
 * Keeps a local copy of a centre's pending requests and offers it as rows. reloadNow() replaces
 * the copy, remove() changes centre and copy together, and removeAll() changes the centre and
 * leaves the copy to a reload.
 */
#include "sdk/LocalNotificationListController.h"

#include "core/MainThread.h"

#include <algorithm>

namespace mivora {

// A cast across to an interface that need not derive from QObject; it goes by the object's real
// type and gives null for null.
UNUserNotificationCenterProtocol *asNotificationCenter(QObject *object)
{
    return dynamic_cast<UNUserNotificationCenterProtocol *>(object);
}

LocalNotificationListController::LocalNotificationListController(QObject *parent)
    : QObject(parent)
{ }

// Changing the centre does not touch the list: the old rows stay until a reload finishes.
void LocalNotificationListController::setUserNotificationCenter(QObject *center)
{
    if (center == m_centerObject || (center && !asNotificationCenter(center)))
        return;
    m_centerObject = center;
    Q_EMIT userNotificationCenterChanged();
}

UNUserNotificationCenterProtocol *LocalNotificationListController::center() const
{
    return asNotificationCenter(m_centerObject);
}

QVariantList LocalNotificationListController::rows() const
{
    QVariantList list;
    for (const NotificationRequest &request : m_requests)
        list.append(QVariantMap {{QStringLiteral("identifier"), request.identifier},
            {QStringLiteral("title"), request.content.title},
            {QStringLiteral("subtitle"), request.content.subtitle},
            {QStringLiteral("body"), request.content.body}});
    return list;
}

void LocalNotificationListController::reload()
{
    asyncOnMainActor([self = QPointer(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->reloadNow();
    });
}

QCoro::Task<> LocalNotificationListController::reloadNow()
{
    UNUserNotificationCenterProtocol *target = center();
    if (!target)
        co_return;
    const QPointer<LocalNotificationListController> self(this);
    QList<NotificationRequest> pending = co_await target->pendingNotificationRequests();
    // The controller may have been destroyed during the wait, so no member is used before this
    // test.
    if (!self)
        co_return;
    m_requests = std::move(pending);
    Q_EMIT requestsChanged();
}

// Offsets may come unsorted, repeated or out of range: with four rows, {3, 1, 3, -1} is reduced to
// {1, 3}. The rows leave the list even when no centre is set.
void LocalNotificationListController::remove(const QList<int> &offsets)
{
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.removeIf([this](int offset) { return offset < 0 || offset >= m_requests.size(); });
    if (sorted.isEmpty())
        return;
    QStringList identifiers;
    for (int offset : sorted)
        identifiers.append(m_requests[offset].identifier);
    if (UNUserNotificationCenterProtocol *target = center())
        target->removePendingNotificationRequests(identifiers);
    // Goes from the highest offset down, because removing row 1 first would move row 3 to position
    // 2.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        m_requests.removeAt(*it);
    Q_EMIT requestsChanged();
}

void LocalNotificationListController::removeAll()
{
    if (UNUserNotificationCenterProtocol *target = center())
        target->removeAllPendingNotificationRequests();
    reload();
}

// A bad index gives an invalid value, which the editor's setEditedRequest() ignores.
QVariant LocalNotificationListController::requestAt(int index) const
{
    if (index < 0 || index >= m_requests.size())
        return {};
    return QVariant::fromValue(m_requests[index]);
}

} // namespace mivora

#include "moc_LocalNotificationListController.cpp"
