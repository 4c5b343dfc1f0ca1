/*
 * Holds the process's current notification centre and passes user responses from any centre to its
 * delegate. The D-Bus centre is created on the first current() call unless setCurrent() has
 * installed another.
 */
#include "platform/notifications/UserNotificationCenter.h"

#include "platform/notifications/DBusUserNotificationCenter.h"

namespace mivora {
namespace {

std::shared_ptr<UserNotificationCenter> &currentCenter()
{
    // The pointer is never deleted, so the centre is not destroyed among the statics at exit.
    static auto *center = new std::shared_ptr<UserNotificationCenter>;
    return *center;
}

} // namespace

UNUserNotificationCenterProtocol::~UNUserNotificationCenterProtocol() = default;
UserNotificationCenterDelegate::~UserNotificationCenterDelegate() = default;
UserNotificationCenter::~UserNotificationCenter() = default;

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::current()
{
    std::shared_ptr<UserNotificationCenter> &center = currentCenter();
    if (!center)
        center = std::make_shared<DBusUserNotificationCenter>();
    return center;
}

void UserNotificationCenter::setCurrent(std::shared_ptr<UserNotificationCenter> center)
{
    // The delegate stays with the process's centre.
    std::shared_ptr<UserNotificationCenter> &slot = currentCenter();
    // A delegate already set on the new centre wins; otherwise it takes over the old one's.
    if (slot && center && !center->delegate())
        center->setDelegate(slot->delegate());
    slot = std::move(center);
}

void UserNotificationCenter::deliverResponse(
    const NotificationResponse &response, std::function<void()> completionHandler)
{
    // An empty handler becomes a no-op, so the delegate can call it without checking.
    if (!completionHandler)
        completionHandler = [] {};
    if (m_delegate)
        m_delegate->didReceive(*this, response, std::move(completionHandler));
    else
        completionHandler();
}

} // namespace mivora

#include "moc_UserNotificationCenter.cpp"
