#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"
#include "model/ChatThread.h"
#include "model/Session.h"
#include "network/LinkerService.h"
#include "network/SessionAPI.h"
#include "sdk/ChatClientConfig.h"
#include "theme/WidgetSettings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>

namespace mivora {

// The REST side of the chat for one company and user: on connect() it loads
// the widget settings ("chat.corner"), the user's sessions and the public
// threads, one after another, and publishes each result on the GUI thread
// (queued, so a load returns before its value is visible). Creating a client
// sends nothing.
//
// A load publishes only while the configuration it started with is current:
// after setConfig() a load of the previous configuration still returns its
// result but leaves the published values alone.
//
// Lives on the GUI thread; call everything there. The endpoint clients are
// resolved from the container when the client is made (a host that registers
// its own "networkClient" factory first serves the loads through it).
class MIVORA_EXPORT ChatClient : public QObject
{
    Q_OBJECT
    // JSON forms for views: the settings object (undefined while none), lists of objects.
    Q_PROPERTY(QVariant appSettings READ appSettingsVariant NOTIFY appSettingsChanged)
    Q_PROPERTY(QVariantList sessions READ sessionsVariant NOTIFY sessionsChanged)
    Q_PROPERTY(QVariantList threads READ threadsVariant NOTIFY threadsChanged)

public:
    explicit ChatClient(ChatClientConfig config);
    ~ChatClient() override;

    const ChatClientConfig &config() const { return m_config; }
    // Replaces the configuration whole; nothing is reloaded until connect().
    // For another user (or company) the sessions published for the earlier
    // one are dropped at once (for another company the threads too); the
    // settings, and the lists of the same user, stay until the next loads
    // replace them. On the shared entry object's client another user is a
    // switch: see SignedInUser (its chats end; the current-user record of the
    // earlier user is removed).
    void setConfig(ChatClientConfig config);

    // The three loads in order; a failed one is logged and the next still runs.
    // Never throws.
    QCoro::Task<> connect();

    // Each load throws the endpoint client's error (after logging it).
    QCoro::Task<WidgetSettings> loadAppSettings();
    QCoro::Task<QList<Session>> loadSessions();
    QCoro::Task<QList<ChatThread>> loadThreads();

    const std::optional<WidgetSettings> &appSettings() const { return m_appSettings; }
    const QList<Session> &sessions() const { return m_sessions; }
    const QList<ChatThread> &threads() const { return m_threads; }

    // Not read or changed by the library.
    std::optional<QString> currentToken;

    Injected<ChatLogger> log {&keys::global};
    Injected<LinkerService> linkerService {&keys::linkerService};
    Injected<std::shared_ptr<SessionAPI>> sessionsClient {&keys::sessionsClient};

Q_SIGNALS:
    void appSettingsChanged();
    void sessionsChanged();
    void threadsChanged();

private:
    // Queues `publish` on the GUI thread; it runs only while the configuration
    // of `generation` is still the current one.
    void publishIfCurrent(quint64 generation, const QString &what, std::function<void(ChatClient &)> publish);

    QVariant appSettingsVariant() const;
    QVariantList sessionsVariant() const;
    QVariantList threadsVariant() const;

    ChatClientConfig m_config;
    quint64 m_configGeneration = 0;
    std::optional<WidgetSettings> m_appSettings;
    QList<Session> m_sessions;
    QList<ChatThread> m_threads;
};

namespace keys {
// The chat client of the shared SDK entry object (null while there is none),
// kept while something else holds it (shared). The entry object current when
// the handle is built is the one used.
MIVORA_EXPORT Factory<ChatClient> chatClient(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
