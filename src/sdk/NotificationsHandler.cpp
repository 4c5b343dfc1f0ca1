/*
 * Links the system's notification centre to the shared chat SDK object along two paths.
 * Registration runs from the permission request through a signal to the host, whose token comes
 * back and is added as a device, provided a user is already connected. A tap runs from the
 * delegate callback through payload, action and thread id checks to a change of credentials, a
 * reconnect and the recorded thread. The SDK object is looked up again at each step and not stored
 * here, and deferred work holds the handler by QPointer.
 */
#include "sdk/NotificationsHandler.h"
#include "sdk/NotificationsHandler_p.h"

#include "core/Console.h"
#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "network/ClientError.h"
#include "sdk/AppGroupContainer.h"
#include "sdk/ChatClient.h"
#include "sdk/ChatPushNotificationInfo.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/PushDevice.h"
#include "json/JSON.h"
#include "json/ValueDescription.h"

#include <QPointer>

namespace mivora {
namespace {

// The content as the console shows it, secrets in its user info masked.
QString contentDescription(const NotificationContent &content)
{
    const boost::json::value userInfo = SecretMask::maskJSON(JSON(QVariant(content.userInfo)).object());
    // One call with six arguments fills the places in a single pass, so a title that itself holds
    // "%2" is printed as it is; chained arg calls would replace it.
    return QStringLiteral("<NotificationContent: title: \"%1\", subtitle: \"%2\", body: \"%3\", "
                          "categoryIdentifier: %4, threadIdentifier: %5, userInfo: %6>")
        .arg(content.title, content.subtitle, content.body, content.categoryIdentifier,
            content.threadIdentifier, valueDebugDescription(userInfo));
}

// Thread identifiers name cache files and keychain accounts; none is longer.
constexpr qsizetype maxThreadIdLength = 128;

// Why a tapped thread identifier cannot be taken; nothing when it can.
std::optional<QString> threadIdProblem(const QString &threadId)
{
    if (threadId.isEmpty())
        return QStringLiteral("the thread id is empty");
    if (threadId.size() > maxThreadIdLength)
        return QStringLiteral("the thread id is longer than %1 characters").arg(maxThreadIdLength);
    for (const QChar c : threadId) {
        // The format category covers invisible characters such as the right-to-left override,
        // which could make an identifier look different from what it is.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("the thread id holds a control character");
    }
    // Dots matter only when they are the whole text: ".." is refused, "a..b" passes, and "a/.."
    // already fails on its slash.
    if (threadId.contains(u'/') || threadId.contains(u'\\') || threadId == QLatin1String(".")
        || threadId == QLatin1String(".."))
        return QStringLiteral("the thread id holds a path segment");
    return std::nullopt;
}

// Whether a tap on `threadId` may go on; a refusal is logged with its reason
// (never the identifier, which may hold anything).
bool acceptsTappedThread(const QString &threadId)
{
    const std::optional<QString> problem = threadIdProblem(threadId);
    if (problem)
        sharedLoggerService().global->warning(QStringLiteral("Notification tap refused: ") + *problem);
    return !problem;
}

} // namespace

NotificationsHandler::NotificationsHandler()
{
    UserNotificationCenter::current()->setDelegate(this);
}

NotificationsHandler &NotificationsHandler::shared()
{
    static auto *handler = new NotificationsHandler;
    return *handler;
}

QCoro::Task<> NotificationsHandler::add(NotificationRequest request)
{
    auto call = UserNotificationCenter::current()->add(std::move(request));
    try {
        // The error ends here, so awaiting this task succeeds even when the request was not added.
        co_await std::move(call);
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("Failed to add notification request: ") + errorText(std::current_exception()),
            std::current_exception());
    }
}

void NotificationsHandler::removeAllPendingNotificationRequests()
{
    UserNotificationCenter::current()->removeAllPendingNotificationRequests();
}

QCoro::Task<QList<NotificationRequest>> NotificationsHandler::pendingNotificationRequests()
{
    // Not a coroutine: the caller awaits the centre's own task, so its errors reach the caller,
    // unlike those of add.
    return UserNotificationCenter::current()->pendingNotificationRequests();
}

void NotificationsHandler::removePendingNotificationRequests(const QStringList &identifiers)
{
    UserNotificationCenter::current()->removePendingNotificationRequests(identifiers);
}

void NotificationsHandler::setupRemoteNotifications()
{
    console::debugPrint(QStringLiteral("setupRemoteNotifications"));
    UserNotificationCenter::current()->requestAuthorization(
        UserNotificationCenter::alert | UserNotificationCenter::badge | UserNotificationCenter::sound,
        [self = QPointer<NotificationsHandler>(this)](bool granted, std::exception_ptr) {
            if (!granted)
                return;
            // The handler is tested after the hop, on the thread it lives on, so other work there
            // cannot delete it between the test and the signal.
            runOnMainQueue([self] {
                if (!self)
                    return;
                Q_EMIT self->registerForRemoteNotificationsRequested();
                console::debugPrint(QStringLiteral("registerForRemoteNotifications"));
            });
        });
}

void NotificationsHandler::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    const PushDevice device = PushDevice::apn(deviceToken);
    console::debugPrint(QStringLiteral("Device token: ") + SecretMask::mask(device.deviceId()));
    // A token that arrives before a user is connected is dropped, not kept, so the host must hand
    // it over again after connecting.
    if (!MainMivoraChatSDK::userId()) {
        console::debugPrint(QStringLiteral(
            "cannot add the device without connecting as user first, did you call connectUser"));
        return;
    }
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    if (!sdk)
        return;
    sdk->addDevice(device, [](const std::optional<ClientError> &error) {
        if (error)
            console::debugPrint(
                QStringLiteral("adding a device failed with an error ") + error->description());
    });
}

void NotificationsHandler::didReceive(
    UserNotificationCenter &, const NotificationResponse &response, std::function<void()> completionHandler)
{
    asyncOnMainActor([self = QPointer<NotificationsHandler>(this), response,
                         completionHandler = std::move(completionHandler)]() -> QCoro::Task<> {
        // Stays empty when the handler is gone; the completion handler is still called then.
        std::function<QCoro::Task<>()> handle;
        if (self)
            handle = [self, response] { return self->didReceive(response); };
        // A named task: GCC 12 can destroy temporaries of an awaited call twice.
        auto answer = detail::handleThenComplete(std::move(handle), completionHandler);
        co_await std::move(answer);
    });
}

QCoro::Task<> detail::handleThenComplete(
    std::function<QCoro::Task<>()> handle, std::function<void()> completionHandler)
{
    if (handle) {
        // Covers both the call and the await, since handle may throw before it returns a task.
        try {
            auto handling = handle();
            co_await std::move(handling);
        } catch (...) {
            reportEscapedError(
                QStringLiteral("Error escaped a notification response"), std::current_exception());
        }
    }
    // Success, a caught error and an empty handle all meet here, which gives the single call.
    // Calling an empty std::function would throw, hence the test.
    if (completionHandler)
        completionHandler();
}

QCoro::Task<> NotificationsHandler::didReceive(NotificationResponse response)
{
    const NotificationRequest &request = response.request;
    console::debugPrint(QStringLiteral("🆔 userNotificationCenter(_:didReceive:) Id: ") + request.identifier
        + QStringLiteral(" \n content: ") + contentDescription(request.content));
    std::optional<ChatPushNotificationInfo> info;
    try {
        info.emplace(request.content);
    } catch (const ChatPushNotificationError &e) {
        sharedLoggerService().global->warning(
            QStringLiteral("Notification without a readable chat payload: ") + e.reason());
        co_return;
    }
    if (!info->threadId())
        co_return;
    if (response.actionIdentifier != NotificationResponse::defaultActionIdentifier())
        co_return;
    // Tested before the defaults are read; handleNotificationTap tests again because it is public
    // and can be called without this method.
    if (!acceptsTappedThread(*info->threadId()))
        co_return;
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    const std::unique_ptr<QSettings> defaults
        = userDefaults(sdk ? sdk->applicationGroupIdentifier() : std::nullopt);
    if (!defaults)
        co_return;
    const QVariant stored = defaults->value(ChatClientConfig::currentUserIdRegisteredForPushKey());
    if (!stored.isValid())
        co_return;
    // These credentials carry the identifier alone: token, name and avatar address are absent.
    handleNotificationTap(std::make_shared<const UserCredentials>(stored.toString()), *info->threadId());
}

void NotificationsHandler::handleNotificationTap(
    std::shared_ptr<const UserCredentials> credentials, const QString &threadId)
{
    if (!acceptsTappedThread(threadId))
        return;
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    if (!sdk || !sdk->chatClient())
        return;
    // A copy is changed and set back as a whole before the connect below is started, so the
    // reconnect finds the new user.
    ChatClientConfig config = sdk->chatClient()->config();
    config.setUserCredentials(std::move(credentials));
    sdk->chatClient()->setConfig(std::move(config));
    // Captures nothing and looks the object up when it runs, so if the shared object was replaced
    // meanwhile, the newer one's client connects. The local pointers keep both objects alive
    // during the await.
    asyncOnMainActor([]() -> QCoro::Task<> {
        if (const std::shared_ptr<MainMivoraChatSDK> current = MivoraChatProvider::defaultValue())
            if (const std::shared_ptr<ChatClient> client = current->chatClient())
                co_await client->connect();
    });
    runOnMainQueue([self = QPointer<NotificationsHandler>(this), threadId] {
        if (!self)
            return;
        // Set before the signal so that listeners read the new thread. There is no comparison with
        // the old value: tapping thread "a" twice signals twice.
        self->m_notificationChannelId = threadId;
        Q_EMIT self->notificationChannelIdChanged();
    });
}

} // namespace mivora

#include "moc_NotificationsHandler.cpp"
