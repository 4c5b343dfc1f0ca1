#pragma once

// The socket-thread side of a SocketManager: the WebSocket, the Engine.IO
// session (handshake, keep-alive, close), the Socket.IO namespaces, pending
// acknowledgements and reconnection. Every member runs on the socket thread.

#include "platform/socketio/Socket.h"
#include "platform/socketio/SocketOptions.h"
#include "platform/socketio/SocketPacket.h"
#include "platform/socketio/SocketTypes.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>

class QWebSocket;

namespace mivora::socketio {

class SocketManager;
struct EngineHandshake;

namespace detail {

class ManagerCore : public QObject
{
    Q_OBJECT

public:
    // The largest WebSocket message (and frame) taken, in bytes. One event is
    // one message: a chat message with its attachments' records takes a few
    // kB, and a server takes at most 1 MB from a client (its maxPayload). Qt
    // holds a whole frame, and a message's frames, before handing it over: a
    // larger one closes the connection when its header says so (close code
    // 1009), a transport error.
    static constexpr quint64 maxIncomingMessage = 8 * 1024 * 1024;

    ManagerCore(std::weak_ptr<SocketManager> owner, QUrl connectURL, SocketOptions options);
    ~ManagerCore() override;

    void connectSocket(const std::shared_ptr<Socket> &socket);
    void disconnectSocket(const std::shared_ptr<Socket> &socket);
    // `wantsAck` with `callback`: an event that asks for an acknowledgement.
    void emitEvent(const std::shared_ptr<Socket> &socket, const QString &event, Items items,
        Completion completion, bool wantsAck, std::chrono::milliseconds timeout, AckCallback callback);
    void sendAck(const std::shared_ptr<Socket> &socket, quint64 id, Items items);
    void disconnectAll(const QString &reason);
    void reconnect();

Q_SIGNALS:
    // Carries callbacks to the callback thread (a queued connection).
    void deliver(const std::function<void()> &work);

private:
    using Clock = std::chrono::steady_clock;
    // lost: the WebSocket closed and is gone; what failed is judged on a later turn.
    enum class Engine { closed, opening, open, lost };
    struct Namespace;
    struct PendingAck
    {
        AckCallback callback;
        // Key of its entry in m_deadlines, when it has a time limit.
        std::optional<std::pair<Clock::time_point, quint64>> deadline;
    };
    struct Namespace
    {
        std::shared_ptr<Socket> socket;
        bool wanted = false; // asked to connect, and not since disconnected
        quint64 nextAckId = 0;
        std::unordered_map<quint64, PendingAck> pending;
    };

    Namespace &entry(const std::shared_ptr<Socket> &socket);
    bool anyWanted() const;

    // Transport.
    void openEngine();
    QWebSocket *detachTransport(); // stops the timers and unhooks the socket
    void dropTransport(); // abrupt: a lost connection or shutdown
    void closeTransport(); // polite: a close frame, then gone
    void send(const std::string &frame);
    void onTransportDisconnected(); // the WebSocket's "disconnected"
    void onTransportClosed(); // the WebSocket closed or failed
    void transportGone(const QWebSocket &ws, bool beforeOpen);
    void onText(const QString &message);
    void onBinary(const QByteArray &message);
    void onOpen(std::string_view data);
    void onPing(std::string_view data);
    void onPacket(std::string_view text);
    void badInput(const QString &what);
    // Fails our request that a refused packet (its text after the engine's
    // type digit) answers, if it answers one.
    void failAnswered(std::string_view text, const QString &why);

    // Connection life.
    void connectionLost(const QString &reason);
    void startReconnecting(const QString &reason, bool immediately);
    void scheduleAttempt(bool immediately);
    void attempt();
    void closeIfUnused();
    void leave(Namespace &ns, const QString &reason);
    void sendConnect(Namespace &ns);
    void sendDisconnect(Namespace &ns);

    // Acknowledgements.
    void completeAck(Namespace &ns, quint64 id, AckResult result);
    void failAcks(Namespace &ns, const QString &reason);
    // Hands a request's outcome to the callback thread.
    void finish(AckCallback callback, AckResult result);
    void finish(Completion completion, std::optional<QString> error);
    void onAckTimer();
    void armAckTimer();

    // Events and state.
    void raise(Namespace &ns, const QString &event, Items items = {}, const AckEmitter &ack = {});
    void raiseOnAll(const QString &event, const Items &items);
    void setStatus(Namespace &ns, SocketStatus status);
    void setEngineStatus(SocketStatus status);
    void setHandshake(const std::optional<EngineHandshake> &handshake);
    void post(std::function<void()> work) { Q_EMIT deliver(work); }
    void debug(const QString &text) const;
    void warn(const QString &text) const;

    const std::weak_ptr<SocketManager> m_owner;
    const QUrl m_connectURL;
    const SocketOptions m_options;

    QWebSocket *m_ws = nullptr;
    QWebSocket *m_lostWs = nullptr; // while the engine is lost: the WebSocket being judged
    Engine m_engine = Engine::closed;
    qint64 m_maxPayload = 1000000; // the server's: what we may send
    quint64 m_skipBinary = 0;
    std::map<QString, Namespace> m_namespaces;

    QTimer m_connectTimer;
    QTimer m_pingTimer;
    QTimer m_reconnectTimer;
    bool m_reconnecting = false;
    int m_attempt = 0;
    std::minstd_rand m_random;

    QTimer m_ackTimer;
    Clock::time_point m_ackTimerDue;
    quint64 m_deadlineSeq = 0;
    std::map<std::pair<Clock::time_point, quint64>, std::pair<Namespace *, quint64>> m_deadlines;
};

} // namespace detail
} // namespace mivora::socketio
