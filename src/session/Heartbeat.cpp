/*
 * Runs the keep-alive as a chain of callbacks on the socket thread: beat emits, a timer waits, and
 * a "pong" listener calls beat again. The callbacks share ownership of State, so they can still
 * check it after the Heartbeat is destroyed. Each carries the generation it was made for and does
 * nothing once the counter has moved on.
 */
#include "session/Heartbeat.h"

#include "platform/socketio/SocketActor.h"
#include "session/ConnectionSettings.h"

#include <QTimer>

#include <cmath>

namespace mivora {

Heartbeat::Heartbeat()
    : m_state(std::make_shared<State>())
{ }

Heartbeat::~Heartbeat()
{
    stop();
}

void Heartbeat::start(const std::shared_ptr<socketio::Socket> &socket, double seconds, const QString &event)
{
    // Clamped in seconds first, then rounded to whole milliseconds: a clamped 2.5 becomes 2500.
    const int intervalMs = int(std::llround(ConnectionSettings::clampedHeartbeatInterval(seconds) * 1000));
    const quint64 generation = ++m_state->generation;
    m_state->running = true;
    SocketActor::shared().post([state = m_state, generation, weak = std::weak_ptr<socketio::Socket>(socket),
                                   event, intervalMs] { beat(state, generation, weak, event, intervalMs); });
}

void Heartbeat::stop()
{
    // Raising the counter is what ends the cycle; pending timers and listeners stay in place but
    // no longer match.
    ++m_state->generation;
    m_state->running = false;
}

bool Heartbeat::isRunning() const
{
    return m_state->running;
}

// On the socket thread.
void Heartbeat::beat(const std::shared_ptr<State> &state, quint64 generation,
    const std::weak_ptr<socketio::Socket> &weak, const QString &event, int intervalMs)
{
    const std::shared_ptr<socketio::Socket> socket = weak.lock();
    if (state->generation != generation || !socket)
        return;
    socket->emitEvent(event);
    QTimer::singleShot(
        intervalMs, SocketActor::shared().context(), [state, generation, weak, event, intervalMs] {
            const std::shared_ptr<socketio::Socket> socket = weak.lock();
            if (state->generation != generation || !socket)
                return;
            // Registered only after the interval, so a "pong" that arrives during the wait does
            // not start the next beat.
            socket->once(QStringLiteral("pong"),
                [state, generation, weak, event, intervalMs](
                    const socketio::Items &, const socketio::AckEmitter &) {
                    // A newer start or a stop took over meanwhile: this listener is stale.
                    quint64 expected = generation;
                    // Compare and advance in one atomic step, so a concurrent start or stop cannot
                    // slip in between. With generation 5, the listener moves the counter to 6 and
                    // beats on; if a stop already made it 6, the exchange fails and the chain
                    // ends.
                    if (!state->generation.compare_exchange_strong(expected, generation + 1))
                        return;
                    beat(state, generation + 1, weak, event, intervalMs);
                });
        });
}

} // namespace mivora
