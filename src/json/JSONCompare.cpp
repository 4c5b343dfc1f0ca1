// Comparison, hashing and merging of JSON values.

#include "json/JSON.h"

#include "json/JSON_p.h"

#include <QHashFunctions>

#include <algorithm>

namespace mivora {

namespace bj = boost::json;
using detail::kindOf;

namespace {

std::string_view viewOf(const bj::string &text)
{
    return {text.data(), text.size()};
}

// Whether `text` is its own canonical composition, told from its code points alone:
// each lies below U+0300 (Latin, no combining marks) or is a Cyrillic letter
// (U+0400-U+0482, U+048A-U+052F). Such code points neither decompose to others nor
// combine with a neighbour, so the text stays as it is.
bool isOwnComposition(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        if (*p < 0xCC) { // ASCII, a lead byte below U+0300, or a continuation byte
            ++p;
            continue;
        }
        if (*p < 0xD0 || *p > 0xD4 || end - p < 2)
            return false;
        const unsigned codePoint = (unsigned(*p & 0x1F) << 6) | unsigned(p[1] & 0x3F);
        if (codePoint >= 0x483 && codePoint < 0x48A) // Cyrillic combining marks
            return false;
        if (codePoint >= 0x530)
            return false;
        p += 2;
    }
    return true;
}

// A top-level text compares as its canonical composition (NFC), code point by
// code point: canonically equivalent texts are equal. A text that is its own
// composition by its code points is taken as it is; the others are composed, and
// `buffer` holds the result when it differs from `text`.
std::string_view canonical(std::string_view text, QByteArray &buffer)
{
    if (isOwnComposition(text))
        return text;
    const QString original = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QString composed = original.normalized(QString::NormalizationForm_C);
    // Qt hands back the same data when the text is composed already.
    if (composed.constData() == original.constData())
        return text;
    buffer = composed.toUtf8();
    return {buffer.constData(), size_t(buffer.size())};
}

// <0, 0 or >0 as a sorts before, with or after b.
int compareTexts(const bj::string &a, const bj::string &b)
{
    QByteArray x;
    QByteArray y;
    return canonical(viewOf(a), x).compare(canonical(viewOf(b), y));
}

bool textsEqual(const bj::string &a, const bj::string &b)
{
    return a == b || compareTexts(a, b) == 0;
}

bool valuesEqual(const bj::value &a, const bj::value &b)
{
    const JSON::Type kind = kindOf(a);
    if (kind != kindOf(b))
        return false;
    switch (kind) {
    case JSON::Type::number:
        return *JSONNumber::fromValue(a) == *JSONNumber::fromValue(b);
    case JSON::Type::string:
        return a.get_string() == b.get_string();
    case JSON::Type::bool_:
        return a.get_bool() == b.get_bool();
    case JSON::Type::null:
        return true;
    case JSON::Type::array: {
        const bj::array &x = a.get_array();
        const bj::array &y = b.get_array();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!valuesEqual(x[i], y[i]))
                return false;
        }
        return true;
    }
    case JSON::Type::dictionary: {
        const bj::object &x = a.get_object();
        const bj::object &y = b.get_object();
        if (x.size() != y.size())
            return false;
        for (const bj::key_value_pair &member : x) {
            const bj::value *other = y.if_contains(member.key());
            if (!other || !valuesEqual(member.value(), *other))
                return false;
        }
        return true;
    }
    case JSON::Type::unknown:
        return false;
    }
    return false;
}

size_t hashValue(const bj::value &value, size_t seed)
{
    switch (value.kind()) {
    case bj::kind::null:
        return ::qHash(5, seed);
    case bj::kind::bool_:
        return ::qHash(value.get_bool(), seed);
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
        return JSONNumber::fromValue(value)->hash(seed);
    case bj::kind::string: {
        const bj::string &s = value.get_string();
        return ::qHash(QByteArrayView(s.data(), qsizetype(s.size())), seed);
    }
    case bj::kind::array: {
        size_t h = ::qHash(3, seed);
        for (const bj::value &element : value.get_array())
            h = hashValue(element, h);
        return h;
    }
    case bj::kind::object: {
        // Order-independent: members are summed.
        size_t h = ::qHash(4, seed);
        for (const bj::key_value_pair &member : value.get_object()) {
            const size_t k
                = ::qHash(QByteArrayView(member.key().data(), qsizetype(member.key().size())), seed);
            h += hashValue(member.value(), k);
        }
        return h;
    }
    }
    return seed;
}

// Merge below the top level: same-kind dictionaries merge member-wise, arrays
// concatenate, anything else is replaced.
void mergeValue(bj::value &target, const bj::value &other)
{
    const JSON::Type kind = kindOf(target);
    if (kind != kindOf(other)) {
        target = other;
        return;
    }
    if (kind == JSON::Type::dictionary) {
        bj::object &object = target.get_object();
        for (const bj::key_value_pair &member : other.get_object()) {
            if (bj::value *existing = object.if_contains(member.key()))
                mergeValue(*existing, member.value());
            else
                object.emplace(member.key(), member.value());
        }
    } else if (kind == JSON::Type::array) {
        bj::array &array = target.get_array();
        const bj::array &tail = other.get_array();
        array.reserve(array.size() + tail.size());
        for (const bj::value &element : tail)
            array.push_back(element);
    } else {
        target = other;
    }
}

} // namespace

// ---- merge -----------------------------------------------------------------------------

void JSON::merge(const JSON &other)
{
    if (m_type != other.m_type)
        throw JSONError(JSONError::wrongType);
    if (m_type == Type::dictionary || m_type == Type::array) {
        // Keep the other payload alive and unshared from our writes: it may be this tree.
        const JSON source = other;
        mergeValue(detach(), source.object());
        m_error = NoError;
        return;
    }
    *this = other;
}

JSON JSON::merged(const JSON &other) const
{
    JSON copy = *this;
    copy.merge(other);
    return copy;
}

// ---- comparison ------------------------------------------------------------------------

bool operator==(const JSON &a, const JSON &b)
{
    if (a.m_type != b.m_type || a.m_type == JSON::Type::unknown)
        return false;
    if (a.m_node == b.m_node)
        return true;
    // Only a top-level text compares canonically; inside arrays and dictionaries
    // texts compare as they are.
    if (a.m_type == JSON::Type::string)
        return textsEqual(a.m_node->get_string(), b.m_node->get_string());
    return valuesEqual(*a.m_node, *b.m_node);
}

bool operator<(const JSON &a, const JSON &b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case JSON::Type::number:
        return *a.number() < *b.number();
    case JSON::Type::string:
        return compareTexts(a.m_node->get_string(), b.m_node->get_string()) < 0;
    default:
        return false;
    }
}

bool operator<=(const JSON &a, const JSON &b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case JSON::Type::number:
        return !(*b.number() < *a.number());
    case JSON::Type::string:
        return compareTexts(a.m_node->get_string(), b.m_node->get_string()) <= 0;
    case JSON::Type::unknown:
        return false;
    default:
        return a == b;
    }
}

bool operator>=(const JSON &a, const JSON &b)
{
    return b <= a;
}

bool operator>(const JSON &a, const JSON &b)
{
    return b < a;
}

size_t qHash(const JSON &value, size_t seed)
{
    if (value.type() == JSON::Type::unknown)
        return seed;
    if (value.type() == JSON::Type::string) {
        QByteArray buffer;
        const std::string_view text = canonical(viewOf(value.object().get_string()), buffer);
        return ::qHash(QByteArrayView(text.data(), qsizetype(text.size())), seed);
    }
    return hashValue(value.object(), seed);
}

} // namespace mivora
