#pragma once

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
// callbacks run on the manager's callback thread. Once the manager is gone,
// calls do nothing. Handlers should hold the socket or manager weakly: the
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

    // Sends an event; `completion` runs once the packet is handed to the
    // transport. While not connected the event is dropped with an "error"
    // event and `completion` does not run.
    void emitEvent(const QString &event, Items items = {}, Completion completion = {});
    // Sends an event that asks for an acknowledgement. `callback` runs once:
    // with the server's answer, or with the no-acknowledgement marker when
    // `timeout` passes first (zero: no time limit), the connection is lost or
    // the socket is not connected.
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
    // Runs `work(core)` on the socket thread, while the manager exists.
    template<typename F> bool withCore(F &&work);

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
