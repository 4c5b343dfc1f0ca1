#pragma once

#include "core/Export.h"
#include "core/di/Injected.h"
#include "logging/SUILoggerService.h"
#include "model/ConnectionMessages.h"
#include "network/NetworkMonitor.h"
#include "persistence/KeychainWrapper.h"
#include "platform/socketio/SocketManager.h"
#include "session/SocketQuery.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

class Heartbeat;

// The Socket.IO connection of one chat screen. Lives on the GUI thread; call
// it there. It holds the chat's connection parameters, replaces its manager on
// every configure (with the handlers of EventHandlers installed on the new
// manager's default socket) and keeps its own heartbeat. Its manager lives on
// the socket thread, where every callback of it runs; what the handlers decode
// reaches the GUI through the EventBus.
//
// Releasing the client stops its heartbeat and disconnects its socket (the
// server sees a clean disconnect).
class MIVORA_EXPORT SocketClient : public QObject
{
    Q_OBJECT
    // The default socket's state: "notConnected", "disconnected", "connecting", "connected".
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool hasUnreadMessages READ hasUnreadMessages CONSTANT)

public:
    // The query is not kept: socketQuery() stays empty until the first
    // configure. The manager made here has no connect parameters and is never
    // connected by the client.
    explicit SocketClient(std::shared_ptr<SocketQuery> socketQuery = nullptr, QObject *parent = nullptr);
    ~SocketClient() override;

    Injected<ChatLogger> log {&keys::socket};
    Injected<NetworkMonitor> networkMonitor {&keys::connectionMonitor};
    KeychainWrapper &keychainService;

    std::shared_ptr<socketio::SocketManager> manager() const { return m_manager; }
    std::shared_ptr<SocketQuery> socketQuery() const { return m_socketQuery; }
    // The last "setup" of the current manager's socket (absent when it did not decode).
    const std::optional<SetupMessage> &setupPreferences() const { return m_setupPreferences; }
    socketio::SocketStatus status() const;
    QString statusText() const;
    bool hasUnreadMessages() const { return false; }
    // The heartbeat of this client's socket.
    const Heartbeat &heartbeat() const { return *m_heartbeat; }
    // What the records of this client's connections carry on the EventBus:
    // unique to the client for the life of the process.
    const QString &route() const { return m_route; }

    // Holds `query` and applies it: when it is the first query or differs from
    // the held one (equality of SocketQuery), its JSON copy is stored in the
    // keychain first (off the GUI thread); an equal query keeps the held one.
    // Then the current manager is disconnected and replaced by a new one
    // carrying the applied query's connect parameters, with fresh handlers.
    // Connects nothing. Throws SocketError::invalidQuery when the keychain copy
    // cannot be stored; the held query and the manager then stay as they were.
    QCoro::Task<> configure(std::shared_ptr<SocketQuery> query);

    // Connects the current manager's default socket. `onFirstConnect` runs
    // once, on the GUI thread, at the socket's next "connect" (registered
    // before connecting); `onReconnect` at each "connect" after that one (the
    // connection came back after a loss). Neither runs when the client is gone
    // by then.
    void connect(std::function<void()> onFirstConnect = {}, std::function<void()> onReconnect = {});
    // Stops the heartbeat and disconnects the current manager (the server sees
    // a clean disconnect); a later connect() connects again.
    void close();

Q_SIGNALS:
    void managerChanged();
    void statusChanged();
    void setupPreferencesChanged();

private:
    static socketio::SocketOptions baseOptions();
    void replaceManager(std::shared_ptr<socketio::SocketManager> manager);
    void addEventHandlers(const std::shared_ptr<socketio::Socket> &socket);
    void dumpManager() const;
    static QString storedCopyDescription(const QString &threadId);

    std::shared_ptr<socketio::SocketManager> m_manager;
    std::shared_ptr<SocketQuery> m_socketQuery;
    std::optional<SetupMessage> m_setupPreferences;
    std::shared_ptr<Heartbeat> m_heartbeat;
    QString m_route;
};

} // namespace mivora
