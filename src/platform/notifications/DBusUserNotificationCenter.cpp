/*
 * Sends notification requests to the desktop service over D-Bus and turns the service's signals
 * back into responses for the delegate. add() shows a request at once or stores it in m_pending,
 * where arm() works out the due time, wait() runs a single-shot timer towards it and fire() shows
 * it. show() files the request in m_shown under the id the service returns, and the two signal
 * slots take it out again to build the response.
 */
#include "platform/notifications/DBusUserNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <algorithm>

namespace mivora {
namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// The longest wait armed at once; longer ones re-arm when it ends.
constexpr qint64 longestWaitMs = 24LL * 3600 * 1000;

// The ampersand goes first, because replacing it last would escape the entities just written:
// "a<b" becomes "a&lt;b", not "a&amp;lt;b".
QString escapedBody(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

} // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(
    QDBusConnection connection, QString service, QObject *parent)
    : UserNotificationCenter(parent)
    , m_connection(std::move(connection))
    , m_service(std::move(service))
{
    m_connection.connect(m_service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(m_service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

DBusUserNotificationCenter::~DBusUserNotificationCenter() = default;

// The answer comes from a GetCapabilities round trip, where an error gives false with the error's
// message. The watcher is a child of this object, so if the centre is destroyed first the
// completion never runs.
void DBusUserNotificationCenter::requestAuthorization(
    int, std::function<void(bool, std::exception_ptr)> completion)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [completion = std::move(completion)](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<QStringList> reply = *finished;
            if (!completion)
                return;
            if (reply.isError())
                completion(false, std::make_exception_ptr(NotificationError(reply.error().message())));
            else
                completion(true, nullptr);
        });
}

QCoro::Task<> DBusUserNotificationCenter::add(NotificationRequest request)
{
    // Validation comes before the erase, so a refused request leaves an earlier pending one with
    // the same identifier in place.
    validateNotificationRequest(request);
    m_pending.erase(request.identifier);
    if (!request.trigger) {
        show(request);
        co_return;
    }
    // This is a fresh entry with a new order number, so adding an identifier again moves it to the
    // end of the pending list.
    Pending &pending = m_pending[request.identifier];
    pending.order = m_nextOrder++;
    pending.request = std::move(request);
    arm(pending);
}

void DBusUserNotificationCenter::removeAllPendingNotificationRequests()
{
    m_pending.clear();
}

QCoro::Task<QList<NotificationRequest>> DBusUserNotificationCenter::pendingNotificationRequests()
{
    std::vector<const Pending *> ordered;
    for (const auto &[identifier, pending] : m_pending)
        ordered.push_back(&pending);
    std::sort(ordered.begin(), ordered.end(),
        [](const Pending *a, const Pending *b) { return a->order < b->order; });
    QList<NotificationRequest> requests;
    for (const Pending *pending : ordered)
        requests.append(pending->request);
    co_return requests;
}

void DBusUserNotificationCenter::removePendingNotificationRequests(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers)
        m_pending.erase(identifier);
}

void DBusUserNotificationCenter::arm(Pending &pending)
{
    const NotificationTrigger &trigger = *pending.request.trigger;
    const QDateTime now = QDateTime::currentDateTime();
    pending.due = QDateTime();
    // An interval counts from now, so a repeating one counts from its last firing; 90.5 seconds
    // becomes 90,500 ms.
    if (const auto *interval = std::get_if<TimeIntervalTrigger>(&trigger))
        pending.due = now.addMSecs(qint64(interval->timeInterval * 1000));
    else if (const auto *calendar = std::get_if<CalendarTrigger>(&trigger))
        pending.due = calendar->dateComponents.nextDate(now).value_or(QDateTime());
    pending.timer.reset();
    if (pending.due.isValid())
        wait(pending); // else a location trigger, or a date that never comes: pending for good
}

void DBusUserNotificationCenter::wait(Pending &pending)
{
    pending.timer.reset(new QTimer(this));
    pending.timer->setSingleShot(true);
    pending.timer->setTimerType(Qt::PreciseTimer);
    // A due time already past gives 0 and fires as soon as the event loop runs. The one-day cap
    // also keeps the value within int: 86,400,000 ms fits, 30 days would not. A request due in 30
    // hours waits 24, then 6.
    const qint64 remaining = std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(pending.due));
    pending.timer->setInterval(int(std::min(remaining, longestWaitMs)));
    const QString identifier = pending.request.identifier;
    connect(pending.timer.get(), &QTimer::timeout, this, [this, identifier] {
        const auto it = m_pending.find(identifier);
        if (it == m_pending.end())
            return;
        // Comparing with the clock again covers both a capped wait and a clock set back meanwhile.
        if (QDateTime::currentDateTime().msecsTo(it->second.due) > 0)
            wait(it->second);
        else
            fire(identifier);
    });
    pending.timer->start();
}

void DBusUserNotificationCenter::fire(const QString &identifier)
{
    const auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    // Copied first because erasing the entry destroys its request, which show() still needs. The
    // trigger can be read because add() stores only requests that have one.
    const NotificationRequest request = it->second.request;
    if (repeats(*request.trigger))
        arm(it->second);
    else
        m_pending.erase(it);
    show(request);
}

void DBusUserNotificationCenter::show(const NotificationRequest &request)
{
    const NotificationContent &content = request.content;
    QString body = content.subtitle;
    if (!content.body.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + content.body;
    QVariantMap hints;
    if (!content.categoryIdentifier.isEmpty())
        hints.insert(QStringLiteral("category"), content.categoryIdentifier);
    // The service expects a byte, hence uchar. Levels 0 and 1 become normal urgency (1), 2 and
    // above critical (2).
    hints.insert(
        QStringLiteral("urgency"), QVariant::fromValue(uchar(content.interruptionLevel >= 2 ? 2 : 1)));
    QDBusMessage call
        = QDBusMessage::createMethodCall(m_service, objectPath, interfaceName, QStringLiteral("Notify"));
    // Notify takes its arguments in this order. Id 0 asks for a new notification instead of
    // replacing one, the empty string is the icon, and -1 leaves the display time to the service.
    call << QCoreApplication::applicationName() << uint(0) << QString() << content.title << escapedBody(body)
         << QStringList {QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    // Only the reply brings the id, so the request is captured by value until then. A failed call
    // records nothing.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, request](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (!reply.isError())
                m_shown.insert(reply.value(), request);
        });
}

void DBusUserNotificationCenter::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // The close that follows an action reports nothing more.
    const NotificationRequest request = it.value();
    m_shown.erase(it);
    const QString action
        = actionKey == QLatin1String("default") ? NotificationResponse::defaultActionIdentifier() : actionKey;
    deliverResponse(NotificationResponse {request, action});
}

void DBusUserNotificationCenter::onNotificationClosed(uint id, uint reason)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    const NotificationRequest request = it.value();
    // The entry goes whatever the reason, so m_shown does not keep notifications that have closed.
    m_shown.erase(it);
    if (reason == 2)
        deliverResponse(NotificationResponse {request, NotificationResponse::dismissActionIdentifier()});
}

} // namespace mivora

#include "moc_DBusUserNotificationCenter.cpp"
