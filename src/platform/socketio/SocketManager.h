#pragma once

#include "core/Export.h"
#include "platform/socketio/EnginePacket.h"
#include "platform/socketio/Socket.h"
#include "platform/socketio/SocketOptions.h"
#include "platform/socketio/SocketTypes.h"

#include <QPointer>
#include <QUrl>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace mivora::socketio {

namespace detail {
class ManagerCore;
}

// One Engine.IO connection (WebSocket only) to a Socket.IO server, shared by
// the sockets of its namespaces. It lives on the socket thread (`SocketActor`);
// every call is safe from any thread. Releasing the last reference closes the
// connection without events; pending acknowledgements then get the
// no-acknowledgement marker.
class MIVORA_EXPORT SocketManager : public std::enable_shared_from_this<SocketManager>
{
public:
    // A manager for the server at `socketURL` (http(s) or ws(s); only its
    // scheme, host and port are used: the path comes from the options). Nothing
    // is connected until a socket connects.
    static std::shared_ptr<SocketManager> create(const QUrl &socketURL, SocketOptions options = {});
    ~SocketManager();
    SocketManager(const SocketManager &) = delete;
    SocketManager &operator=(const SocketManager &) = delete;

    QUrl socketURL() const { return m_socketURL; }
    const SocketOptions &options() const { return m_options; }
    // The address the WebSocket opens, with EIO=4, transport=websocket and the connect parameters.
    QUrl connectURL() const { return m_connectURL; }

    // The socket of namespace "/".
    std::shared_ptr<Socket> defaultSocket() const { return m_defaultSocket; }
    // The socket of a namespace ("/chat"), made on first use.
    std::shared_ptr<Socket> socket(const QString &nsp);

    // State of the connection itself.
    SocketStatus status() const { return m_status.load(); }
    // The server's open packet of the current connection.
    std::optional<EngineHandshake> handshake() const;

    // Leaves every namespace and closes the connection; no reconnection follows.
    void disconnect();
    // Closes the connection and opens it again, raising "reconnect" and
    // "reconnectAttempt"; does nothing while a reconnection runs or when no
    // socket wants a connection.
    void reconnect();
    // Told that a socket was disconnected for `reason`: every socket of the
    // manager is marked disconnected (raising "disconnect" with the reason on
    // those that were not yet), and the connection closes.
    void didDisconnect(const QString &reason);

private:
    friend class detail::ManagerCore;
    friend class Socket;
    SocketManager(const QUrl &socketURL, SocketOptions options);
    template<typename F> void post(F &&work);

    const QUrl m_socketURL;
    const SocketOptions m_options;
    const QUrl m_connectURL;
    QPointer<detail::ManagerCore> m_core;
    std::shared_ptr<Socket> m_defaultSocket;
    std::atomic<SocketStatus> m_status {SocketStatus::notConnected};

    mutable std::mutex m_mutex;
    std::map<QString, std::shared_ptr<Socket>> m_sockets;
    std::optional<EngineHandshake> m_handshake;
};

} // namespace mivora::socketio
