#include "json/JSON.h"

#include "core/Console.h"
#include "core/Urls.h"
#include "platform/json/JSONParser_p.h"
#include "json/JSONWriter.h"

#include <QDebug>
#include <QHashFunctions>
#include <QStringConverter>

#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

namespace mivora {

static_assert(JSONWriter::maxDepth == JSON::maxParseDepth, "the writer writes what the parser reads");

namespace {

namespace bj = boost::json;

// The one shared null that failed lookups and null values point at. Never written: a
// value pointing here has no storage of its own and copies before any write.
bj::value &sharedNull() noexcept
{
    static bj::value null;
    return null;
}

// Converts a UTF-16 key to UTF-8 without touching the heap for ordinary key lengths.
class Utf8Key
{
public:
    explicit Utf8Key(QStringView text)
    {
        const qsizetype worst = text.size() * 3;
        char *out = buffer;
        if (worst > qsizetype(sizeof buffer)) {
            heap.resize(size_t(worst));
            out = heap.data();
        }
        char *p = out;
        const char16_t *s = text.utf16();
        const char16_t *e = s + text.size();
        while (s < e) {
            char32_t c = *s++;
            if (QChar::isHighSurrogate(c) && s < e && QChar::isLowSurrogate(*s))
                c = QChar::surrogateToUcs4(char16_t(c), *s++);
            else if (QChar::isSurrogate(c))
                c = 0xFFFD;
            if (c < 0x80) {
                *p++ = char(c);
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            } else {
                *p++ = char(0xF0 | (c >> 18));
                *p++ = char(0x80 | ((c >> 12) & 0x3F));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        view = std::string_view(out, size_t(p - out));
    }
    std::string_view view;

private:
    char buffer[192];
    std::string heap;
};

QString toQString(bj::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bj::string_view toUtf8View(const QByteArray &bytes)
{
    return bj::string_view(bytes.constData(), size_t(bytes.size()));
}

// The JSON kind of a value's payload; never unknown.
JSON::Type kindOf(const bj::value &value) noexcept
{
    switch (value.kind()) {
    case bj::kind::null:
        return JSON::Type::null;
    case bj::kind::bool_:
        return JSON::Type::bool_;
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
        return JSON::Type::number;
    case bj::kind::string:
        return JSON::Type::string;
    case bj::kind::array:
        return JSON::Type::array;
    case bj::kind::object:
        return JSON::Type::dictionary;
    }
    return JSON::Type::null;
}

// Converts a Qt value into a JSON payload; sets supported to false for a value of no JSON
// kind (which becomes null).
bj::value fromVariant(const QVariant &variant, bool &supported)
{
    const QMetaType type = variant.metaType();
    switch (type.id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return variant.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return JSONNumber::fromUInt(variant.toULongLong()).toValue();
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::Float:
        return JSONNumber::fromFloat(variant.toFloat()).toValue();
    case QMetaType::QString: {
        const QByteArray utf8 = variant.toString().toUtf8();
        return bj::string(toUtf8View(utf8));
    }
    case QMetaType::QStringList: {
        const QStringList list = variant.toStringList();
        bj::array array;
        array.reserve(size_t(list.size()));
        for (const QString &s : list)
            array.emplace_back(bj::string(toUtf8View(s.toUtf8())));
        return array;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = variant.toList();
        bj::array array;
        array.reserve(size_t(list.size()));
        for (const QVariant &element : list)
            array.push_back(fromVariant(element, supported));
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = variant.toMap();
        bj::object object;
        object.reserve(size_t(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert_or_assign(Utf8Key(it.key()).view, fromVariant(it.value(), supported));
        return object;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash map = variant.toHash();
        bj::object object;
        object.reserve(size_t(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert_or_assign(Utf8Key(it.key()).view, fromVariant(it.value(), supported));
        return object;
    }
    default:
        break;
    }
    if (type == QMetaType::fromType<JSON>())
        return variant.value<JSON>().rawValue();
    if (type == QMetaType::fromType<JSONNumber>())
        return variant.value<JSONNumber>().toValue();
    if (type == QMetaType::fromType<bj::value>())
        return bj::value(*static_cast<const bj::value *>(variant.constData()), bj::storage_ptr());
    supported = false;
    return nullptr;
}

QVariant toVariantValue(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::null:
        return QVariant::fromValue(nullptr);
    case bj::kind::bool_:
        return value.get_bool();
    case bj::kind::int64:
        return qlonglong(value.get_int64());
    case bj::kind::uint64:
        return qulonglong(value.get_uint64());
    case bj::kind::double_:
        return value.get_double();
    case bj::kind::string:
        return toQString(value.get_string());
    case bj::kind::array: {
        QVariantList list;
        list.reserve(qsizetype(value.get_array().size()));
        for (const bj::value &element : value.get_array())
            list.append(toVariantValue(element));
        return list;
    }
    case bj::kind::object: {
        QVariantMap map;
        for (const bj::key_value_pair &member : value.get_object())
            map.insert(toQString(member.key()), toVariantValue(member.value()));
        return map;
    }
    }
    return {};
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

// "%" followed by two hexadecimal digits anywhere in the text.
bool hasPercentEscape(QStringView text)
{
    auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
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
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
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

void printSerializationFailure(const JSONError &error)
{
    console::print(
        QStringLiteral("Could not serialize object to JSON because: ") + error.localizedDescription());
}

template<class T>
std::optional<T> typedOption(const JSON::WritingOptionsMap &options, JSON::WritingOptionsKey key)
{
    const auto it = options.constFind(key);
    if (it == options.cend() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->template value<T>();
}

std::optional<int> depthOption(const JSON::WritingOptionsMap &options)
{
    const auto it = options.constFind(JSON::WritingOptionsKey::maxObjextDepth);
    if (it == options.cend())
        return std::nullopt;
    switch (it->metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return int(std::clamp<qlonglong>(it->toLongLong(), INT_MIN, INT_MAX));
    default:
        return std::nullopt;
    }
}

std::optional<QString> decode(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    if (encoding == QStringConverter::Utf8)
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The compact form of rawString with castNilToNSNull: "[a,b]" and "{"k": v,"k2": v2}".
// Fails when a value lies maxDepth containers deep or a number is not finite.
bool renderCompact(const bj::value &value, int depth, QByteArray &out)
{
    if (depth < 1)
        return false;
    switch (value.kind()) {
    case bj::kind::array: {
        out.append('[');
        bool first = true;
        for (const bj::value &element : value.get_array()) {
            if (!first)
                out.append(',');
            first = false;
            if (!renderCompact(element, depth - 1, out))
                return false;
        }
        out.append(']');
        return true;
    }
    case bj::kind::object: {
        out.append('{');
        bool first = true;
        for (const bj::key_value_pair &member : value.get_object()) {
            if (!first)
                out.append(',');
            first = false;
            JSONWriter::appendString(member.key(), false, out);
            out.append(": ");
            if (!renderCompact(member.value(), depth - 1, out))
                return false;
        }
        out.append('}');
        return true;
    }
    case bj::kind::string:
        JSONWriter::appendString(value.get_string(), false, out);
        return true;
    case bj::kind::double_:
        return JSONWriter::appendDouble(value.get_double(), out);
    case bj::kind::int64:
    case bj::kind::uint64:
        out.append(JSONNumber::fromValue(value)->stringValue().toLatin1());
        return true;
    case bj::kind::bool_:
        out.append(value.get_bool() ? "true" : "false");
        return true;
    case bj::kind::null:
        out.append("null");
        return true;
    }
    return false;
}

} // namespace

// ---- construction ----------------------------------------------------------------------

JSON::JSON() noexcept
    : JSON(nullptr)
{ }

JSON::JSON(std::nullptr_t) noexcept
    : m_node(&sharedNull())
    , m_type(Type::null)
    , m_error(NoError)
{ }

JSON::JSON(bool value)
    : JSON(bj::value(value))
{ }

JSON::JSON(double value)
    : JSON(bj::value(value))
{ }

JSON::JSON(float value)
    : JSON(JSONNumber::fromFloat(value))
{ }

JSON::JSON(const JSONNumber &value)
    : JSON(value.toValue())
{ }

JSON::JSON(const QString &value)
    : JSON(bj::value(bj::string(toUtf8View(value.toUtf8()))))
{ }

JSON::JSON(const char *utf8)
    : JSON(std::string_view(utf8 ? utf8 : ""))
{ }

JSON::JSON(std::string_view utf8)
    : JSON(bj::value(bj::string(bj::string_view(utf8.data(), utf8.size()))))
{ }

JSON::JSON(const QList<JSON> &elements)
    : JSON()
{
    bj::array array;
    array.reserve(size_t(elements.size()));
    for (const JSON &element : elements)
        array.push_back(element.object());
    assign(std::move(array));
}

JSON::JSON(const QMap<QString, JSON> &members)
    : JSON()
{
    bj::object object;
    object.reserve(size_t(members.size()));
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        object.insert_or_assign(Utf8Key(it.key()).view, it.value().object());
    assign(std::move(object));
}

JSON::JSON(const bj::value &value)
    : JSON(bj::value(value, bj::storage_ptr()))
{ }

JSON::JSON(bj::value &&value) noexcept
    : JSON()
{
    if (value.is_null())
        return;
    m_type = kindOf(value);
    m_root = std::make_shared<bj::value>(std::move(value));
    m_node = m_root.get();
}

JSON::JSON(const QVariant &value)
    : JSON()
{
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        *this = JSON(value.toByteArray());
        return;
    }
    if (value.metaType() == QMetaType::fromType<JSON>()) {
        // A wrapped JSON value is unwrapped; its error does not come along.
        const JSON inner = value.value<JSON>();
        *this = inner;
        m_error = NoError;
        if (m_type == Type::unknown)
            m_type = Type::null;
        return;
    }
    bool supported = true;
    bj::value payload = fromVariant(value, supported);
    if (!supported && payload.is_null()) {
        m_type = Type::unknown;
        m_error = JSONError::unsupportedType;
        return;
    }
    *this = JSON(std::move(payload));
}

namespace {

std::optional<bj::value> parseData(
    const QByteArray &data, JSON::ReadingOptions options, bj::storage_ptr storage = {})
{
    std::optional<bj::value> parsed
        = detail::parseJSONText(std::string_view(data.constData(), size_t(data.size())),
            {.maxDepth = JSON::maxParseDepth}, std::move(storage));
    if (parsed && !options.testFlag(JSON::ReadingOption::fragmentsAllowed) && !parsed->is_array()
        && !parsed->is_object())
        return std::nullopt;
    return parsed;
}

} // namespace

JSON::JSON(const QByteArray &data)
    : JSON()
{
    if (std::optional<bj::value> parsed = parseData(data, {}))
        *this = JSON(std::move(*parsed));
}

JSON JSON::fromData(const QByteArray &data, ReadingOptions options)
{
    std::optional<bj::value> parsed = parseData(data, options);
    if (!parsed)
        throw JSONError(JSONError::invalidJSON);
    return JSON(std::move(*parsed));
}

JSON JSON::fromDataInArena(const QByteArray &data)
{
    std::optional<bj::value> parsed = parseData(
        data, ReadingOption::fragmentsAllowed, bj::make_shared_resource<bj::monotonic_resource>());
    if (!parsed)
        throw JSONError(JSONError::invalidJSON);
    return JSON(std::move(*parsed));
}

JSON JSON::detachedFromArena() const
{
    if (m_node->storage().get() == bj::storage_ptr().get())
        return *this;
    JSON copy(rawValue());
    copy.m_error = m_error;
    return copy;
}

JSON JSON::parseJSON(const QString &text)
{
    return JSON(text.toUtf8());
}

JSON JSON::null()
{
    return JSON();
}

JSON JSON::fromArrayLiteral(std::initializer_list<JSON> elements)
{
    return JSON(QList<JSON>(elements));
}

JSON JSON::fromDictionaryLiteral(std::initializer_list<std::pair<QString, JSON>> members)
{
    bj::object object;
    object.reserve(members.size());
    for (const auto &[key, value] : members)
        object.insert_or_assign(Utf8Key(key).view, value.object());
    return JSON(bj::value(std::move(object)));
}

std::optional<JSON> JSON::fromRawValue(const QVariant &value)
{
    JSON json(value);
    if (json.type() == Type::unknown)
        return std::nullopt;
    return json;
}

std::optional<JSON::Type> JSON::typeFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > 6)
        return std::nullopt;
    return Type(rawValue);
}

// ---- model ---------------------------------------------------------------------------

std::optional<JSONError> JSON::error() const
{
    if (m_error == NoError)
        return std::nullopt;
    return JSONError(JSONError::Code(m_error));
}

bj::value JSON::rawValue() const
{
    return bj::value(*m_node, bj::storage_ptr());
}

QVariant JSON::toVariant() const
{
    if (m_type == Type::null || m_type == Type::unknown)
        return {};
    return toVariantValue(*m_node);
}

JSON JSON::failure(int error) noexcept
{
    return JSON(Storage(), &sharedNull(), Type::null, error);
}

JSON::Type JSON::typeOf(const bj::value &value) noexcept
{
    return kindOf(value);
}

JSON JSON::child(bj::value &node) const noexcept
{
    return JSON(m_root, &node, kindOf(node), NoError);
}

void JSON::assign(bj::value &&value)
{
    *this = JSON(std::move(value));
}

bj::value &JSON::detach()
{
    const bool arena = m_node->storage().get() != bj::storage_ptr().get();
    if (!m_root || arena) {
        // Written trees live on the default heap, never in a parse arena.
        m_root = std::make_shared<bj::value>(*m_node, bj::storage_ptr());
    } else if (m_node != m_root.get() || m_root.use_count() > 1) {
        if (m_root.use_count() == 1) {
            // Pairs with the release of the last other owner before this value moves out.
            std::atomic_thread_fence(std::memory_order_acquire);
            m_root = std::make_shared<bj::value>(std::move(*m_node));
        } else {
            m_root = std::make_shared<bj::value>(*m_node);
        }
    } else {
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    m_node = m_root.get();
    return *m_root;
}

// ---- subscripts ------------------------------------------------------------------------

JSON JSON::memberAt(std::string_view key) const noexcept
{
    if (m_type != Type::dictionary)
        return failure(m_error != NoError ? int(m_error) : int(JSONError::wrongType));
    bj::value *member = m_node->get_object().if_contains(bj::string_view(key.data(), key.size()));
    if (!member)
        return failure(JSONError::notExist);
    return child(*member);
}

JSON JSON::elementAt(qint64 index) const noexcept
{
    if (m_type != Type::array)
        return failure(m_error != NoError ? int(m_error) : int(JSONError::wrongType));
    bj::array &array = m_node->get_array();
    if (index < 0 || quint64(index) >= array.size())
        return failure(JSONError::indexOutOfBounds);
    return child(array[size_t(index)]);
}

JSON JSON::operator[](std::string_view key) const
{
    return memberAt(key);
}

JSON JSON::operator[](const QString &key) const
{
    if (m_type != Type::dictionary)
        return failure(m_error != NoError ? int(m_error) : int(JSONError::wrongType));
    return memberAt(Utf8Key(key).view);
}

JSON JSON::operator[](const JSONKey &key) const
{
    return key.kind() == JSONKey::Kind::index ? elementAt(key.index()) : (*this)[key.key()];
}

JSON JSON::operator[](std::initializer_list<JSONKey> path) const
{
    JSON result = *this;
    for (const JSONKey &key : path)
        result = result[key];
    return result;
}

JSON JSON::operator[](const QList<JSONKey> &path) const
{
    JSON result = *this;
    for (const JSONKey &key : path)
        result = result[key];
    return result;
}

void JSON::set(const JSONKey &key, const JSON &newValue)
{
    setPath(&key, &key + 1, newValue);
}

void JSON::set(std::initializer_list<JSONKey> path, const JSON &newValue)
{
    setPath(path.begin(), path.end(), newValue);
}

void JSON::set(const QList<JSONKey> &path, const JSON &newValue)
{
    setPath(path.constData(), path.constData() + path.size(), newValue);
}

void JSON::setPath(const JSONKey *first, const JSONKey *last, const JSON &newValue)
{
    if (first == last)
        return;
    // Find out first whether the store applies: every container on the path must exist,
    // and the last key needs a dictionary or an index inside an array.
    const JSON *cursor = this;
    JSON walk;
    for (const JSONKey *key = first; key + 1 != last; ++key) {
        walk = (*cursor)[*key];
        if (!walk.exists())
            return;
        cursor = &walk;
    }
    const JSONKey &lastKey = *(last - 1);
    if (lastKey.kind() == JSONKey::Kind::index) {
        if (cursor->m_type != Type::array || lastKey.index() < 0
            || quint64(lastKey.index()) >= cursor->m_node->get_array().size())
            return;
    } else if (cursor->m_type != Type::dictionary) {
        return;
    }
    walk = JSON();

    // Keep the new payload alive: it may live inside this very tree.
    const JSON keep = newValue;
    bj::value *node = &detach();
    for (const JSONKey *key = first; key + 1 != last; ++key) {
        if (key->kind() == JSONKey::Kind::index)
            node = &node->get_array()[size_t(key->index())];
        else
            node = node->get_object().if_contains(Utf8Key(key->key()).view);
    }
    if (lastKey.kind() == JSONKey::Kind::index)
        node->get_array()[size_t(lastKey.index())] = keep.object();
    else
        node->get_object().insert_or_assign(Utf8Key(lastKey.key()).view, keep.object());
}

// ---- collection ------------------------------------------------------------------------

JSON::Index JSON::startIndex() const
{
    switch (m_type) {
    case Type::array:
        return Index::array(0);
    case Type::dictionary:
        return Index::dictionary(0);
    default:
        return Index::null();
    }
}

JSON::Index JSON::endIndex() const
{
    switch (m_type) {
    case Type::array:
        return Index::array(qsizetype(m_node->get_array().size()));
    case Type::dictionary:
        return Index::dictionary(qsizetype(m_node->get_object().size()));
    default:
        return Index::null();
    }
}

JSON::Index JSON::indexAfter(const Index &index) const
{
    switch (index.kind()) {
    case Index::Kind::array:
        return Index::array(index.position() + 1);
    case Index::Kind::dictionary:
        return Index::dictionary(index.position() + 1);
    case Index::Kind::null:
        return Index::null();
    }
    return Index::null();
}

JSON::Element JSON::operator[](const Index &index) const
{
    switch (index.kind()) {
    case Index::Kind::array:
        return {QString::number(index.position()), child(m_node->get_array()[size_t(index.position())])};
    case Index::Kind::dictionary: {
        bj::key_value_pair &member = m_node->get_object().begin()[index.position()];
        return {toQString(member.key()), child(member.value())};
    }
    case Index::Kind::null:
        break;
    }
    return {QString(), JSON()};
}

qsizetype JSON::count() const
{
    switch (m_type) {
    case Type::array:
        return qsizetype(m_node->get_array().size());
    case Type::dictionary:
        return qsizetype(m_node->get_object().size());
    default:
        return 0;
    }
}

// ---- typed accessors -------------------------------------------------------------------

std::optional<QList<JSON>> JSON::array() const
{
    if (m_type != Type::array)
        return std::nullopt;
    bj::array &array = m_node->get_array();
    QList<JSON> result;
    result.reserve(qsizetype(array.size()));
    for (bj::value &element : array)
        result.append(child(element));
    return result;
}

QList<JSON> JSON::arrayValue() const
{
    return array().value_or(QList<JSON>());
}

std::optional<bj::array> JSON::arrayObject() const
{
    if (m_type != Type::array)
        return std::nullopt;
    return bj::array(m_node->get_array(), bj::storage_ptr());
}

void JSON::setArrayObject(const std::optional<bj::array> &value)
{
    *this = value ? JSON(bj::value(*value)) : JSON();
}

std::optional<QMap<QString, JSON>> JSON::dictionary() const
{
    if (m_type != Type::dictionary)
        return std::nullopt;
    QMap<QString, JSON> result;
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
        return JSONNumber::fromValue(*m_node)->boolValue();
    case Type::string: {
        const QString text = toQString(m_node->get_string());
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
        return *number();
    case Type::string:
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
    if (hasPercentEscape(text))
        return urls::fromString(text);
    const bj::string &utf8 = m_node->get_string();
    QString encoded;
    encoded.reserve(qsizetype(utf8.size()));
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        if (isQueryAllowed(c)) {
            encoded.append(QLatin1Char(char(c)));
        } else {
            encoded.append(u'%');
            encoded.append(QLatin1Char(hex[c >> 4]));
            encoded.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return urls::fromString(encoded);
}

void JSON::setUrl(const std::optional<QUrl> &value)
{
    *this = value ? JSON(value->toString(QUrl::FullyEncoded)) : JSON();
}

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
        return a.m_node->get_string() < b.m_node->get_string();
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
        return !(b.m_node->get_string() < a.m_node->get_string());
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
    return hashValue(value.object(), seed);
}

QDebug operator<<(QDebug debug, const JSON &value)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << value.description();
    return debug;
}

// ---- text output -----------------------------------------------------------------------

QByteArray JSON::rawData(WritingOptions options) const
{
    if (m_type != Type::array && m_type != Type::dictionary)
        throw JSONError(JSONError::invalidJSON);
    JSONWriter::Options writerOptions;
    writerOptions.prettyPrinted = options.testFlag(WritingOption::prettyPrinted);
    writerOptions.sortedKeys = options.testFlag(WritingOption::sortedKeys);
    writerOptions.escapeSlashes = !options.testFlag(WritingOption::withoutEscapingSlashes);
    QByteArray out;
    if (!JSONWriter::write(*m_node, writerOptions, out))
        throw JSONError(JSONError::invalidJSON);
    return out;
}

std::optional<QString> JSON::render(
    QStringConverter::Encoding encoding, const WritingOptionsMap &options, int maxDepth) const
{
    if (maxDepth < 1)
        throw JSONError(JSONError::invalidJSON);
    switch (m_type) {
    case Type::number:
        return JSONNumber::fromValue(*m_node)->stringValue();
    case Type::string:
        return toQString(m_node->get_string());
    case Type::bool_:
        return m_node->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::null:
        return QStringLiteral("null");
    case Type::unknown:
        return std::nullopt;
    case Type::array:
    case Type::dictionary:
        break;
    }
    if (typedOption<bool>(options, WritingOptionsKey::castNilToNSNull).value_or(false)) {
        QByteArray out;
        if (!renderCompact(*m_node, maxDepth, out))
            return std::nullopt;
        return decode(out, encoding);
    }
    const WritingOptions writing = typedOption<WritingOptions>(options, WritingOptionsKey::jsonSerialization)
                                       .value_or(WritingOptions(WritingOption::prettyPrinted));
    try {
        return decode(rawData(writing), encoding);
    } catch (const JSONError &) {
        return std::nullopt;
    }
}

std::optional<QString> JSON::rawString(QStringConverter::Encoding encoding, WritingOptions options) const
{
    try {
        return render(encoding, {{WritingOptionsKey::jsonSerialization, QVariant::fromValue(options)}}, 10);
    } catch (const JSONError &error) {
        printSerializationFailure(error);
        return std::nullopt;
    }
}

std::optional<QString> JSON::rawString(const WritingOptionsMap &options) const
{
    const QStringConverter::Encoding encoding
        = typedOption<QStringConverter::Encoding>(options, WritingOptionsKey::encoding)
              .value_or(QStringConverter::Utf8);
    const int depth = depthOption(options).value_or(10);
    try {
        return render(encoding, options, depth);
    } catch (const JSONError &error) {
        printSerializationFailure(error);
        return std::nullopt;
    }
}

QString JSON::description() const
{
    return rawString().value_or(QStringLiteral("unknown"));
}

} // namespace mivora
