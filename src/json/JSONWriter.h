#pragma once

#include "core/Export.h"

#include <QByteArray>

#include <boost/json/value.hpp>

#include <optional>

namespace mivora {

// Our JSON text writer over boost::json::value. Compact ("{"a":1}") or pretty printed
// (two spaces per level, " : " between key and value, empty containers as "[]" and "{}"),
// keys in insertion order or sorted by code point, "/" escaped or not. Strings are
// escaped per RFC 8259; non-ASCII text is written as UTF-8. Integers are written exactly,
// doubles in their shortest round-trip form (negative zero as "-0.0", so it reads back as
// a double). It writes only what the parser reads back: no number that is not finite and
// no nesting deeper than the parser's limit. Any thread.
class MIVORA_EXPORT JSONWriter
{
public:
    struct Options
    {
        bool prettyPrinted = false;
        bool sortedKeys = false;
        bool escapeSlashes = true;
    };

    // Containers nested deeper than this are not written (the parser's limit,
    // JSON::maxParseDepth).
    static constexpr int maxDepth = 512;

    enum class Failure { none, nonFiniteNumber, tooDeep };

    // Appends the text of value to out. Fails (out unchanged) when the value holds a
    // number that is not finite or nests deeper than maxDepth; `failure` then says which.
    static bool write(
        const boost::json::value &value, const Options &options, QByteArray &out, Failure *failure = nullptr);

    // The pretty form the library prints sorted JSON in: two-space indent, " : ", keys
    // sorted, "/" not escaped. Nothing when a number is not finite.
    static std::optional<QByteArray> prettySorted(const boost::json::value &value);

    // Appends the number's JSON text; false (out unchanged) for a value that is not
    // finite.
    static bool appendDouble(double value, QByteArray &out);
    // Appends text as a quoted, escaped JSON string.
    static void appendString(boost::json::string_view text, bool escapeSlashes, QByteArray &out);
};

} // namespace mivora
