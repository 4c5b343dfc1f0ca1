#pragma once

#include <boost/json/parse.hpp>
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
    boost::json::parse_options options;
    options.max_depth = maxJsonDepth;
    boost::json::error_code ec;
    boost::json::value value = boost::json::parse(text, ec, {}, options);
    if (ec) {
        if (error)
            *error = QStringLiteral("invalid JSON: ") + QString::fromStdString(ec.message());
        return std::nullopt;
    }
    return value;
}

} // namespace mivora::socketio::detail
