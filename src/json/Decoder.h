#pragma once

#include "core/Export.h"
#include "json/CodingError.h"
#include "json/CodingKey.h"
#include "json/JSON.h"

#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string_view>

namespace mivora {

// How a value of a type is read from and written to JSON. Specialised in json/Coding.h
// for the built-in types, records with a field list (Boost.Describe) and records with
// their own `static T decode(const Decoder &)` / `void encode(Encoder &) const`.
template<class T> struct Coding;

// How dates are coded when no field of their own says otherwise.
enum class DateCodingStrategy {
    deferredToDate, // seconds since 2001-01-01T00:00:00Z, a double
    secondsSince1970, // seconds since 1970-01-01T00:00:00Z, a double
    iso8601, // "2024-01-31T12:00:00Z": whole seconds, UTC
};

struct DecoderOptions
{
    DateCodingStrategy dateStrategy = DateCodingStrategy::deferredToDate;
};

class KeyedDecodingContainer;
class UnkeyedDecodingContainer;
class SingleValueDecodingContainer;

// One position in a JSON document being decoded: its value, its coding path and the
// decoding options. Decoders and their containers are views: they are valid only while
// the decode call that handed them out runs, on the thread that runs it.
class MIVORA_EXPORT Decoder
{
public:
    Decoder(const JSON *document, const boost::json::value *node, const detail::PathLink *path,
        const DecoderOptions *options, std::shared_ptr<const detail::PathLink> ownPath = {})
        : m_document(document)
        , m_node(node)
        , m_path(path)
        , m_options(options)
        , m_ownPath(std::move(ownPath))
    { }

    // The value at this position.
    const boost::json::value &value() const { return *m_node; }
    // The value as a JSON value: it shares the document's tree when that is on the default
    // heap and is a copy of it when the document was parsed into an arena, so the result
    // may outlive the decode.
    JSON json() const;
    CodingPath codingPath() const { return detail::materialize(pathLink()); }
    const DecoderOptions &options() const { return *m_options; }

    // The value as an object. Throws valueNotFound for null, typeMismatch for any other kind.
    KeyedDecodingContainer container() const;
    // The value as an array. Throws valueNotFound for null, typeMismatch for any other kind.
    UnkeyedDecodingContainer unkeyedContainer() const;
    SingleValueDecodingContainer singleValueContainer() const;

    template<class T> T decode() const { return Coding<T>::decode(*this); }

    // Errors at this position. typeMismatch: "Expected to decode <type> but found <kind>
    // instead."; a null value gives valueNotFound instead.
    [[noreturn]] void throwTypeMismatch(const QString &type) const;
    [[noreturn]] void throwValueNotFound(const QString &type) const;
    [[noreturn]] void throwDataCorrupted(
        const QString &description, std::exception_ptr underlying = nullptr) const;

    const JSON *document() const { return m_document; }
    const detail::PathLink *pathLink() const { return m_ownPath ? m_ownPath.get() : m_path; }
    const std::shared_ptr<const detail::PathLink> &ownPath() const { return m_ownPath; }

private:
    const JSON *m_document;
    const boost::json::value *m_node;
    const detail::PathLink *m_path;
    const DecoderOptions *m_options;
    std::shared_ptr<const detail::PathLink> m_ownPath;
};

// The members of an object being decoded. Keys are UTF-8.
class MIVORA_EXPORT KeyedDecodingContainer
{
public:
    KeyedDecodingContainer(const Decoder &decoder, const boost::json::object &object)
        : m_decoder(decoder)
        , m_object(&object)
    { }

    CodingPath codingPath() const { return m_decoder.codingPath(); }
    // The member keys, in document order.
    QList<CodingKey> allKeys() const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Whether the member is null. Throws keyNotFound when it is missing.
    bool decodeNil(std::string_view key) const;

    // The member decoded as T. Throws keyNotFound when it is missing and whatever
    // decoding T throws (valueNotFound for a null T cannot hold, typeMismatch, ...).
    template<class T> T decode(std::string_view key) const
    {
        const boost::json::value *member = find(key);
        if (!member)
            throwKeyNotFound(key);
        const detail::PathLink link {m_decoder.pathLink(), key.data(), qsizetype(key.size()), -1};
        return Coding<T>::decode(Decoder(m_decoder.document(), member, &link, &m_decoder.options()));
    }
    // Nothing when the member is missing or null; otherwise as decode().
    template<class T> std::optional<T> decodeIfPresent(std::string_view key) const
    {
        const boost::json::value *member = find(key);
        if (!member || member->is_null())
            return std::nullopt;
        const detail::PathLink link {m_decoder.pathLink(), key.data(), qsizetype(key.size()), -1};
        return Coding<T>::decode(Decoder(m_decoder.document(), member, &link, &m_decoder.options()));
    }

    // A decoder positioned at the member (keyNotFound when missing).
    Decoder decoder(std::string_view key) const;
    KeyedDecodingContainer nestedContainer(std::string_view key) const;
    UnkeyedDecodingContainer nestedUnkeyedContainer(std::string_view key) const;

    // dataCorrupted with the member's path.
    [[noreturn]] void throwDataCorrupted(std::string_view key, const QString &description) const;

    const boost::json::value *find(std::string_view key) const;
    const Decoder &positionDecoder() const { return m_decoder; }

private:
    [[noreturn]] void throwKeyNotFound(std::string_view key) const;

    Decoder m_decoder;
    const boost::json::object *m_object;
};

// The elements of an array being decoded, read in order.
class MIVORA_EXPORT UnkeyedDecodingContainer
{
public:
    UnkeyedDecodingContainer(const Decoder &decoder, const boost::json::array &array)
        : m_decoder(decoder)
        , m_array(&array)
    { }

    CodingPath codingPath() const { return m_decoder.codingPath(); }
    qsizetype count() const { return qsizetype(m_array->size()); }
    qsizetype currentIndex() const { return m_index; }
    bool isAtEnd() const { return m_index >= count(); }

    // True, and the element is consumed, when the next element is null. Throws
    // valueNotFound at the end.
    bool decodeNil();

    // The next element decoded as T. Throws valueNotFound at the end.
    template<class T> T decode()
    {
        const qsizetype index = m_index;
        const detail::PathLink link {m_decoder.pathLink(), nullptr, 0, index};
        const boost::json::value &element = next();
        T result = Coding<T>::decode(Decoder(m_decoder.document(), &element, &link, &m_decoder.options()));
        return result;
    }
    // Nothing (and the element is consumed) for null; nothing at the end.
    template<class T> std::optional<T> decodeIfPresent()
    {
        if (isAtEnd() || decodeNil())
            return std::nullopt;
        return decode<T>();
    }

    KeyedDecodingContainer nestedContainer();
    UnkeyedDecodingContainer nestedUnkeyedContainer();
    // A decoder positioned at the next element; consumes it.
    Decoder decoder();

private:
    const boost::json::value &next();

    Decoder m_decoder;
    const boost::json::array *m_array;
    qsizetype m_index = 0;
};

class MIVORA_EXPORT SingleValueDecodingContainer
{
public:
    explicit SingleValueDecodingContainer(const Decoder &decoder)
        : m_decoder(decoder)
    { }
    CodingPath codingPath() const { return m_decoder.codingPath(); }
    bool decodeNil() const { return m_decoder.value().is_null(); }
    template<class T> T decode() const { return Coding<T>::decode(m_decoder); }

private:
    Decoder m_decoder;
};

// Decodes values from JSON data or from a JSON value.
class MIVORA_EXPORT JSONDecoder
{
public:
    DateCodingStrategy dateDecodingStrategy = DateCodingStrategy::deferredToDate;

    // Throws DecodingError: dataCorrupted "The given data was not valid JSON." when the
    // data does not parse (any JSON value is accepted at the top), else the errors of T.
    template<class T> T decode(const QByteArray &data) const
    {
        const JSON document = parseDocument(data);
        return decode<T>(document);
    }
    template<class T> T decode(const JSON &document) const
    {
        const DecoderOptions options {dateDecodingStrategy};
        return Coding<T>::decode(Decoder(&document, &document.object(), nullptr, &options));
    }

    static JSON parseDocument(const QByteArray &data);
};

} // namespace mivora
