/*
 * Parses one complete JSON text into a Boost value and keeps numbers as exact as their text.
 * Boost's parser drives the handler, which pushes finished scalars on a value stack and folds them
 * into arrays and objects when those close. Numbers that reach on_double() are read again from
 * their text, and large whole ones are turned into integers by wholeNumber(). parseJSONText() sets
 * up the storage, runs the parser once and releases the finished value only if the whole text was
 * used.
 */
#include "platform/json/JSONParser_p.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace mivora::detail {

namespace {

namespace bj = boost::json;

// The exact value of a number text that denotes a whole number in the 64-bit integer
// range ("9007199254740993.0", "1.5e17"); nothing for a fraction or a number out of range.
__extension__ using Wide = unsigned __int128;

struct WholeNumber
{
    bool negative = false;
    Wide magnitude = 0;
};

// Works on the decimal digits and never goes through a double. The text must already have passed
// the parser, since its characters are not checked here. "1.5e17" gives the digits 15 and the
// scale 17 - 1 = 16, hence 15 followed by 16 zeros.
std::optional<WholeNumber> wholeNumber(std::string_view text)
{
    constexpr Wide limit = Wide(1) << 64;
    WholeNumber result;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        result.negative = true;
        ++i;
    }
    std::string digits;
    long long fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        // Leading zeros are left out so that the digit count below is meaningful, but those after
        // the point still shift the scale: "0.05e2" gives the digit 5 with scale 2 - 2 = 0.
        if (digits.empty() && text[i] == '0') {
            if (inFraction)
                ++fractionDigits;
            continue;
        }
        digits.push_back(text[i]);
        if (inFraction)
            ++fractionDigits;
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        // The cap keeps a very long exponent from overflowing; a number with more than 20 digits
        // is refused below anyway.
        for (; i < text.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 100000);
        if (negativeExponent)
            exponent = -exponent;
    }
    long long scale = exponent - fractionDigits;
    // Trailing zeros cancel a negative scale: "9007199254740993.0" starts with scale -1 and ends
    // with 0. If the scale stays negative, a real fraction is left.
    while (scale < 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    // 2^64 has 20 digits, and any number of 20 digits fits into 128 bits, so the multiplications
    // below cannot overflow.
    if (scale < 0 || digits.size() + size_t(scale) > 20)
        return std::nullopt;
    for (const char c : digits)
        result.magnitude = result.magnitude * 10 + unsigned(c - '0');
    for (long long k = 0; k < scale; ++k)
        result.magnitude *= 10;
    if (result.magnitude >= limit)
        return std::nullopt;
    return result;
}

// Builds the value like Boost's own parser does, but reads doubles from their text with
// std::from_chars: Boost 1.81's fast double conversion can be off by one unit in the last
// place, which would break exact round trips.
class Handler
{
public:
    static constexpr std::size_t max_object_size = bj::object::max_size();
    static constexpr std::size_t max_array_size = bj::array::max_size();
    static constexpr std::size_t max_key_size = bj::string::max_size();
    static constexpr std::size_t max_string_size = bj::string::max_size();

    Handler(unsigned char *buffer, std::size_t size, bool infinityBeyondRange)
        : stack(bj::storage_ptr(), buffer, size)
        , infinityBeyondRange(infinityBeyondRange)
    { }

    bool on_document_begin(bj::error_code &) { return true; }
    bool on_document_end(bj::error_code &) { return true; }
    bool on_object_begin(bj::error_code &) { return true; }
    bool on_object_end(std::size_t n, bj::error_code &)
    {
        // Replaces the top n key and value pairs on the stack with one object, so the members must
        // have been pushed before.
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(bj::error_code &) { return true; }
    bool on_array_end(std::size_t n, bj::error_code &)
    {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_string(s);
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code &)
    {
        // Collects the leading pieces of a number that arrives in parts. Each callback that ends a
        // number clears them, or they would become a prefix of the next one.
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, bj::string_view, bj::error_code &)
    {
        number.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code &)
    {
        number.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, bj::string_view s, bj::error_code &ec)
    {
        std::string_view text(s.data(), s.size());
        if (!number.empty()) {
            number.append(s.data(), s.size());
            text = number;
        }
        double precise = 0;
        const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), precise);
        // When the value is out of range, from_chars leaves its target unchanged, so the parser's
        // own approximation in d decides the side: 1e-400 becomes zero, 1e400 infinity.
        if (read.ec == std::errc()) {
            d = precise;
        } else if (read.ec == std::errc::result_out_of_range) {
            // Too small for a double is a zero of its sign; too large an infinity.
            d = std::isfinite(d) && std::fabs(d) < 1
                ? std::copysign(0.0, d)
                : std::copysign(std::numeric_limits<double>::infinity(), d);
        }
        if (!std::isfinite(d) && !infinityBeyondRange) {
            ec = bj::error::exponent_overflow;
            return false;
        }
        const double magnitude = std::fabs(d);
        // From 2^53 on, doubles skip whole numbers: 9007199254740993.0 rounds to 2^53 itself,
        // hence the inclusive lower bound. The upper one is inclusive because
        // 18446744073709551615.0 rounds up to 2^64 though it fits an unsigned integer. Smaller
        // numbers such as 1.0 stay doubles.
        if (magnitude >= 0x1p53 && magnitude <= 0x1p64 && pushWholeNumber(text)) {
            number.clear();
            return true;
        }
        number.clear();
        stack.push_double(d);
        return true;
    }
    bool on_bool(bool b, bj::error_code &)
    {
        stack.push_bool(b);
        return true;
    }
    bool on_null(bj::error_code &)
    {
        stack.push_null();
        return true;
    }
    bool on_comment_part(bj::string_view, bj::error_code &) { return true; }
    bool on_comment(bj::string_view, bj::error_code &) { return true; }

    // Pushes the whole number the text denotes as an integer; false when it is none.
    bool pushWholeNumber(std::string_view text)
    {
        const std::optional<WholeNumber> whole = wholeNumber(text);
        if (!whole)
            return false;
        constexpr Wide signedLimit = Wide(1) << 63;
        if (whole->negative) {
            // A magnitude of exactly 2^63 is allowed, as the signed range reaches down to -2^63.
            if (whole->magnitude > signedLimit)
                return false;
            // Negated as unsigned, because 2^63 has no positive signed counterpart.
            stack.push_int64(std::int64_t(0 - std::uint64_t(whole->magnitude)));
        } else if (whole->magnitude < signedLimit) {
            stack.push_int64(std::int64_t(whole->magnitude));
        } else {
            stack.push_uint64(std::uint64_t(whole->magnitude));
        }
        return true;
    }

    bj::value_stack stack;
    std::string number;
    bool infinityBeyondRange;
};

} // namespace

std::optional<bj::value> parseJSONText(
    std::string_view text, const JSONTextOptions &options, bj::storage_ptr storage, bj::error_code *error)
{
    bj::parse_options parseOptions;
    parseOptions.max_depth = std::size_t(options.maxDepth);
    // Working space for the value stack, declared before the parser so that it outlives it.
    unsigned char buffer[BOOST_JSON_STACK_BUFFER_SIZE];
    // The arguments after the options are passed on to the handler's constructor.
    bj::basic_parser<Handler> parser(parseOptions, buffer, sizeof buffer, options.infinityBeyondRange);
    // Must come before parsing, so that the values are built in the caller's storage.
    parser.handler().stack.reset(std::move(storage));
    bj::error_code ec;
    // The false says that no more input follows. Parsing stops at the first character after a
    // finished document, so "1 2" uses two of three characters and is refused as extra data.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size())
        ec = bj::error::extra_data;
    if (!ec && !parser.done())
        ec = bj::error::incomplete;
    if (ec) {
        // Written only on failure; after a success the caller's error code keeps its old value.
        if (error)
            *error = ec;
        return std::nullopt;
    }
    return parser.handler().stack.release();
}

} // namespace mivora::detail
