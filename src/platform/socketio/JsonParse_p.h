#pragma once

#include "platform/json/JSONParser_p.h"

#include <boost/json/value.hpp>

#include <QString>

#include <optional>
#include <string_view>

namespace mivora::socketio::detail {

// Nesting limit for payloads from the peer, so a hostile payload cannot
// exhaust the stack of whoever walks the value later.
inline constexpr std::size_t maxJsonDepth = 512;

// Parses strict JSON (valid UTF-8, no extensions) with the depth limit.
inline std::optional<boost::json::value> parseJson(std::string_view text, QString *error)
{
    boost::json::error_code ec;
    std::optional<boost::json::value> value = mivora::detail::parseJSONText(
        text, {.maxDepth = int(maxJsonDepth), .infinityBeyondRange = true}, {}, &ec);
    if (!value) {
        if (error)
            *error = QStringLiteral("invalid JSON: ") + QString::fromStdString(ec.message());
        return std::nullopt;
    }
    return value;
}

} // namespace mivora::socketio::detail
