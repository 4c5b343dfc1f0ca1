/*
 * Turns JSON text into a Boost value tree. parseJSONText() gives the whole text to Boost's
 * basic_parser in one call, and the parser reports each token to Handler. Handler pushes scalars
 * and keys onto a value_stack, folds them into containers as these close, and leaves the root
 * there to be released. The basic_parser_impl header is needed because the parser template is
 * instantiated here with a custom handler.
 */
#include "json/JSONParser_p.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <charconv>
#include <string>

namespace mivora::detail {

namespace {

namespace bj = boost::json;

// Builds the value like Boost's own parser does, but reads doubles from their text with
// std::from_chars: Boost 1.81's fast double conversion can be off by one unit in the last
// place, which would break exact round trips.
class Handler
{
public:
    // basic_parser requires these four limits of its handler and fails the parse when one is
    // exceeded.
    static constexpr std::size_t max_object_size = bj::object::max_size();
    static constexpr std::size_t max_array_size = bj::array::max_size();
    static constexpr std::size_t max_key_size = bj::string::max_size();
    static constexpr std::size_t max_string_size = bj::string::max_size();

    // The stack uses the caller's buffer as its first working memory, so the buffer must outlive
    // the handler.
    Handler(unsigned char *buffer, std::size_t size)
        : stack(bj::storage_ptr(), buffer, size)
    { }

    bool on_document_begin(bj::error_code &) { return true; }
    bool on_document_end(bj::error_code &) { return true; }
    // Nothing is pushed at the start of a container, since its size is known only at the end.
    // Returning true tells the parser to go on.
    bool on_object_begin(bj::error_code &) { return true; }
    bool on_object_end(std::size_t n, bj::error_code &)
    {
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
        // Pieces gathered here are joined to the text of the next push_key() or push_string().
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
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, bj::string_view, bj::error_code &)
    {
        // The parser's integer is already exact. Text gathered from its parts must still be
        // dropped, or it would be put in front of a later double.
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
    bool on_double(double d, bj::string_view s, bj::error_code &)
    {
        const char *first = s.data();
        const char *last = first + s.size();
        // After earlier parts, s is only the tail of the number, so the full text is joined first;
        // otherwise s is read in place.
        if (!number.empty()) {
            number.append(s.data(), s.size());
            first = number.data();
            last = first + number.size();
        }
        double precise = 0;
        // If from_chars fails, for instance because the number is out of range, Boost's own d is
        // kept.
        if (std::from_chars(first, last, precise).ec == std::errc())
            d = precise;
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

    bj::value_stack stack;
    std::string number;
};

} // namespace

std::optional<bj::value> parseJSONText(std::string_view text, int maxDepth, bj::storage_ptr storage)
{
    bj::parse_options options;
    options.max_depth = std::size_t(maxDepth);
    unsigned char buffer[BOOST_JSON_STACK_BUFFER_SIZE];
    bj::basic_parser<Handler> parser(options, buffer, sizeof buffer);
    // Must come before write_some(), because it sets the memory resource from which the tree is
    // allocated.
    parser.handler().stack.reset(std::move(storage));
    bj::error_code ec;
    // The false says that no more input follows, so a text ending in the middle of a value is an
    // error and not a pause.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    // The parser stops after one complete value without an error, so the count of used characters
    // is what rejects "{} x".
    if (ec || used < text.size() || !parser.done())
        return std::nullopt;
    return parser.handler().stack.release();
}

} // namespace mivora::detail
