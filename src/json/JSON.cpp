/*
 * Implements a JSON value as a node pointer into a reference-counted boost::json tree, plus a kind
 * and an error code. Constructors build or parse a tree, and lookups return new values that point
 * into the same tree or at one shared null that carries an error. Stores first check the whole
 * path, then call detach() to get a tree that no other value shares, and only then write.
 * Iteration walks arrays and dictionaries by position. Trees parsed into an arena are copied to
 * the default heap before a write.
 */
#include "json/JSON.h"

#include "platform/json/JSONParser_p.h"
#include "json/JSON_p.h"

#include <boost/json/monotonic_resource.hpp>

#include <atomic>

namespace mivora {

namespace bj = boost::json;
using detail::kindOf;
using detail::sharedNull;
using detail::toQString;
using detail::toUtf8View;
using detail::Utf8Key;

// ---- shared helpers --------------------------------------------------------------------

bj::value &detail::sharedNull() noexcept
{
    // One null node stands behind null and failed values, so making them allocates nothing. It
    // must never be written through; detach() copies it first because such values have no root.
    static bj::value null;
    return null;
}

// Encodes UTF-16 as UTF-8 without touching the heap when the text is short. The view points into
// this object's own buffer or heap, so it can be used only while the object lives; a temporary
// lasts until the end of the full expression.
detail::Utf8Key::Utf8Key(QStringView text)
{
    // One UTF-16 unit needs at most 3 bytes. A surrogate pair needs 4 bytes for two units, which
    // is below the 6 reserved.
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
        // Joins a valid pair into one code point: D83D DE00 becomes U+1F600, written below as F0
        // 9F 98 80. The bounds test keeps a high surrogate at the very end from reading past the
        // text.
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

// A null pointer gives an empty string value, not a JSON null.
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
    // Each payload is copied into the new array. An element that carries an error is stored as a
    // plain null and its error is lost.
    for (const JSON &element : elements)
        array.push_back(element.object());
    assign(std::move(array));
}

JSON::JSON(const QMap<QString, JSON> &members)
    : JSON()
{
    bj::object object;
    object.reserve(size_t(members.size()));
    // QMap iterates in key order, so the members are stored sorted by key rather than in the order
    // the caller added them.
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        object.insert_or_assign(Utf8Key(it.key()).view, it.value().object());
    assign(std::move(object));
}

JSON::JSON(const bj::value &value)
    : JSON(bj::value(value, bj::storage_ptr()))
{ }

// The moved tree keeps its memory resource, so an arena stays alive as long as a value shares the
// tree.
JSON::JSON(bj::value &&value) noexcept
    : JSON()
{
    // A null keeps the shared node set up by JSON() and allocates no root.
    if (value.is_null())
        return;
    // The kind has to be read before the move below empties the value.
    m_type = kindOf(value);
    m_root = std::make_shared<bj::value>(std::move(value));
    m_node = m_root.get();
}

namespace {

// Gives nothing both for text that does not parse and for a top-level scalar without
// fragmentsAllowed, so callers cannot tell the two apart.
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
    // No options are passed, so a bare number or string also leaves this value null.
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
    // The arena is reference counted through the storage pointer held by the tree, so it is
    // released with the tree and not at the end of this call.
    std::optional<bj::value> parsed = parseData(
        data, ReadingOption::fragmentsAllowed, bj::make_shared_resource<bj::monotonic_resource>());
    if (!parsed)
        throw JSONError(JSONError::invalidJSON);
    return JSON(std::move(*parsed));
}

JSON JSON::detachedFromArena() const
{
    // On the default heap the value is returned as it is. It may still point into a larger tree
    // and keeps that whole tree alive.
    if (m_node->storage().get() == bj::storage_ptr().get())
        return *this;
    JSON copy(rawValue());
    // The constructor clears the error, so it is carried over by hand.
    copy.m_error = m_error;
    return copy;
}

JSON JSON::parseJSON(const QString &text)
{
    // toUtf8() gives a QByteArray, which selects the parsing constructor. Passing the QString
    // itself would store the text as a string value.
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
    // Later pairs overwrite earlier ones, so {"a": 1}, {"a": 2} gives a single member with value
    // 2.
    for (const auto &[key, value] : members)
        object.insert_or_assign(Utf8Key(key).view, value.object());
    return JSON(bj::value(std::move(object)));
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

JSON JSON::failure(int error) noexcept
{
    return JSON(Storage(), &sharedNull(), Type::null, error);
}

JSON::Type JSON::typeOf(const bj::value &value) noexcept
{
    return kindOf(value);
}

// The result shares m_root, so it stays valid after its parent is gone. A member that is really
// null has no error, which sets it apart from a missing one.
JSON JSON::child(bj::value &node) const noexcept
{
    return JSON(m_root, &node, kindOf(node), NoError);
}

void JSON::assign(bj::value &&value)
{
    *this = JSON(std::move(value));
}

// Gives this value a tree of its own, with its node at the root, and returns it for writing.
// Values sharing the old tree keep seeing the old content. Only the part below m_node is taken
// along: writing to a looked-up member copies that member, not its parent.
bj::value &JSON::detach()
{
    const bool arena = m_node->storage().get() != bj::storage_ptr().get();
    if (!m_root || arena) {
        // Written trees live on the default heap, never in a parse arena.
        m_root = std::make_shared<bj::value>(*m_node, bj::storage_ptr());
    } else if (m_node != m_root.get() || m_root.use_count() > 1) {
        // Sole owner of a larger tree: nobody else can see the node, so it is moved out instead of
        // copied. The new root is complete before the assignment frees the old tree.
        if (m_root.use_count() == 1) {
            // Pairs with the release of the last other owner before this value moves out.
            std::atomic_thread_fence(std::memory_order_acquire);
            m_root = std::make_shared<bj::value>(std::move(*m_node));
        } else {
            m_root = std::make_shared<bj::value>(*m_node);
        }
    } else {
        // Sole owner at the root, so the write happens in place. use_count() orders nothing
        // between threads; the fence places another thread's last reads, made before it dropped
        // its copy, ahead of this write.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    m_node = m_root.get();
    return *m_root;
}

// ---- subscripts ------------------------------------------------------------------------

JSON JSON::memberAt(std::string_view key) const noexcept
{
    // An earlier failure passes through unchanged: after a missing "a", looking up "b" in the
    // result still reports notExist rather than wrongType.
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
    // The sign is tested first because a negative index would turn into a huge unsigned number.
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
    // memberAt() makes the same test; doing it here saves encoding the key when the lookup must
    // fail anyway.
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
    // Starts with a cheap copy that shares the tree, so an empty path returns this value with its
    // error.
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

// Works in two passes: a read-only walk that returns early if the store cannot apply, then the
// write. A refused store thus neither copies a shared tree nor changes anything.
void JSON::setPath(const JSONKey *first, const JSONKey *last, const JSON &newValue)
{
    if (first == last)
        return;
    // Find out first whether the store applies: every container on the path must exist,
    // and the last key needs a dictionary or an index inside an array.
    const JSON *cursor = this;
    JSON walk;
    for (const JSONKey *key = first; key + 1 != last; ++key) {
        // The right side is finished before walk is replaced, so cursor may already point at walk.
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
    // Drops the walk's share of the tree. Otherwise detach() would count a second owner and copy
    // the tree on each nested store.
    walk = JSON();

    // Keep the new payload alive: it may live inside this very tree.
    const JSON keep = newValue;
    bj::value *node = &detach();
    for (const JSONKey *key = first; key + 1 != last; ++key) {
        // These steps need no checks: the first pass found every container on this path, and
        // detach() keeps the same content.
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
        // Scalars start and end at the same null index, so a loop over them runs zero times.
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

// The index must come from this value and lie before endIndex(), since the position is used as
// given. The returned value shares the tree.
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

} // namespace mivora
