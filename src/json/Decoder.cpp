/*
 * Walks a parsed Boost.JSON tree in place: a Decoder marks one node, and the containers look up
 * members or elements and hand out Decoders for them. Every step down adds a path link that points
 * to its parent, and the chain becomes a CodingPath only when an error or a caller asks for it.
 * Decoders returned to callers carry a heap link, while the header's decode templates use links on
 * their own stack. The nodes belong to the document, which must outlive all of these views.
 */
#include "json/Decoder.h"

#include "platform/json/JSONParser_p.h"

namespace mivora {

namespace {

namespace bj = boost::json;

QString foundText(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::null:
        return QStringLiteral("null");
    case bj::kind::bool_:
        return QStringLiteral("a bool");
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
        return QStringLiteral("a number");
    case bj::kind::string:
        return QStringLiteral("a string");
    case bj::kind::array:
        return QStringLiteral("an array");
    case bj::kind::object:
        return QStringLiteral("a dictionary");
    }
    return QString();
}

// A path link that owns its key, for containers and decoders handed out by value.
struct OwnedLink : detail::PathLink
{
    std::string storage;
    // Holds the parent link when that one is on the heap. It is empty for a parent on the stack,
    // whose frame must then outlast this link.
    std::shared_ptr<const detail::PathLink> parentKeepAlive;
};

std::shared_ptr<const detail::PathLink> ownLink(const detail::PathLink *parent,
    std::shared_ptr<const detail::PathLink> keepAlive, std::string_view key, qint64 index)
{
    auto link = std::make_shared<OwnedLink>();
    // The key is copied because the caller's view may end before the link does. The pointer taken
    // from the copy below stays valid, since the link is not moved or changed after that.
    link->storage.assign(key.data(), key.size());
    link->parent = parent;
    link->parentKeepAlive = std::move(keepAlive);
    if (index >= 0) {
        link->index = index;
    } else {
        link->key = link->storage.data();
        link->keySize = qsizetype(link->storage.size());
    }
    // The shared pointer remembers how to destroy an OwnedLink, so the conversion to the base type
    // needs no virtual destructor.
    return link;
}

const QString dictionaryType = QStringLiteral("Dictionary<String, Any>");
const QString arrayType = QStringLiteral("Array<Any>");

} // namespace

// ---- Decoder ---------------------------------------------------------------------------

JSON Decoder::json() const
{
    if (!m_document)
        return JSON(*m_node);
    return JSON(m_document->m_root, const_cast<bj::value *>(m_node), JSON::typeOf(*m_node), 0)
        .detachedFromArena();
}

KeyedDecodingContainer Decoder::container() const
{
    if (!m_node->is_object()) {
        // Null is caught here to name the container in the message; throwTypeMismatch would also
        // report valueNotFound, but with its general wording.
        if (m_node->is_null())
            throw DecodingError::valueNotFound(dictionaryType,
                {codingPath(),
                    QStringLiteral("Cannot get keyed decoding container -- found null value instead."), {}});
        throwTypeMismatch(dictionaryType);
    }
    // The container copies this decoder and with it the shared path link, so it can outlive the
    // decoder it came from.
    return KeyedDecodingContainer(*this, m_node->get_object());
}

UnkeyedDecodingContainer Decoder::unkeyedContainer() const
{
    if (!m_node->is_array()) {
        if (m_node->is_null())
            throw DecodingError::valueNotFound(arrayType,
                {codingPath(),
                    QStringLiteral("Cannot get unkeyed decoding container -- found null value instead."),
                    {}});
        throwTypeMismatch(arrayType);
    }
    return UnkeyedDecodingContainer(*this, m_node->get_array());
}

SingleValueDecodingContainer Decoder::singleValueContainer() const
{
    return SingleValueDecodingContainer(*this);
}

void Decoder::throwTypeMismatch(const QString &type) const
{
    // This call does not return for null, so the message below names only other kinds, as in
    // "Expected to decode Array<Any> but found a string instead."
    if (m_node->is_null())
        throwValueNotFound(type);
    throw DecodingError::typeMismatch(type,
        {codingPath(),
            QStringLiteral("Expected to decode %1 but found %2 instead.").arg(type, foundText(*m_node)), {}});
}

void Decoder::throwValueNotFound(const QString &type) const
{
    throw DecodingError::valueNotFound(
        type, {codingPath(), QStringLiteral("Expected %1 value but found null instead.").arg(type), {}});
}

void Decoder::throwDataCorrupted(const QString &description, std::exception_ptr underlying) const
{
    throw DecodingError::dataCorrupted({codingPath(), description, std::move(underlying)});
}

// ---- KeyedDecodingContainer ------------------------------------------------------------

const bj::value *KeyedDecodingContainer::find(std::string_view key) const
{
    // Gives a null pointer only for a missing key; a member whose value is null gives a pointer to
    // that value. Callers rely on the difference.
    return m_object->if_contains(bj::string_view(key.data(), key.size()));
}

QList<CodingKey> KeyedDecodingContainer::allKeys() const
{
    QList<CodingKey> keys;
    keys.reserve(qsizetype(m_object->size()));
    for (const bj::key_value_pair &member : *m_object)
        keys.append(
            CodingKey::fromString(QString::fromUtf8(member.key().data(), qsizetype(member.key().size()))));
    return keys;
}

bool KeyedDecodingContainer::decodeNil(std::string_view key) const
{
    const bj::value *member = find(key);
    if (!member)
        throwKeyNotFound(key);
    return member->is_null();
}

Decoder KeyedDecodingContainer::decoder(std::string_view key) const
{
    const bj::value *member = find(key);
    if (!member)
        throwKeyNotFound(key);
    // The stack path is null because pathLink() prefers the owned link whenever there is one.
    return Decoder(m_decoder.document(), member, nullptr, &m_decoder.options(),
        ownLink(m_decoder.pathLink(), m_decoder.ownPath(), key, -1));
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) const
{
    const Decoder nested = decoder(key);
    return nested.container();
}

UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const
{
    const Decoder nested = decoder(key);
    return nested.unkeyedContainer();
}

void KeyedDecodingContainer::throwKeyNotFound(std::string_view key) const
{
    const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // The path stops at the container and the key travels in its own field; debugText joins the
    // two.
    throw DecodingError::keyNotFound(CodingKey::fromString(text),
        {codingPath(), QStringLiteral("No value associated with key \"%1\".").arg(text), {}});
}

void KeyedDecodingContainer::throwDataCorrupted(std::string_view key, const QString &description) const
{
    CodingPath path = codingPath();
    // A dataCorrupted error has no key field, so here the key has to go into the path.
    path.append(CodingKey::fromString(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    throw DecodingError::dataCorrupted({path, description, {}});
}

// ---- UnkeyedDecodingContainer ----------------------------------------------------------

const bj::value &UnkeyedDecodingContainer::next()
{
    if (isAtEnd()) {
        CodingPath path = codingPath();
        // The path names the position that was asked for: after both elements of a two-element
        // array under ids, it reads "ids[2]". The index does not move, so another call fails the
        // same way.
        path.append(CodingKey::fromInt(m_index));
        throw DecodingError::valueNotFound(
            QStringLiteral("Any"), {path, QStringLiteral("Unkeyed container is at end."), {}});
    }
    // The element counts as consumed before it is decoded, so a failure in decoding it leaves the
    // container at the following one.
    return (*m_array)[size_t(m_index++)];
}

bool UnkeyedDecodingContainer::decodeNil()
{
    if (!isAtEnd() && (*m_array)[size_t(m_index)].is_null()) {
        ++m_index;
        return true;
    }
    // Called only for its throw at the end. A non-null element is not consumed and stays for the
    // next read.
    if (isAtEnd())
        next();
    return false;
}

Decoder UnkeyedDecodingContainer::decoder()
{
    // Taken before next() advances, or the path would point one element too far.
    const qsizetype index = m_index;
    const bj::value &element = next();
    return Decoder(m_decoder.document(), &element, nullptr, &m_decoder.options(),
        ownLink(m_decoder.pathLink(), m_decoder.ownPath(), {}, index));
}

KeyedDecodingContainer UnkeyedDecodingContainer::nestedContainer()
{
    // The element stays consumed even if container() then throws because it is not an object.
    const Decoder nested = decoder();
    return nested.container();
}

UnkeyedDecodingContainer UnkeyedDecodingContainer::nestedUnkeyedContainer()
{
    const Decoder nested = decoder();
    return nested.unkeyedContainer();
}

// ---- JSONDecoder -----------------------------------------------------------------------

JSON JSONDecoder::parseDocument(const QByteArray &data)
{
    try {
        return JSON::fromDataInArena(data);
    } catch (const JSONError &) {
        // The parser's own error is kept as the underlying one. The path is empty because no
        // position has been entered yet.
        throw DecodingError::dataCorrupted(
            {{}, QStringLiteral("The given data was not valid JSON."), std::current_exception()});
    }
}

} // namespace mivora
