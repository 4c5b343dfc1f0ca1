#pragma once

// Socket.IO 5 packets, the data of Engine.IO message packets:
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>]
// The namespace is written only when it is not "/".

#include "core/Export.h"

#include <boost/json/value.hpp>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace mivora::socketio {

enum class PacketType { connect = 0, disconnect, event, ack, connectError, binaryEvent, binaryAck };

struct MIVORA_EXPORT SocketPacket
{
    PacketType type = PacketType::event;
    QString nsp = QStringLiteral("/");
    std::optional<quint64> id;
    // Binary attachments that follow as separate frames (binary types only).
    quint64 attachments = 0;
    std::optional<boost::json::value> data;

    // Reads one packet; the payload is parsed as strict JSON with a nesting
    // limit and checked against what the type allows (an event is a non-empty
    // array that starts with its name, an acknowledgement needs an id, ...).
    // A malformed packet gives an empty result and `error` (if given) says why.
    static std::optional<SocketPacket> parse(std::string_view text, QString *error = nullptr);
    // Reads only what precedes the payload (type, attachment count, namespace,
    // ack id), without looking at the payload: enough to tell which request a
    // packet answers when its payload is refused. `payloadStart` (if given)
    // receives the payload's offset in `text`.
    static std::optional<SocketPacket> parseHeader(
        std::string_view text, std::size_t *payloadStart = nullptr, QString *error = nullptr);
    // The packet's text form. Infinite and NaN numbers are written as null.
    std::string encode() const;

    // The event name of an event packet (empty for other packets).
    QString eventName() const;

    bool operator==(const SocketPacket &other) const = default;
};

} // namespace mivora::socketio
