#pragma once

// Threads: handlers, acknowledgement callbacks and completions run on the
// socket thread unless the manager's options name a `callbackContext`; then
// they run on that object's thread. Code that touches GUI objects (the chat
// session's socket client, a model, a view) must set it, or hop over itself:
//
//     SocketOptions options;
//     options.callbackContext = this; // a QObject on the GUI thread
//     auto manager = SocketManager::create(url, options);
//     manager->defaultSocket()->on(QStringLiteral("message"),
//         [this](const Items &items, const AckEmitter &) { append(items); }); // GUI thread
//
// Without it, the same handler would call `append` on the socket thread.

#include "core/Export.h"
#include "platform/socketio/AckEmitter.h"
#include "platform/socketio/SocketTypes.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace mivora::socketio {

class SocketManager;
namespace detail {
class ManagerCore;
}

// One Socket.IO namespace of a manager's connection. Made by `SocketManager`;
// every call is safe from any thread (work hops to the socket thread), and
// callbacks run on the manager's callback thread (see above). Once the
// manager is gone, calls do nothing, except that an emit's completion or
// acknowledgement callback still runs once, at once on the calling thread,
// with an error. Handlers should hold the socket or manager weakly: the
// socket keeps its handlers.
class MIVORA_EXPORT Socket : public std::enable_shared_from_this<Socket>
{
public:
    using Handler = std::function<void(const Items &items, const AckEmitter &ack)>;

    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    QString nsp() const { return m_nsp; }
    SocketStatus status() const { return m_status.load(); }
    // The session id the server gave this namespace; empty while not connected.
    QString sid() const;
    // The manager, while it exists.
    std::shared_ptr<SocketManager> manager() const { return m_manager.lock(); }

    // Opens the manager's connection if needed and joins the namespace; raises
    // "connect" when the server accepts. Reconnects after a lost connection.
    void connect();
    // Leaves the namespace and stops reconnecting; the connection closes when
    // no socket of the manager uses it. Raises "disconnect".
    void disconnect();

    // Sends an event; `completion` runs once: without an error when the packet
    // was handed to the transport, with one when it was not sent (not
    // connected, a reserved name, larger than the server takes; an "error"
    // event is raised too). Nothing is kept to send later.
    void emitEvent(const QString &event, Items items = {}, Completion completion = {});
    // Sends an event that asks for an acknowledgement. `callback` runs once,
    // with `AckStatus::answered` and the server's answer, `timedOut` when
    // `timeout` passes first (zero: no time limit), or `failed` when it was not
    // sent, the connection or namespace went first, or the answer was refused
    // (too large, binary, malformed). Without an answer the items are the
    // one-item `noAck` marker.
    void emitWithAck(
        const QString &event, Items items, std::chrono::milliseconds timeout, AckCallback callback);

    // Handlers for the server events and the client events of a name.
    HandlerId on(const QString &event, Handler handler);
    HandlerId on(ClientEvent event, Handler handler) { return on(toString(event), std::move(handler)); }
    // The same, removed after its first call.
    HandlerId once(const QString &event, Handler handler);
    // A handler for every event, server and client.
    HandlerId onAny(AnyHandler handler);
    // Removes a handler. An event already on its way to the callback thread
    // may still reach it.
    void off(const HandlerId &id);
    // Removes every handler of a name.
    void off(const QString &event);
    void removeAllHandlers();

private:
    friend class SocketManager;
    friend class AckEmitter;
    friend class detail::ManagerCore;

    struct Entry
    {
        HandlerId id;
        QString event; // empty for any-event handlers
        bool once = false;
        Handler handler;
        AnyHandler anyHandler;
    };

    Socket(std::weak_ptr<SocketManager> manager, QString nsp);
    HandlerId add(Entry entry);
    void sendAck(quint64 id, Items items);
    // The manager's socket-thread side, while the manager exists (`manager`
    // holds it meanwhile).
    detail::ManagerCore *core(std::shared_ptr<SocketManager> &manager) const;
    // Runs `work(core)` on the socket thread, while the manager exists.
    template<typename F> void withCore(F &&work);

    // The handlers that an event reaches, in registration order; one-shot
    // handlers are removed on the way.
    struct Dispatch
    {
        std::vector<Handler> handlers;
        std::vector<AnyHandler> anyHandlers;
    };
    Dispatch take(const QString &event);
    void setSid(const QString &sid);

    const std::weak_ptr<SocketManager> m_manager;
    const QString m_nsp;
    std::atomic<SocketStatus> m_status {SocketStatus::notConnected};

    mutable std::mutex m_mutex;
    QString m_sid;
    std::vector<Entry> m_entries;
};

} // namespace mivora::socketio
