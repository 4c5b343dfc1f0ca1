/*
 * Sends the answer to one server event at most once: copies share one State, so answering through
 * one copy silences the others.
 */
#include "platform/socketio/AckEmitter.h"

#include "platform/socketio/Socket.h"

#include <atomic>

namespace mivora::socketio {

struct AckEmitter::State
{
    std::weak_ptr<Socket> socket;
    quint64 id = 0;
    std::atomic<bool> sent {false};
};

AckEmitter::AckEmitter(std::weak_ptr<Socket> socket, quint64 id)
    : m_state(std::make_shared<State>())
{
    m_state->socket = std::move(socket);
    m_state->id = id;
}

std::optional<quint64> AckEmitter::id() const
{
    if (!m_state)
        return std::nullopt;
    return m_state->id;
}

void AckEmitter::send(Items items) const
{
    // exchange sets the flag and returns its old value in one step, so of two racing calls one
    // goes on.
    if (!m_state || m_state->sent.exchange(true))
        return;
    if (const std::shared_ptr<Socket> socket = m_state->socket.lock())
        socket->sendAck(m_state->id, std::move(items));
}

} // namespace mivora::socketio
