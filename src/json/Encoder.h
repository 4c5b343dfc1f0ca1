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

// One position in a JSON value being built. Encoders and their containers are views:
// valid only while the encode call that handed them out runs, on its thread.
class MIVORA_EXPORT Encoder
{
public:
    Encoder(boost::json::value &target, const detail::PathLink *path, const EncoderOptions *options,
        std::shared_ptr<const detail::PathLink> ownPath = {})
        : m_target(&target)
        , m_path(path)
        , m_options(options)
        , m_ownPath(std::move(ownPath))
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

    // The value at this position, for coders of the built-in types.
    boost::json::value &target() { return *m_target; }
    [[noreturn]] void throwInvalidValue(const QString &value, const QString &description) const;

    const detail::PathLink *pathLink() const { return m_ownPath ? m_ownPath.get() : m_path; }
    const std::shared_ptr<const detail::PathLink> &ownPath() const { return m_ownPath; }

private:
    boost::json::value *m_target;
    const detail::PathLink *m_path;
    const EncoderOptions *m_options;
    std::shared_ptr<const detail::PathLink> m_ownPath;
};

class MIVORA_EXPORT KeyedEncodingContainer
{
public:
    KeyedEncodingContainer(const Encoder &encoder, boost::json::object &object)
        : m_encoder(encoder)
        , m_object(&object)
    { }

    CodingPath codingPath() const { return m_encoder.codingPath(); }

    // Writes the member. When encoding it fails, the member is left out and the error
    // passes on.
    template<class T> void encode(std::string_view key, const T &value)
    {
        boost::json::value &slot = insertSlot(key);
        const detail::PathLink link {m_encoder.pathLink(), key.data(), qsizetype(key.size()), -1};
        Encoder child(slot, &link, &m_encoder.options());
        try {
            Coding<T>::encode(child, value);
        } catch (...) {
            removeSlot(key);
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
    boost::json::value &insertSlot(std::string_view key);
    void removeSlot(std::string_view key);

    Encoder m_encoder;
    boost::json::object *m_object;
};

class MIVORA_EXPORT UnkeyedEncodingContainer
{
public:
    UnkeyedEncodingContainer(const Encoder &encoder, boost::json::array &array)
        : m_encoder(encoder)
        , m_array(&array)
    { }

    CodingPath codingPath() const { return m_encoder.codingPath(); }
    qsizetype count() const { return qsizetype(m_array->size()); }

    // Appends the element. When encoding it fails, nothing is appended and the error
    // passes on.
    template<class T> void encode(const T &value)
    {
        const detail::PathLink link {m_encoder.pathLink(), nullptr, 0, qint64(m_array->size())};
        boost::json::value &slot = m_array->emplace_back(nullptr);
        Encoder child(slot, &link, &m_encoder.options());
        try {
            Coding<T>::encode(child, value);
        } catch (...) {
            m_array->pop_back();
            throw;
        }
    }
    void encodeNil();

    KeyedEncodingContainer nestedContainer();
    UnkeyedEncodingContainer nestedUnkeyedContainer();

private:
    Encoder m_encoder;
    boost::json::array *m_array;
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
