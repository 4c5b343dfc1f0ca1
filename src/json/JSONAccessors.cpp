// The typed accessors of the JSON value.

#include "json/JSON.h"

#include "core/Urls.h"
#include "json/JSON_p.h"

namespace mivora {

namespace bj = boost::json;
using detail::toQString;

namespace {

// "%" followed by two hexadecimal digits anywhere in the text.
bool hasPercentEscape(QStringView text)
{
    // Spelled out as ASCII ranges in both letter cases, so digits from other scripts don't count
    // as hexadecimal.
    auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The bound keeps both digits inside the text, and a text shorter than three characters never
    // enters the loop. "a%20" matches at index 1, while "100%" and "a%2" don't match.
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == u'%' && hex(text[i + 1]) && hex(text[i + 2]))
            return true;
    }
    return false;
}

// Characters a URL query may hold unescaped (RFC 3986 query: unreserved, sub-delims,
// ":", "@", "/", "?").
bool isQueryAllowed(uchar c)
{
    // Bytes of 0x80 and above match neither these ranges nor the cases below, so each byte of a
    // multi-byte UTF-8 character is reported as not allowed.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // "%" and "#" are absent on purpose of the query grammar: url() turns them into "%25" and
    // "%23".
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
    case '?':
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- typed accessors -------------------------------------------------------------------

std::optional<QList<JSON>> JSON::array() const
{
    // The accessors rely on m_type agreeing with the kind held in m_node: Boost.JSON's get_array()
    // requires that the value really is an array, so this check has to come first.
    if (m_type != Type::array)
        return std::nullopt;
    bj::array &array = m_node->get_array();
    QList<JSON> result;
    result.reserve(qsizetype(array.size()));
    for (bj::value &element : array)
        result.append(child(element));
    return result;
}

// A value of another kind and an empty array both give an empty list; call array() where the two
// must be told apart.
QList<JSON> JSON::arrayValue() const
{
    return array().value_or(QList<JSON>());
}

std::optional<bj::array> JSON::arrayObject() const
{
    if (m_type != Type::array)
        return std::nullopt;
    // Deep copy into the default memory resource, so the result doesn't depend on the storage
    // behind this tree.
    return bj::array(m_node->get_array(), bj::storage_ptr());
}

// Replaces the whole value whatever its kind was. An empty optional assigns the same JSON() as
// setNull(), whereas an empty array is still stored as an array.
void JSON::setArrayObject(const std::optional<bj::array> &value)
{
    *this = value ? JSON(bj::value(*value)) : JSON();
}

std::optional<QMap<QString, JSON>> JSON::dictionary() const
{
    if (m_type != Type::dictionary)
        return std::nullopt;
    QMap<QString, JSON> result;
    // QMap orders its entries by key, so the member order of the JSON object isn't kept in the
    // result.
    for (bj::key_value_pair &member : m_node->get_object())
        result.insert(toQString(member.key()), child(member.value()));
    return result;
}

QMap<QString, JSON> JSON::dictionaryValue() const
{
    return dictionary().value_or(QMap<QString, JSON>());
}

std::optional<bj::object> JSON::dictionaryObject() const
{
    if (m_type != Type::dictionary)
        return std::nullopt;
    return bj::object(m_node->get_object(), bj::storage_ptr());
}

void JSON::setDictionaryObject(const std::optional<bj::object> &value)
{
    *this = value ? JSON(bj::value(*value)) : JSON();
}

// Strict: a number or a word such as "yes" gives nullopt here, although boolValue() converts both.
std::optional<bool> JSON::bool_() const
{
    if (m_type != Type::bool_)
        return std::nullopt;
    return m_node->get_bool();
}

void JSON::setBool(std::optional<bool> value)
{
    *this = value ? JSON(*value) : JSON();
}

bool JSON::boolValue() const
{
    switch (m_type) {
    case Type::bool_:
        return m_node->get_bool();
    case Type::number:
        // The optional is dereferenced unchecked, which holds only while Type::number means that
        // the node has a numeric kind.
        return JSONNumber::fromValue(*m_node)->boolValue();
    case Type::string: {
        const QString text = toQString(m_node->get_string());
        // The entire text must equal one of these words, ignoring case and without trimming: "YES"
        // is true, but " true", "on" and "2" are false.
        for (const char *word : {"true", "y", "t", "yes", "1"}) {
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void JSON::setBoolValue(bool value)
{
    *this = JSON(value);
}

std::optional<QString> JSON::string() const
{
    if (m_type != Type::string)
        return std::nullopt;
    return toQString(m_node->get_string());
}

void JSON::setString(const std::optional<QString> &value)
{
    *this = value ? JSON(*value) : JSON();
}

// Converts scalars only. Arrays, dictionaries and null give a null QString, not their serialized
// form.
QString JSON::stringValue() const
{
    switch (m_type) {
    case Type::string:
        return toQString(m_node->get_string());
    case Type::number:
        return JSONNumber::fromValue(*m_node)->stringValue();
    case Type::bool_:
        return m_node->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

void JSON::setStringValue(const QString &value)
{
    *this = JSON(value);
}

// Looser than the other optional accessors, since a bool counts as 1 or 0. A string gives nullopt
// even when it holds digits; only numberValue() parses text.
std::optional<JSONNumber> JSON::number() const
{
    switch (m_type) {
    case Type::number:
        return JSONNumber::fromValue(*m_node);
    case Type::bool_:
        return JSONNumber::fromInt(m_node->get_bool() ? 1 : 0);
    default:
        return std::nullopt;
    }
}

void JSON::setNumber(const std::optional<JSONNumber> &value)
{
    *this = value ? JSON(*value) : JSON();
}

JSONNumber JSON::numberValue() const
{
    switch (m_type) {
    case Type::number:
    case Type::bool_:
        // number() has a value for exactly these two types. A type added here must be added there
        // too, or this would dereference an empty optional.
        return *number();
    case Type::string:
        // Text that doesn't parse as a decimal counts as 0, so "abc" and "0" can't be told apart
        // here.
        return JSONNumber::fromDecimalString(toQString(m_node->get_string()))
            .value_or(JSONNumber::fromInt(0));
    default:
        return JSONNumber::fromDouble(0.0);
    }
}

void JSON::setNumberValue(const JSONNumber &value)
{
    *this = JSON(value);
}

// The information is in whether the optional is engaged, as the contained nullptr is the same
// every time. Test it with has_value().
std::optional<std::nullptr_t> JSON::null_() const
{
    if (m_type != Type::null)
        return std::nullopt;
    return nullptr;
}

void JSON::setNull()
{
    *this = JSON();
}

std::optional<QUrl> JSON::url() const
{
    if (m_type != Type::string)
        return std::nullopt;
    const QString text = toQString(m_node->get_string());
    // One escape anywhere marks the entire text as already encoded, and it is passed on unchanged.
    // Encoding it again would turn "%20" into "%2520", because "%" isn't an allowed character.
    if (hasPercentEscape(text))
        return urls::fromString(text);
    // Percent-encoding works on UTF-8 bytes, so the loop reads the stored string and not the
    // UTF-16 copy in text.
    const bj::string &utf8 = m_node->get_string();
    QString encoded;
    encoded.reserve(qsizetype(utf8.size()));
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // char may be signed; without the cast, bytes from 0x80 up could give a negative index
        // into hex.
        const uchar c = uchar(ch);
        if (isQueryAllowed(c)) {
            encoded.append(QLatin1Char(char(c)));
        } else {
            encoded.append(u'%');
            // High half first, then low: a space is 0x20 and becomes "%20", and "é" is the bytes
            // C3 A9 and becomes "%C3%A9".
            encoded.append(QLatin1Char(hex[c >> 4]));
            encoded.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return urls::fromString(encoded);
}

// FullyEncoded stores spaces and non-ASCII characters as escapes, which url() recognises and
// doesn't encode a second time.
void JSON::setUrl(const std::optional<QUrl> &value)
{
    *this = value ? JSON(value->toString(QUrl::FullyEncoded)) : JSON();
}

// Defines four members for one numeric type. The optional getter goes through number() and the
// plain one through numberValue(), so for the string "12" int_() is nullopt while intValue() is
// 12; for true both give 1. convert names a JSONNumber method, even where it is spelled like the
// JSON getter, and make is the factory used by both setters. Within the body, Type is the macro
// parameter and hides the JSON::Type enum.
#define MIVORA_JSON_NUMERIC(Type, getter, valueGetter, setter, valueSetter, convert, make)                   \
    std::optional<Type> JSON::getter() const                                                                 \
    {                                                                                                        \
        const std::optional<JSONNumber> n = number();                                                        \
        if (!n)                                                                                              \
            return std::nullopt;                                                                             \
        return n->convert();                                                                                 \
    }                                                                                                        \
    Type JSON::valueGetter() const                                                                           \
    {                                                                                                        \
        return numberValue().convert();                                                                      \
    }                                                                                                        \
    void JSON::setter(std::optional<Type> value)                                                             \
    {                                                                                                        \
        *this = value ? JSON(make(*value)) : JSON();                                                         \
    }                                                                                                        \
    void JSON::valueSetter(Type value)                                                                       \
    {                                                                                                        \
        *this = JSON(make(value));                                                                           \
    }

// Signed types are built with fromInt and unsigned ones with fromUInt. Keep that pairing for new
// rows: a quint64 above 9223372036854775807 doesn't fit a signed 64-bit integer.
MIVORA_JSON_NUMERIC(
    double, double_, doubleValue, setDouble, setDoubleValue, doubleValue, JSONNumber::fromDouble)
MIVORA_JSON_NUMERIC(float, float_, floatValue, setFloat, setFloatValue, floatValue, JSONNumber::fromFloat)
MIVORA_JSON_NUMERIC(qint64, int_, intValue, setInt, setIntValue, int64Value, JSONNumber::fromInt)
MIVORA_JSON_NUMERIC(quint64, uInt, uIntValue, setUInt, setUIntValue, uInt64Value, JSONNumber::fromUInt)
MIVORA_JSON_NUMERIC(qint8, int8, int8Value, setInt8, setInt8Value, int8Value, JSONNumber::fromInt)
MIVORA_JSON_NUMERIC(quint8, uInt8, uInt8Value, setUInt8, setUInt8Value, uInt8Value, JSONNumber::fromUInt)
MIVORA_JSON_NUMERIC(qint16, int16, int16Value, setInt16, setInt16Value, int16Value, JSONNumber::fromInt)
MIVORA_JSON_NUMERIC(
    quint16, uInt16, uInt16Value, setUInt16, setUInt16Value, uInt16Value, JSONNumber::fromUInt)
MIVORA_JSON_NUMERIC(qint32, int32, int32Value, setInt32, setInt32Value, int32Value, JSONNumber::fromInt)
MIVORA_JSON_NUMERIC(
    quint32, uInt32, uInt32Value, setUInt32, setUInt32Value, uInt32Value, JSONNumber::fromUInt)
MIVORA_JSON_NUMERIC(qint64, int64, int64Value, setInt64, setInt64Value, int64Value, JSONNumber::fromInt)
MIVORA_JSON_NUMERIC(
    quint64, uInt64, uInt64Value, setUInt64, setUInt64Value, uInt64Value, JSONNumber::fromUInt)

#undef MIVORA_JSON_NUMERIC

} // namespace mivora
