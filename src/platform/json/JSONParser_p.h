#pragma once

#include <boost/json/error.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace mivora::detail {

struct JSONTextOptions
{
    // Containers nested deeper than this make the text invalid.
    int maxDepth = 512;
    // A number beyond the range of a double reads as an infinity of its sign (as
    // JavaScript reads it) instead of making the text invalid.
    bool infinityBeyondRange = false;
};

// Parses one JSON text (RFC 8259, UTF-8 checked, nesting limited) into a value. Doubles
// are read with correct rounding. A whole number written with a fraction or an exponent
// ("1.5e17") that lies in the 64-bit integer range and is too large for a double to hold
// exactly is kept as an integer, like the same number written plainly. Nothing when the
// text is not valid JSON; `error` (when given) then says why. The tree's memory comes from
// `storage` (the default heap when empty). Any thread.
std::optional<boost::json::value> parseJSONText(std::string_view text, const JSONTextOptions &options,
    boost::json::storage_ptr storage = {}, boost::json::error_code *error = nullptr);

} // namespace mivora::detail
