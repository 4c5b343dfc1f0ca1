#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace mivora::detail {

// Parses one JSON text (RFC 8259, UTF-8 checked, nesting up to maxDepth) into a value.
// Doubles are read with correct rounding. Nothing when the text is not valid JSON.
std::optional<boost::json::value> parseJSONText(std::string_view text, int maxDepth);

} // namespace mivora::detail
