/*
 * Builds the library's entry object and answers questions about the shared one. Both create()
 * forms end in the one that takes a client, which publishes the object through MivoraChatProvider
 * before it adopts the user and sets up notifications. clientKey() and userId() read the shared
 * object, while addDevice() works on the client of the object it is called on. The root view comes
 * from a process-wide factory that has to be registered beforehand.
 */
#include "sdk/MainMivoraChatSDK.h"

#include "core/LoggingCategories.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "sdk/ChatClient.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/NotificationsHandler.h"
#include "sdk/UserSwitch_p.h"
#include "theme/ChatTheme.h"

namespace mivora {

namespace {

// A static inside a function is built on first use, so a factory can be registered during static
// initialisation, whatever the order. It is empty until then.
MainMivoraChatSDK::ContentViewFactory &contentViewFactory()
{
    static MainMivoraChatSDK::ContentViewFactory factory;
    return factory;
}

} // namespace

// `automatic` leaves the switch for the final return, which also answers a value outside the enum.
QString toString(ToolbarItemPlacement placement)
{
    switch (placement) {
    case ToolbarItemPlacement::leading:
        return QStringLiteral("leading");
    case ToolbarItemPlacement::centre:
        return QStringLiteral("centre");
    case ToolbarItemPlacement::trailing:
        return QStringLiteral("trailing");
    case ToolbarItemPlacement::automatic:
        break;
    }
    return QStringLiteral("automatic");
}

// Replaces any earlier factory; an empty one unregisters it, and ChatContentView() then returns
// null.
void MainMivoraChatSDK::setContentViewFactory(ContentViewFactory factory)
{
    contentViewFactory() = std::move(factory);
}

QQuickItem *MainMivoraChatSDK::ChatContentView(std::shared_ptr<ChatTheme> theme, const QVariantList &route,
    ToolbarItemPlacement placement, QQmlComponent *content, QQuickItem *parent)
{
    if (!contentViewFactory()) {
        qCWarning(lcCore, "No root view maker is registered");
        return nullptr;
    }
    // The initialisers must stay in the order in which ChatContentViewArguments declares its
    // fields.
    return contentViewFactory()(ChatContentViewArguments {
        .theme = std::move(theme), .route = route, .placement = placement, .content = content, .parent = parent});
}

MainMivoraChatSDK::MainMivoraChatSDK(std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme)
    : chatClient_(std::move(chatClient))
    , theme_(std::move(theme))
{ }

MainMivoraChatSDK::~MainMivoraChatSDK() = default;

std::shared_ptr<MainMivoraChatSDK> MainMivoraChatSDK::create(
    std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<MainMivoraChatSDK> sdk(new MainMivoraChatSDK(std::move(chatClient), std::move(theme)));
    sharedLoggerService().global->info(QStringLiteral("Configured: MivoraChatSDK.MainMivoraChatSDK"));
    MivoraChatProvider::setDefaultValue(sdk);
    // A null client is allowed: the object is still published, but the signed-in user stays as it
    // was.
    if (sdk->chatClient_)
        adoptSignedInUser(sdk->chatClient_->config());
    MivoraChatProvider::defaultValue()->notificationCenter()->setupRemoteNotifications();
    return sdk;
}

std::shared_ptr<MainMivoraChatSDK> MainMivoraChatSDK::create(const QString &apiKey,
    const std::optional<QString> &applicationGroupIdentifier, const QString &userId,
    std::shared_ptr<ChatTheme> theme)
{
    auto client = std::make_shared<ChatClient>(
        ChatClientConfig::fromStrings(apiKey, applicationGroupIdentifier, userId, std::nullopt));
    return create(std::move(client), std::move(theme));
}

// On an object that is not the shared one, only the stored client changes. A null client is stored
// too and leaves the signed-in user alone.
void MainMivoraChatSDK::setChatClient(std::shared_ptr<ChatClient> chatClient)
{
    chatClient_ = std::move(chatClient);
    if (chatClient_ && MivoraChatProvider::defaultValue().get() == this)
        adoptSignedInUser(chatClient_->config());
}

// The handler is a plain pointer that this class never deletes, so one that was set must outlive
// its use here. Setting null makes the next call fall back to the shared handler.
NotificationsHandler *MainMivoraChatSDK::notificationCenter()
{
    if (!notificationCenter_)
        notificationCenter_ = &NotificationsHandler::shared();
    return notificationCenter_;
}

// Needs a chat client with a configured user. A user without a token gets this one, a differing
// token is replaced, and an equal one causes no write.
void MainMivoraChatSDK::addDevice(const PushDevice &device, const AddDeviceCompletion &completion)
{
    const std::shared_ptr<const UserCredentials> user = chatClient_->config().userCredentials();
    if (user->id().trimmed().isEmpty()) {
        if (completion)
            completion(ClientError(QStringLiteral("User id cannot be empty")));
        return;
    }
    ChatLogger &log = *sharedLoggerService().global;
    const QString &token = device.deviceId();
    std::optional<ClientError> failure;
    if (!user->deviceToken()) {
        log.info(QStringLiteral("Device token not registered, registering: ") + SecretMask::mask(token));
        failure = user->setPushToken(token);
    } else if (*user->deviceToken() != token) {
        // Logged before setPushToken(), while the user still carries the old token.
        log.info(QStringLiteral("Device token outdated: ") + SecretMask::mask(*user->deviceToken())
            + QStringLiteral(", new: ") + SecretMask::mask(token));
        failure = user->setPushToken(token);
    } else {
        log.info(QStringLiteral("Device token already registered: ") + SecretMask::mask(token));
    }
    // `failure` is still empty when the token was already registered, so that case is reported as
    // success.
    if (completion)
        completion(failure);
}

std::optional<QString> MainMivoraChatSDK::clientKey()
{
    // The local shared pointer keeps the entry object alive during the read, even if another one
    // replaces it meanwhile.
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    if (!sdk || !sdk->chatClient_)
        return std::nullopt;
    // apiKey() returns a callable object; the second pair of parentheses obtains the text.
    return sdk->chatClient_->config().apiKey()();
}

std::optional<QString> MainMivoraChatSDK::userId()
{
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    if (!sdk || !sdk->chatClient_)
        return std::nullopt;
    return sdk->chatClient_->config().userId();
}

// The shared object only decides whether there is an answer; the value itself is static in
// ChatClientConfig and does not depend on this object.
std::optional<QString> MainMivoraChatSDK::applicationGroupIdentifier() const
{
    if (!MivoraChatProvider::defaultValue())
        return std::nullopt;
    return ChatClientConfig::applicationGroupIdentifier();
}

} // namespace mivora

#include "moc_MainMivoraChatSDK.cpp"
