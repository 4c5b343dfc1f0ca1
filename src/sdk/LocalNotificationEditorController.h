#pragma once

#include "core/Export.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

// The logic of the debug screen LocalNotificationEditor: composes one request
// and adds it to a notification centre. New (the defaults: identifier
// "mivora.chat", passive, user info "{}", no trigger, so it is delivered at
// once) or from a pending request (editedRequest), whose trigger it keeps and
// lets change (interval with a 60-second floor, date and time, repeats).
// Saving adds the request: one with the identifier of a pending request
// replaces it, and a refused one leaves the pending request as it was.
// GUI thread.
class MIVORA_EXPORT LocalNotificationEditorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *userNotificationCenter READ userNotificationCenter WRITE setUserNotificationCenter
            NOTIFY userNotificationCenterChanged)
    // A request from LocalNotificationListController::requestAt(): edit mode.
    Q_PROPERTY(QVariant editedRequest READ editedRequest WRITE setEditedRequest NOTIFY fieldsChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY fieldsChanged)
    Q_PROPERTY(QString identifier MEMBER m_identifier NOTIFY fieldsChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY fieldsChanged)
    Q_PROPERTY(QString subtitle MEMBER m_subtitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString bodyString MEMBER m_bodyString NOTIFY fieldsChanged)
    Q_PROPERTY(QString userInfoString MEMBER m_userInfoString NOTIFY fieldsChanged)
    // Undefined (unset) or a whole number.
    Q_PROPERTY(QVariant badge READ badgeValue WRITE setBadgeValue NOTIFY fieldsChanged)
    Q_PROPERTY(QString categoryIdentifier MEMBER m_categoryIdentifier NOTIFY fieldsChanged)
    // Shown as "" while absent; any edit stores a value.
    Q_PROPERTY(QString filterCriteria READ filterCriteriaText WRITE setFilterCriteria NOTIFY fieldsChanged)
    Q_PROPERTY(int interruptionLevel READ interruptionLevelValue WRITE setInterruptionLevelValue NOTIFY
            fieldsChanged)
    Q_PROPERTY(QString launchImageName MEMBER m_launchImageName NOTIFY fieldsChanged)
    Q_PROPERTY(double relevanceScore MEMBER m_relevanceScore NOTIFY fieldsChanged)
    Q_PROPERTY(QString targetContentIdentifier READ targetContentIdentifierText WRITE
            setTargetContentIdentifier NOTIFY fieldsChanged)
    Q_PROPERTY(QString threadIdentifier MEMBER m_threadIdentifier NOTIFY fieldsChanged)
    // Maps with identifier and url (text), display only.
    Q_PROPERTY(QVariantList attachments READ attachmentRows NOTIFY fieldsChanged)
    // "", "timeInterval", "calendar" or "location".
    Q_PROPERTY(QString triggerKind READ triggerKind NOTIFY fieldsChanged)
    Q_PROPERTY(double timeInterval READ timeInterval WRITE setTimeInterval NOTIFY fieldsChanged)
    Q_PROPERTY(bool repeats READ repeats WRITE setRepeats NOTIFY fieldsChanged)
    // The calendar trigger's date ("yyyy-MM-dd") and time ("HH:mm"), local.
    Q_PROPERTY(QString calendarDateText READ calendarDateText WRITE setCalendarDateText NOTIFY fieldsChanged)
    Q_PROPERTY(QString calendarTimeText READ calendarTimeText WRITE setCalendarTimeText NOTIFY fieldsChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY fieldsChanged)

public:
    explicit LocalNotificationEditorController(QObject *parent = nullptr);

    QObject *userNotificationCenter() const { return m_centerObject; }
    void setUserNotificationCenter(QObject *center);

    QVariant editedRequest() const;
    void setEditedRequest(const QVariant &request);
    // Loads every field from the request (edit mode).
    void edit(const NotificationRequest &request);
    bool editing() const { return m_edited.has_value(); }

    const std::optional<qint64> &badge() const { return m_badge; }
    void setBadge(std::optional<qint64> badge);
    const std::optional<QString> &filterCriteria() const { return m_filterCriteria; }
    void setFilterCriteria(const QString &text);
    const std::optional<QString> &targetContentIdentifier() const { return m_targetContentIdentifier; }
    void setTargetContentIdentifier(const QString &text);
    const std::optional<NotificationTrigger> &trigger() const { return m_trigger; }

    QString triggerKind() const;
    double timeInterval() const;
    void setTimeInterval(double seconds);
    bool repeats() const;
    void setRepeats(bool repeats);
    // The calendar trigger's date, or now when its parts name none.
    QDateTime calendarDate() const;
    void setCalendarDate(const QDateTime &date);
    QString calendarDateText() const;
    void setCalendarDateText(const QString &text);
    QString calendarTimeText() const;
    void setCalendarTimeText(const QString &text);

    // Identifier not empty and any of title, subtitle, body not empty.
    bool isValid() const;
    // The user-info text when it is a JSON object, else empty.
    QVariantMap userInfo() const;
    NotificationContent content() const;

    // Adds the request: emits saved() or saveFailed(reason).
    Q_INVOKABLE void save();
    // The same; true when the centre took it.
    QCoro::Task<bool> saveNow();

Q_SIGNALS:
    void userNotificationCenterChanged();
    void fieldsChanged();
    void saved();
    void saveFailed(const QString &reason);

private:
    QVariant badgeValue() const;
    void setBadgeValue(const QVariant &value);
    QString filterCriteriaText() const { return m_filterCriteria.value_or(QString()); }
    QString targetContentIdentifierText() const { return m_targetContentIdentifier.value_or(QString()); }
    int interruptionLevelValue() const { return int(m_interruptionLevel); }
    void setInterruptionLevelValue(int level);
    QVariantList attachmentRows() const;

    QPointer<QObject> m_centerObject;
    std::optional<NotificationRequest> m_edited;
    QString m_identifier = QStringLiteral("mivora.chat");
    QString m_title;
    QString m_subtitle;
    QString m_bodyString;
    QList<NotificationAttachment> m_attachments;
    std::optional<qint64> m_badge;
    QString m_categoryIdentifier;
    std::optional<QString> m_filterCriteria;
    quint64 m_interruptionLevel = quint64(InterruptionLevel::passive);
    QString m_launchImageName;
    double m_relevanceScore = 0;
    std::optional<QString> m_targetContentIdentifier;
    QString m_threadIdentifier;
    QString m_userInfoString = QStringLiteral("{}");
    std::optional<NotificationTrigger> m_trigger;
};

} // namespace mivora
