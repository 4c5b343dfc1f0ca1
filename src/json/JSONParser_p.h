#pragma once

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace mivora::detail {

// Parses one JSON text (RFC 8259, UTF-8 checked, nesting up to maxDepth) into a value.
// Doubles are read with correct rounding. Nothing when the text is not valid JSON. The
// tree's memory comes from `storage` (the default heap when empty).
std::optional<boost::json::value> parseJSONText(
    std::string_view text, int maxDepth, boost::json::storage_ptr storage = {});

} // namespace mivora::detail
