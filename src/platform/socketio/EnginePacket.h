#pragma once

// Engine.IO 4 packets as they travel in WebSocket text frames: one type digit
// followed by the packet's data.

#include "core/Export.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mivora::socketio {

enum class EnginePacketType { open = 0, close, ping, pong, message, upgrade, noop };

struct MIVORA_EXPORT EnginePacket
{
    EnginePacketType type = EnginePacketType::noop;
    // The rest of the frame after the type digit; a view into the parsed text.
    std::string_view data;

    // Splits one text frame (UTF-8). A frame without a known type digit is
    // malformed: the result is empty and `error` (if given) says why.
    static std::optional<EnginePacket> parse(std::string_view frame, QString *error = nullptr);
    // The frame text of a packet.
    static std::string encode(EnginePacketType type, std::string_view data = {});
};

// The data of the server's open packet.
struct MIVORA_EXPORT EngineHandshake
{
    QString sid;
    QStringList upgrades;
    std::chrono::milliseconds pingInterval {25000};
    std::chrono::milliseconds pingTimeout {20000};
    // Largest packet, in bytes, the server accepts (and we accept from it).
    qint64 maxPayload = 1000000;

    // Reads the JSON object of an open packet; requires a non-empty "sid" and
    // positive time values no longer than a day.
    static std::optional<EngineHandshake> parse(std::string_view json, QString *error = nullptr);
};

} // namespace mivora::socketio
