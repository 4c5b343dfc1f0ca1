/*
 * Keeps one notification request as separate editable fields and puts them together again for a
 * notification centre. edit() spreads a request over the fields, setters change them singly and
 * announce it with fieldsChanged(), and saveNow() passes the identifier, content() and the trigger
 * to the centre. The trigger is one optional variant, replaced whole on each change; the interval
 * and date setters do nothing unless their own kind is held, so a trigger can be changed here but
 * its kind cannot.
 */
#include "sdk/LocalNotificationEditorController.h"

#include "core/MainThread.h"
#include "network/ClientError.h"
#include "sdk/LocalNotificationListController.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>

namespace mivora {
namespace {

// In seconds. setTimeInterval() applies it to every interval, setRepeats() only when repeating is
// turned on, so a loaded one-shot interval of 5 stays 5 until it is edited.
constexpr double intervalFloor = 60;

} // namespace

LocalNotificationEditorController::LocalNotificationEditorController(QObject *parent)
    : QObject(parent)
{ }

// An object that is no notification centre is ignored and the earlier one stays. Null is accepted
// and clears the centre, after which saveNow() reports a failure.
void LocalNotificationEditorController::setUserNotificationCenter(QObject *center)
{
    if (center == m_centerObject || (center && !asNotificationCenter(center)))
        return;
    m_centerObject = center;
    Q_EMIT userNotificationCenterChanged();
}

// The request as it was loaded: later field changes and saving do not alter it.
QVariant LocalNotificationEditorController::editedRequest() const
{
    return m_edited ? QVariant::fromValue(*m_edited) : QVariant();
}

// A value of another type, an undefined one included, leaves all fields as they are.
void LocalNotificationEditorController::setEditedRequest(const QVariant &request)
{
    if (request.canConvert<NotificationRequest>())
        edit(request.value<NotificationRequest>());
}

// Writes the members directly and emits once at the end, so listeners never see fields of two
// requests mixed.
void LocalNotificationEditorController::edit(const NotificationRequest &request)
{
    const NotificationContent &content = request.content;
    m_edited = request;
    m_identifier = request.identifier;
    m_title = content.title;
    m_subtitle = content.subtitle;
    m_bodyString = content.body;
    m_attachments = content.attachments;
    m_badge = content.badge;
    m_categoryIdentifier = content.categoryIdentifier;
    m_filterCriteria = content.filterCriteria;
    m_interruptionLevel = content.interruptionLevel;
    m_launchImageName = content.launchImageName;
    m_relevanceScore = content.relevanceScore;
    m_targetContentIdentifier = content.targetContentIdentifier;
    m_threadIdentifier = content.threadIdentifier;
    const JSON userInfo {QVariant(content.userInfo)};
    // The text form is what gets edited; userInfo() parses it again when the content is built.
    m_userInfoString
        = userInfo.type() == JSON::Type::dictionary ? prettyPrintedJSONString(userInfo) : QString();
    m_trigger = request.trigger;
    Q_EMIT fieldsChanged();
}

void LocalNotificationEditorController::setBadge(std::optional<qint64> badge)
{
    m_badge = badge;
    Q_EMIT fieldsChanged();
}

QVariant LocalNotificationEditorController::badgeValue() const
{
    return m_badge ? QVariant(*m_badge) : QVariant();
}

void LocalNotificationEditorController::setBadgeValue(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Text that is no whole number clears the badge: "12" stores 12, while "" and "abc" fail the
    // conversion and store nothing.
    setBadge(value.isValid() && !value.isNull() && ok ? std::optional<qint64>(number) : std::nullopt);
}

// Empty text is stored as a present, empty value; only edit() can make the criteria absent again.
void LocalNotificationEditorController::setFilterCriteria(const QString &text)
{
    m_filterCriteria = text;
    Q_EMIT fieldsChanged();
}

void LocalNotificationEditorController::setTargetContentIdentifier(const QString &text)
{
    m_targetContentIdentifier = text;
    Q_EMIT fieldsChanged();
}

void LocalNotificationEditorController::setInterruptionLevelValue(int level)
{
    // The field is unsigned, so a negative level is raised to 0 first; -1 would otherwise wrap to
    // the largest 64-bit value.
    m_interruptionLevel = quint64(std::max(level, 0));
    Q_EMIT fieldsChanged();
}

QVariantList LocalNotificationEditorController::attachmentRows() const
{
    QVariantList rows;
    for (const NotificationAttachment &attachment : m_attachments)
        rows.append(QVariantMap {{QStringLiteral("identifier"), attachment.identifier},
            {QStringLiteral("url"), attachment.url.toString(QUrl::FullyEncoded)}});
    return rows;
}

QString LocalNotificationEditorController::triggerKind() const
{
    if (!m_trigger)
        return {};
    // The index is the position of the held type in the variant, so these cases must follow the
    // order in which NotificationTrigger lists its alternatives.
    switch (m_trigger->index()) {
    case 0:
        return QStringLiteral("timeInterval");
    case 1:
        return QStringLiteral("calendar");
    default:
        return QStringLiteral("location");
    }
}

double LocalNotificationEditorController::timeInterval() const
{
    const auto *interval = m_trigger ? std::get_if<TimeIntervalTrigger>(&*m_trigger) : nullptr;
    return interval ? interval->timeInterval : 0;
}

void LocalNotificationEditorController::setTimeInterval(double seconds)
{
    auto *interval = m_trigger ? std::get_if<TimeIntervalTrigger>(&*m_trigger) : nullptr;
    if (!interval)
        return;
    // The new trigger is complete before the assignment replaces the one that `interval` points
    // into, so reading its repeats flag here is in order. A value of 5 becomes 60, 90 stays 90.
    m_trigger = TimeIntervalTrigger {std::max(seconds, intervalFloor), interval->repeats};
    Q_EMIT fieldsChanged();
}

bool LocalNotificationEditorController::repeats() const
{
    // The qualified name is needed because the member function hides the free one.
    return m_trigger && mivora::repeats(*m_trigger);
}

// Keeps the rest of the trigger and changes only the flag, except that a short interval is raised:
// 30 becomes 60 when repeating is turned on, and stays 60 when it is turned off again.
void LocalNotificationEditorController::setRepeats(bool repeats)
{
    if (!m_trigger)
        return;
    if (const auto *interval = std::get_if<TimeIntervalTrigger>(&*m_trigger)) {
        // A repeating interval under a minute is refused by every centre.
        const double seconds
            = repeats ? std::max(interval->timeInterval, intervalFloor) : interval->timeInterval;
        m_trigger = TimeIntervalTrigger {seconds, repeats};
    } else if (const auto *calendar = std::get_if<CalendarTrigger>(&*m_trigger)) {
        m_trigger = CalendarTrigger {calendar->dateComponents, repeats};
    } else if (const auto *location = std::get_if<LocationTrigger>(&*m_trigger)) {
        m_trigger = LocationTrigger {location->region, repeats};
    }
    Q_EMIT fieldsChanged();
}

// Without a calendar trigger, or a date in it, each call returns the current moment, which the
// text setters below then use for the part they do not change.
QDateTime LocalNotificationEditorController::calendarDate() const
{
    const auto *calendar = m_trigger ? std::get_if<CalendarTrigger>(&*m_trigger) : nullptr;
    const std::optional<QDateTime> date = calendar ? calendar->dateComponents.date() : std::nullopt;
    return date ? date->toLocalTime() : QDateTime::currentDateTime();
}

void LocalNotificationEditorController::setCalendarDate(const QDateTime &date)
{
    const auto *calendar = m_trigger ? std::get_if<CalendarTrigger>(&*m_trigger) : nullptr;
    if (!calendar || !date.isValid())
        return;
    // The parts are taken in the system time zone, to match the local time calendarDate() returns.
    m_trigger = CalendarTrigger {DateComponents::of(date, QTimeZone::systemTimeZone()), calendar->repeats};
    Q_EMIT fieldsChanged();
}

QString LocalNotificationEditorController::calendarDateText() const
{
    return calendarDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Replaces the day and keeps the time: with 09:15 held, "2025-03-01" gives 2025-03-01 09:15. Text
// that names no real day, such as "2025-02-30", is ignored without a signal.
void LocalNotificationEditorController::setCalendarDateText(const QString &text)
{
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        setCalendarDate(QDateTime(day, calendarDate().time()));
}

QString LocalNotificationEditorController::calendarTimeText() const
{
    return calendarDate().toString(QStringLiteral("HH:mm"));
}

void LocalNotificationEditorController::setCalendarTimeText(const QString &text)
{
    // A single "H" accepts "9:05" as well as "09:05". The format has no seconds, so they become 0.
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (time.isValid())
        setCalendarDate(QDateTime(calendarDate().date(), time));
}

// Nothing is trimmed, so a title of blanks counts as filled.
bool LocalNotificationEditorController::isValid() const
{
    return !m_identifier.isEmpty()
        && (!m_title.isEmpty() || !m_subtitle.isEmpty() || !m_bodyString.isEmpty());
}

QVariantMap LocalNotificationEditorController::userInfo() const
{
    const JSON parsed(m_userInfoString.toUtf8());
    if (parsed.type() != JSON::Type::dictionary)
        return {};
    return parsed.toVariant().toMap();
}

// Attachments that are not local files, or whose file is gone, are left out of the result only;
// m_attachments keeps them, so attachmentRows() still lists them.
NotificationContent LocalNotificationEditorController::content() const
{
    NotificationContent content;
    content.title = m_title;
    content.subtitle = m_subtitle;
    content.body = m_bodyString;
    // An attachment is kept while its file is there.
    for (const NotificationAttachment &attachment : m_attachments)
        if (attachment.url.isLocalFile() && QFileInfo::exists(attachment.url.toLocalFile()))
            content.attachments.append(attachment);
    content.badge = m_badge;
    content.categoryIdentifier = m_categoryIdentifier;
    content.interruptionLevel = m_interruptionLevel;
    content.launchImageName = m_launchImageName;
    content.relevanceScore = m_relevanceScore;
    content.targetContentIdentifier = m_targetContentIdentifier;
    content.threadIdentifier = m_threadIdentifier;
    content.userInfo = userInfo();
    content.filterCriteria = m_filterCriteria;
    return content;
}

void LocalNotificationEditorController::save()
{
    // The controller may be gone by the time the task runs, hence the guarded pointer instead of a
    // plain `this`.
    asyncOnMainActor([self = QPointer(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->saveNow();
    });
}

QCoro::Task<bool> LocalNotificationEditorController::saveNow()
{
    UNUserNotificationCenterProtocol *target = asNotificationCenter(m_centerObject);
    if (!target) {
        Q_EMIT saveFailed(QStringLiteral("no notification centre"));
        co_return false;
    }
    // The controller can be destroyed while the coroutine waits for the centre, so `self` must be
    // tested after the wait before any member or signal is used.
    const QPointer<LocalNotificationEditorController> self(this);
    auto add = target->add(NotificationRequest {m_identifier, content(), m_trigger});
    QString failure;
    try {
        co_await std::move(add);
    } catch (...) {
        // Only the text is kept here; the signal has to wait for the test of `self`.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return false;
    if (!failure.isEmpty()) {
        Q_EMIT saveFailed(failure);
        co_return false;
    }
    Q_EMIT saved();
    co_return true;
}

} // namespace mivora

#include "moc_LocalNotificationEditorController.cpp"
