#pragma once

#include "core/Export.h"
#include "json/CodingError.h"
#include "json/CodingKey.h"
#include "json/Decoder.h"

#include <QFlags>

#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string_view>

namespace mivora {

struct EncoderOptions
{
    DateCodingStrategy dateStrategy = DateCodingStrategy::deferredToDate;
};

class KeyedEncodingContainer;
class UnkeyedEncodingContainer;
class SingleValueEncodingContainer;

namespace detail {
// The place of a member or element that a container handed out (encoder(key), a nested
// container). The parent's storage moves when the parent grows, so the place is found
// again from the parent at each write instead of being held as a pointer.
struct EncodePlace;
} // namespace detail

// One position in a JSON value being built. Encoders and their containers are views:
// valid only while the encode call that handed them out runs, on its thread. Containers
// and encoders taken from a container stay usable however their parent grows meanwhile;
// a write through one makes its position an object or array again when another write
// replaced it.
class MIVORA_EXPORT Encoder
{
public:
    // An encoder writing to target, which must stay where it is while the encode runs.
    Encoder(boost::json::value &target, const detail::PathLink *path, const EncoderOptions *options)
        : m_target(&target)
        , m_path(path)
        , m_options(options)
    { }

    CodingPath codingPath() const { return detail::materialize(pathLink()); }
    const EncoderOptions &options() const { return *m_options; }

    // Makes the value an object (keeping its members when it already is one, so a
    // derived record and its base write into the same object).
    KeyedEncodingContainer container();
    // Makes the value an array (keeping its elements when it already is one).
    UnkeyedEncodingContainer unkeyedContainer();
    SingleValueEncodingContainer singleValueContainer();

    template<class T> void encode(const T &value) { Coding<T>::encode(*this, value); }

    // The value at this position, for coders of the built-in types. The reference is
    // valid until the next write through another encoder or container.
    boost::json::value &target() { return m_target ? *m_target : resolve(); }
    [[noreturn]] void throwInvalidValue(const QString &value, const QString &description) const;

    const detail::PathLink *pathLink() const;

private:
    friend class KeyedEncodingContainer;
    friend class UnkeyedEncodingContainer;
    Encoder(std::shared_ptr<const detail::EncodePlace> place, const EncoderOptions *options);
    // An encoder for the member key (index < 0) or the element index of this value.
    Encoder child(std::string_view key, qint64 index) const;
    boost::json::value &resolve() const;

    boost::json::value *m_target = nullptr; // null for an encoder at a place
    const detail::PathLink *m_path = nullptr;
    const EncoderOptions *m_options;
    std::shared_ptr<const detail::EncodePlace> m_place;
};

class MIVORA_EXPORT KeyedEncodingContainer
{
public:
    explicit KeyedEncodingContainer(const Encoder &encoder)
        : m_encoder(encoder)
    { }

    CodingPath codingPath() const { return m_encoder.codingPath(); }

    // Writes the member. When encoding it fails, the member is left out and the error
    // passes on.
    template<class T> void encode(std::string_view key, const T &value)
    {
        boost::json::object &members = object();
        boost::json::value &slot
            = members.insert_or_assign(boost::json::string_view(key.data(), key.size()), nullptr)
                  .first->value();
        const detail::PathLink link {m_encoder.pathLink(), key.data(), qsizetype(key.size()), -1};
        Encoder child(slot, &link, &m_encoder.options());
        try {
            Coding<T>::encode(child, value);
        } catch (...) {
            members.stable_erase(boost::json::string_view(key.data(), key.size()));
            throw;
        }
    }
    // Writes the member when the value is present; leaves it out otherwise.
    template<class T> void encodeIfPresent(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            encode(key, *value);
    }
    void encodeNil(std::string_view key);

    // An encoder for the member (which starts as null).
    Encoder encoder(std::string_view key);
    KeyedEncodingContainer nestedContainer(std::string_view key);
    UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key);

private:
    // The object at this position (made one again if a write replaced it).
    boost::json::object &object()
    {
        boost::json::value &value = m_encoder.target();
        if (!value.is_object())
            value.emplace_object();
        return value.get_object();
    }

    Encoder m_encoder;
};

class MIVORA_EXPORT UnkeyedEncodingContainer
{
public:
    explicit UnkeyedEncodingContainer(const Encoder &encoder)
        : m_encoder(encoder)
    { }

    CodingPath codingPath() const { return m_encoder.codingPath(); }
    qsizetype count() const;

    // Appends the element. When encoding it fails, nothing is appended and the error
    // passes on.
    template<class T> void encode(const T &value)
    {
        boost::json::array &elements = array();
        const detail::PathLink link {m_encoder.pathLink(), nullptr, 0, qint64(elements.size())};
        boost::json::value &slot = elements.emplace_back(nullptr);
        Encoder child(slot, &link, &m_encoder.options());
        try {
            Coding<T>::encode(child, value);
        } catch (...) {
            elements.pop_back();
            throw;
        }
    }
    void encodeNil();

    KeyedEncodingContainer nestedContainer();
    UnkeyedEncodingContainer nestedUnkeyedContainer();

private:
    // The array at this position (made one again if a write replaced it).
    boost::json::array &array()
    {
        boost::json::value &value = m_encoder.target();
        if (!value.is_array())
            value.emplace_array();
        return value.get_array();
    }

    Encoder m_encoder;
};

class MIVORA_EXPORT SingleValueEncodingContainer
{
public:
    explicit SingleValueEncodingContainer(const Encoder &encoder)
        : m_encoder(encoder)
    { }
    CodingPath codingPath() const { return m_encoder.codingPath(); }
    void encodeNil() { m_encoder.target() = nullptr; }
    template<class T> void encode(const T &value) { Coding<T>::encode(m_encoder, value); }

private:
    Encoder m_encoder;
};

// Encodes values into JSON data or a JSON value.
class MIVORA_EXPORT JSONEncoder
{
public:
    enum class OutputFormat { prettyPrinted = 0x1, sortedKeys = 0x2, withoutEscapingSlashes = 0x4 };
    Q_DECLARE_FLAGS(OutputFormatting, OutputFormat)

    // Compact, keys in the order they were written, "/" escaped: the defaults.
    OutputFormatting outputFormatting;
    DateCodingStrategy dateEncodingStrategy = DateCodingStrategy::deferredToDate;

    // The value as a JSON tree. Throws EncodingError.
    template<class T> boost::json::value encodeToValue(const T &value) const
    {
        boost::json::value out;
        const EncoderOptions options {dateEncodingStrategy};
        Encoder encoder(out, nullptr, &options);
        Coding<T>::encode(encoder, value);
        return out;
    }
    // The value as UTF-8 JSON text (a bare text, number, Boolean or null included).
    // Throws EncodingError.
    template<class T> QByteArray encode(const T &value) const { return write(encodeToValue(value)); }

    QByteArray write(const boost::json::value &value) const;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(JSONEncoder::OutputFormatting)

} // namespace mivora
