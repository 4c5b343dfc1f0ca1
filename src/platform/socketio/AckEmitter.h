#pragma once

#include "core/Export.h"
#include "platform/socketio/SocketTypes.h"

#include <memory>
#include <optional>

namespace mivora::socketio {

class Socket;

// Answers a server event that asked for an acknowledgement. Copyable; the
// answer goes out once, later calls do nothing. Callable from any thread.
class MIVORA_EXPORT AckEmitter
{
public:
    // An emitter for an event that asked for nothing.
    AckEmitter() = default;
    AckEmitter(std::weak_ptr<Socket> socket, quint64 id);

    // Whether the server waits for an answer.
    bool expected() const { return m_state != nullptr; }
    std::optional<quint64> id() const;

    void send(Items items = {}) const;
    void operator()(Items items = {}) const { send(std::move(items)); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace mivora::socketio
