#pragma once

#include "platform/json/JSONParser_p.h"

#include <boost/json/value.hpp>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace mivora::socketio::detail {

// Nesting limit for payloads from the peer, so a hostile payload cannot
// exhaust the stack of whoever walks the value later.
inline constexpr std::size_t maxJsonDepth = 512;

// The UTF-16 code unit of the "\uXXXX" escape at `pos`, or -1 when there is none.
inline int escapedCodeUnit(std::string_view text, std::size_t pos)
{
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u')
        return -1;
    int unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// A JavaScript peer's strings may hold a lone UTF-16 surrogate (a preview cut
// through an emoji), which its JSON writer sends as an escape like "\ud83d".
// Returns the text with every such escape, one not part of a high-low pair,
// rewritten to "\uFFFD" (the replacement character); nothing when there is
// none. Everything else is left for the parser to judge.
inline std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view text)
{
    std::optional<std::string> mended;
    for (std::size_t pos = text.find('\\'); pos != std::string_view::npos; pos = text.find('\\', pos)) {
        const int unit = escapedCodeUnit(text, pos);
        if (unit < 0xD800 || unit > 0xDFFF) {
            pos += unit < 0 ? 2 : 6; // another escape ("\\" included), or a \u one outside the range
            continue;
        }
        const int next = escapedCodeUnit(text, pos + 6);
        if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            pos += 12; // a pair
            continue;
        }
        if (!mended)
            mended.emplace(text);
        mended->replace(pos + 2, 4, "FFFD"); // same length: offsets stay valid
        pos += 6;
    }
    return mended;
}

// Parses strict JSON (valid UTF-8, no extensions) with the depth limit; lone
// surrogate escapes read as U+FFFD.
inline std::optional<boost::json::value> parseJson(std::string_view text, QString *error)
{
    const std::optional<std::string> mended = replaceLoneSurrogateEscapes(text);
    boost::json::error_code ec;
    std::optional<boost::json::value> value
        = mivora::detail::parseJSONText(mended ? std::string_view(*mended) : text,
            {.maxDepth = int(maxJsonDepth), .infinityBeyondRange = true}, {}, &ec);
    if (!value) {
        if (error)
            *error = QStringLiteral("invalid JSON: ") + QString::fromStdString(ec.message());
        return std::nullopt;
    }
    return value;
}

} // namespace mivora::socketio::detail
