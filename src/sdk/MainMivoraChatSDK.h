#pragma once

#include "core/Export.h"
#include "network/ClientError.h"
#include "sdk/PushDevice.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQuickItem;

namespace mivora {

class ChatClient;
class ChatTheme;
class NotificationsHandler;

// Where the host's toolbar items sit in the root view's navigation bar;
// automatic is trailing.
enum class ToolbarItemPlacement { automatic, leading, centre, trailing };
// "automatic", "leading", "centre", "trailing": the root view's toolbarPlacement.
MIVORA_EXPORT QString toString(ToolbarItemPlacement placement);

// What the root view is built from (see MainMivoraChatSDK::ChatContentView).
struct MIVORA_EXPORT ChatContentViewArguments
{
    std::shared_ptr<ChatTheme> theme;
    QVariantList route;
    ToolbarItemPlacement placement = ToolbarItemPlacement::automatic;
    QQmlComponent *content = nullptr;
    QQuickItem *parent = nullptr;
};

// The object a host app creates to start the library. It owns the chat client,
// the theme and (made on first use) the notification handler. Creating one
// makes it the process-wide shared entry object (MivoraChatProvider), replacing
// an earlier one, makes its client's user the signed-in one (SignedInUser: the
// chats of another user end) and asks for notification permission. Nothing is loaded from
// the server here; the root view starts ChatClient::connect().
//
// Create and use it on the GUI thread.
class MIVORA_EXPORT MainMivoraChatSDK : public QObject
{
    Q_OBJECT

public:
    // Designated: stores client and theme, logs "Configured: ", becomes the
    // shared entry object and sets up remote notifications.
    static std::shared_ptr<MainMivoraChatSDK> create(
        std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme);
    // From texts: a configuration (user without token, the app group made the
    // process-wide one) and a client for it, then the designated form.
    static std::shared_ptr<MainMivoraChatSDK> create(const QString &apiKey,
        const std::optional<QString> &applicationGroupIdentifier, const QString &userId,
        std::shared_ptr<ChatTheme> theme);
    ~MainMivoraChatSDK() override;

    std::shared_ptr<ChatClient> chatClient() const { return chatClient_; }
    // On the shared entry object a client of another user is a switch (SignedInUser).
    void setChatClient(std::shared_ptr<ChatClient> chatClient);
    std::shared_ptr<ChatTheme> theme() const { return theme_; }
    void setTheme(std::shared_ptr<ChatTheme> theme) { theme_ = std::move(theme); }
    // NotificationsHandler::shared() on first read, unless one was set.
    NotificationsHandler *notificationCenter();
    void setNotificationCenter(NotificationsHandler *handler) { notificationCenter_ = handler; }

    // What the completion of addDevice receives: nothing on success.
    using AddDeviceCompletion = std::function<void(const std::optional<ClientError> &error)>;
    // Records the device's push token on the configured user (saved as the
    // current-user record) unless that user already carries it. The completion
    // runs before the call returns: "User id cannot be empty" for a blank user,
    // the reason when the record could not be stored, else nothing. Tokens are
    // logged masked.
    void addDevice(const PushDevice &device, const AddDeviceCompletion &completion = {});

    // The shared entry object's API key and user identifier; absent without one.
    static std::optional<QString> clientKey();
    static std::optional<QString> userId();
    // The process-wide app-group identifier while a shared entry object exists.
    std::optional<QString> applicationGroupIdentifier() const;

    // The library's root view (MivoraContentView) for a C++ host: installs
    // `theme` for every view of the library, opens `route` (Session and
    // ChatThread values show their chat, anything else the unavailable view)
    // and puts `content` (may be null) into the bar at `placement`. The view
    // is made in `parent`'s QML engine, as a child that fills it, and is owned
    // by `parent`. Null, with a warning, when `parent` has no engine or no view
    // maker is registered. GUI thread.
    static QQuickItem *ChatContentView(std::shared_ptr<ChatTheme> theme, const QVariantList &route,
        ToolbarItemPlacement placement, QQmlComponent *content, QQuickItem *parent);
    // The view layer's maker of the root view, registered at start.
    using ContentViewFactory = std::function<QQuickItem *(const ChatContentViewArguments &arguments)>;
    static void setContentViewFactory(ContentViewFactory factory);

private:
    MainMivoraChatSDK(std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme);

    std::shared_ptr<ChatClient> chatClient_;
    std::shared_ptr<ChatTheme> theme_;
    NotificationsHandler *notificationCenter_ = nullptr;
};

} // namespace mivora
