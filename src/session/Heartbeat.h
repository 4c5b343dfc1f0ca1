#pragma once

#include "core/Export.h"
#include "platform/socketio/Socket.h"

#include <QString>

#include <atomic>
#include <memory>

namespace mivora {

// The keep-alive of one chat's socket: emit the event ("hbit"), wait the
// interval, then wait for the next "pong" (the server's, or the one the client
// raises for the transport's keep-alive) and start again. Each socket client
// has its own, so chats keep their own cadence. A start or a stop ends the
// running cycle at once: a cycle that is waiting out its interval, and a
// "pong" listener of an earlier cycle, do nothing afterwards.
// Any thread; the cycle runs on the socket thread.
class MIVORA_EXPORT Heartbeat
{
public:
    Heartbeat();
    // Stops.
    ~Heartbeat();
    Heartbeat(const Heartbeat &) = delete;
    Heartbeat &operator=(const Heartbeat &) = delete;

    // Starts a new cycle on `socket` (held weakly), replacing the running one.
    // The interval is ConnectionSettings::clampedHeartbeatInterval of `seconds`.
    void start(const std::shared_ptr<socketio::Socket> &socket, double seconds,
        const QString &event = QStringLiteral("hbit"));
    void stop();
    // Whether a cycle runs (emitting, waiting out its interval or waiting for "pong").
    bool isRunning() const;

private:
    struct State
    {
        std::atomic<quint64> generation {0};
        std::atomic<bool> running {false};
    };
    static void beat(const std::shared_ptr<State> &state, quint64 generation,
        const std::weak_ptr<socketio::Socket> &socket, const QString &event, int intervalMs);

    std::shared_ptr<State> m_state;
};

} // namespace mivora
