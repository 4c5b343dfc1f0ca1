#pragma once

#include "core/Export.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The object as a notification centre; null when it is none.
MIVORA_EXPORT UNUserNotificationCenterProtocol *asNotificationCenter(QObject *object);

// The logic of the debug screen LocalNotificationList: the pending requests of
// a notification centre (any UNUserNotificationCenterProtocol QObject: a
// UserNotificationCenter or the NotificationsHandler), in the centre's order.
// Reloads may overlap; the last to finish decides the list. GUI thread.
class MIVORA_EXPORT LocalNotificationListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *userNotificationCenter READ userNotificationCenter WRITE setUserNotificationCenter
            NOTIFY userNotificationCenterChanged)
    // One map per request: identifier, title, subtitle, body.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY requestsChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY requestsChanged)

public:
    explicit LocalNotificationListController(QObject *parent = nullptr);

    QObject *userNotificationCenter() const { return m_centerObject; }
    // Ignored unless the object is a notification centre.
    void setUserNotificationCenter(QObject *center);

    const QList<NotificationRequest> &notificationRequests() const { return m_requests; }
    QVariantList rows() const;
    bool isEmpty() const { return m_requests.isEmpty(); }

    // Replaces the list with the centre's pending requests, later.
    Q_INVOKABLE void reload();
    QCoro::Task<> reloadNow();
    // Removes the rows at these offsets, from the centre (one call) and from the list.
    Q_INVOKABLE void remove(const QList<int> &offsets);
    // Removes every pending request of the centre, then reloads.
    Q_INVOKABLE void removeAll();
    // The request of a row, for the editor (LocalNotificationEditorController::editedRequest).
    Q_INVOKABLE QVariant requestAt(int index) const;

Q_SIGNALS:
    void userNotificationCenterChanged();
    void requestsChanged();

private:
    UNUserNotificationCenterProtocol *center() const;

    QPointer<QObject> m_centerObject;
    QList<NotificationRequest> m_requests;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::NotificationRequest)
