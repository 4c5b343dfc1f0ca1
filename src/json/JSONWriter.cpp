/*
 * Serializes a JSON tree straight into a caller's QByteArray, after whatever it already holds. One
 * pass of mutual recursion does it: value() hands containers to array() and object(), which call
 * value() again one level deeper, and a false result unwinds the whole walk. Each write goes
 * through a Sink, which keeps the array larger than its text while writing. Each Sink therefore
 * has to end in finish(), which cuts the array to the text, or rollback(), which restores the
 * starting length.
 */
#include "json/JSONWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace mivora {

namespace {

namespace bj = boost::json;

// For each byte: 0 to copy it, the letter of its escape, or 'u' for \u00XX.
struct EscapeTable
{
    // Zero marks a byte that needs no escape. Bytes from 0x80 up stay zero, so UTF-8 sequences
    // pass through untouched.
    char bytes[256] = {};
    constexpr explicit EscapeTable(bool slash)
    {
        // This loop has to run before the assignments below, which replace 'u' with the short
        // escape for the five control characters that have one.
        for (int c = 0; c < 0x20; ++c)
            bytes[c] = 'u';
        bytes['\b'] = 'b';
        bytes['\t'] = 't';
        bytes['\n'] = 'n';
        bytes['\f'] = 'f';
        bytes['\r'] = 'r';
        bytes['"'] = '"';
        bytes['\\'] = '\\';
        if (slash)
            bytes['/'] = '/';
    }
};

constexpr EscapeTable escapeWithSlash(true);
constexpr EscapeTable escapeWithoutSlash(false);

// Grows a QByteArray in place and writes through a raw pointer.
class Sink
{
public:
    // Starts writing behind the existing content. The array's size serves as capacity from here
    // on, so its size() says nothing about the text until finish() or rollback().
    explicit Sink(QByteArray &out)
        : m_out(out)
        , m_start(out.size())
    {
        const qsizetype used = out.size();
        out.resize(used + 4096);
        m_begin = out.data();
        m_p = m_begin + used;
        m_end = m_begin + out.size();
    }

    // Makes room for n more bytes. This may move the buffer, so a pointer value copied out earlier
    // is stale afterwards, while the reference from cursor() follows the move.
    void ensure(size_t n)
    {
        if (size_t(m_end - m_p) < n)
            grow(n);
    }
    void put(char c)
    {
        ensure(1);
        *m_p++ = c;
    }
    void put(const char *s, size_t n)
    {
        ensure(n);
        std::memcpy(m_p, s, n);
        m_p += n;
    }
    // N counts the literal's terminating zero, which must not reach the output.
    template<size_t N> void literal(const char (&s)[N]) { put(s, N - 1); }
    // Unchecked writes after ensure().
    char *&cursor() { return m_p; }

    void finish() { m_out.resize(m_p - m_begin); }
    void rollback() { m_out.resize(m_start); }

private:
    void grow(size_t n)
    {
        const qsizetype used = m_p - m_begin;
        // Doubling keeps the number of reallocations low, and the second operand covers a single
        // large request. With 4090 bytes used of 4096, a request for 10000 gives max(8192, 14154)
        // = 14154.
        const qsizetype capacity = std::max<qsizetype>(m_out.size() * 2, used + qsizetype(n) + 64);
        m_out.resize(capacity);
        m_begin = m_out.data();
        m_p = m_begin + used;
        m_end = m_begin + capacity;
    }

    QByteArray &m_out;
    qsizetype m_start;
    char *m_begin;
    char *m_p;
    char *m_end;
};

// Writes a finite double; negative zero keeps a fraction so it reads back as a double.
void writeDouble(Sink &sink, double d)
{
    // The shortest round-trip form of a double takes at most 24 characters, as in
    // "-2.2250738585072014e-308", so to_chars cannot run out of room and its error code is not
    // looked at.
    sink.ensure(32);
    char *&p = sink.cursor();
    // -0.0 == 0 holds, so only the sign bit tells the two zeros apart. to_chars would give "-0",
    // which has no fraction.
    if (d == 0 && std::signbit(d)) {
        std::memcpy(p, "-0.0", 4);
        p += 4;
        return;
    }
    p = std::to_chars(p, p + 32, d).ptr;
}

// Copies stretches of plain bytes in bulk and stops only at bytes the table marks. For a, newline,
// b it writes the quote, the run "a", a backslash and 'n', the run "b" and the closing quote.
void writeString(Sink &sink, bj::string_view text, const EscapeTable &table)
{
    static const char hex[] = "0123456789abcdef";
    const char *s = text.data();
    const char *const e = s + text.size();
    // Room for the text and both quotes, so text without escapes causes at most one growth. The
    // opening quote is written unchecked on the strength of this.
    sink.ensure(text.size() + 2);
    *sink.cursor()++ = '"';
    while (s < e) {
        const char *run = s;
        // The cast to uchar matters where char is signed: byte 0xC3 would otherwise be a negative
        // index.
        while (s < e && !table.bytes[uchar(*s)])
            ++s;
        sink.put(run, size_t(s - run));
        if (s == e)
            break;
        const char code = table.bytes[uchar(*s)];
        sink.ensure(6 + size_t(e - s));
        char *&p = sink.cursor();
        *p++ = '\\';
        if (code == 'u') {
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[uchar(*s) >> 4];
            *p++ = hex[uchar(*s) & 0xF];
        } else {
            *p++ = code;
        }
        ++s;
    }
    sink.put('"');
}

// Holds references to the sink and the escape table, so both must outlive it. The output is only
// usable when value() returned true, as a failed walk leaves partial text in the sink.
class Writer
{
public:
    Writer(Sink &sink, const JSONWriter::Options &options)
        : m_sink(sink)
        , m_pretty(options.prettyPrinted)
        , m_sorted(options.sortedKeys)
        , m_table(options.escapeSlashes ? escapeWithSlash : escapeWithoutSlash)
    { }

    // Writes one value, where level is the number of containers around it. On false, failure holds
    // the reason and callers return at once without closing their brackets.
    bool value(const bj::value &v, int level)
    {
        switch (v.kind()) {
        case bj::kind::null:
            m_sink.literal("null");
            return true;
        case bj::kind::bool_:
            if (v.get_bool())
                m_sink.literal("true");
            else
                m_sink.literal("false");
            return true;
        case bj::kind::int64: {
            // The longest 64-bit integers, signed or unsigned, take 20 characters, so 24 is enough
            // here and in the unsigned case.
            m_sink.ensure(24);
            char *&p = m_sink.cursor();
            p = std::to_chars(p, p + 24, v.get_int64()).ptr;
            return true;
        }
        case bj::kind::uint64: {
            m_sink.ensure(24);
            char *&p = m_sink.cursor();
            p = std::to_chars(p, p + 24, v.get_uint64()).ptr;
            return true;
        }
        case bj::kind::double_: {
            const double d = v.get_double();
            if (!std::isfinite(d)) {
                failure = JSONWriter::Failure::nonFiniteNumber;
                return false;
            }
            writeDouble(m_sink, d);
            return true;
        }
        case bj::kind::string:
            writeString(m_sink, v.get_string(), m_table);
            return true;
        case bj::kind::array:
        case bj::kind::object:
            // The top value is at level 0, so containers at levels 0 to 511 are written and one at
            // level 512 is refused, even if empty. A scalar at level 512 still passes. The limit
            // also bounds the recursion.
            if (level >= JSONWriter::maxDepth) {
                failure = JSONWriter::Failure::tooDeep;
                return false;
            }
            return v.is_array() ? array(v.get_array(), level) : object(v.get_object(), level);
        }
        return false;
    }

    JSONWriter::Failure failure = JSONWriter::Failure::none;

private:
    void newline(int level)
    {
        // One line feed plus two spaces per level: level 2 gives 1 + 4 = 5 bytes.
        const size_t n = 1 + size_t(level) * 2;
        m_sink.ensure(n);
        char *&p = m_sink.cursor();
        *p = '\n';
        std::memset(p + 1, ' ', n - 1);
        p += n;
    }

    bool array(const bj::array &a, int level)
    {
        if (a.empty()) {
            m_sink.literal("[]");
            return true;
        }
        m_sink.put('[');
        bool first = true;
        for (const bj::value &element : a) {
            if (!first)
                m_sink.put(',');
            first = false;
            if (m_pretty)
                newline(level + 1);
            if (!value(element, level + 1))
                return false;
        }
        // The closing bracket goes on its own line at the container's own level, one step left of
        // the elements.
        if (m_pretty)
            newline(level);
        m_sink.put(']');
        return true;
    }

    bool member(const bj::key_value_pair &m, int level)
    {
        if (m_pretty)
            newline(level + 1);
        writeString(m_sink, m.key(), m_table);
        if (m_pretty)
            m_sink.literal(" : ");
        else
            m_sink.put(':');
        return value(m.value(), level + 1);
    }

    bool object(const bj::object &o, int level)
    {
        if (o.empty()) {
            m_sink.literal("{}");
            return true;
        }
        m_sink.put('{');
        if (m_sorted && o.size() > 1) {
            // Sorts pointers, so neither the members nor the source object is copied or reordered.
            std::vector<const bj::key_value_pair *> members;
            members.reserve(o.size());
            for (const bj::key_value_pair &m : o)
                members.push_back(&m);
            // Keys compare as unsigned bytes, which for UTF-8 is the same as code point order.
            std::sort(members.begin(), members.end(),
                [](const bj::key_value_pair *a, const bj::key_value_pair *b) { return a->key() < b->key(); });
            bool first = true;
            for (const bj::key_value_pair *m : members) {
                if (!first)
                    m_sink.put(',');
                first = false;
                if (!member(*m, level))
                    return false;
            }
        } else {
            bool first = true;
            for (const bj::key_value_pair &m : o) {
                if (!first)
                    m_sink.put(',');
                first = false;
                if (!member(m, level))
                    return false;
            }
        }
        if (m_pretty)
            newline(level);
        m_sink.put('}');
        return true;
    }

    Sink &m_sink;
    bool m_pretty;
    bool m_sorted;
    const EscapeTable &m_table;
};

} // namespace

bool JSONWriter::write(const bj::value &value, const Options &options, QByteArray &out, Failure *failure)
{
    Sink sink(out);
    Writer writer(sink, options);
    const bool written = writer.value(value, 0);
    // Set on success too, to none, so a caller may reuse the variable between calls.
    if (failure)
        *failure = writer.failure;
    if (!written) {
        // Drops the partial text. Bytes that were in out before the call were never overwritten,
        // so restoring the length restores the content.
        sink.rollback();
        return false;
    }
    sink.finish();
    return true;
}

bool JSONWriter::appendDouble(double value, QByteArray &out)
{
    // Tested before a Sink exists, because its constructor already enlarges out.
    if (!std::isfinite(value))
        return false;
    Sink sink(out);
    writeDouble(sink, value);
    sink.finish();
    return true;
}

std::optional<QByteArray> JSONWriter::prettySorted(const bj::value &value)
{
    QByteArray out;
    // Both kinds of failure end in nothing here, too deep a nesting as well as a non-finite
    // number.
    if (!write(value, Options {.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = false}, out))
        return std::nullopt;
    return out;
}

void JSONWriter::appendString(bj::string_view text, bool escapeSlashes, QByteArray &out)
{
    Sink sink(out);
    writeString(sink, text, escapeSlashes ? escapeWithSlash : escapeWithoutSlash);
    sink.finish();
}

} // namespace mivora
