/*
 * Builds a boost::json tree position by position and turns a finished tree into JSON text. An
 * encoder either writes through a pointer to a value that stays put, or holds a place: a chain of
 * keys and indexes walked again from such a value at each access. Containers copy their encoder,
 * make its position an object or array, and hand out child encoders that extend the chain.
 * JSONEncoder passes the tree to JSONWriter and turns a failed write into an EncodingError.
 */
#include "json/Encoder.h"

#include "json/JSONWriter.h"

namespace mivora {

namespace bj = boost::json;

namespace detail {

// parentPlace keeps the chain of places above alive. parentTarget is a bare pointer, used just at
// the top of the chain, where parentPlace is null.
struct EncodePlace : PathLink
{
    // The parent's position: a place of its own, or a value that stays put.
    std::shared_ptr<const EncodePlace> parentPlace;
    bj::value *parentTarget = nullptr;
    // Owns the key's bytes, because the caller's view may be gone by the time a later write
    // resolves this place.
    std::string keyStorage;

    // Recurses up to the fixed target, then applies one key or index per level on the way back
    // down. A parent of the wrong kind is replaced, which drops its old value.
    bj::value &resolve() const
    {
        bj::value &parent = parentPlace ? parentPlace->resolve() : *parentTarget;
        if (index >= 0) {
            if (!parent.is_array())
                parent.emplace_array();
            bj::array &elements = parent.get_array();
            // Pads with nulls when the array was replaced meanwhile: index 2 in an empty array
            // appends three elements, so the returned reference exists.
            while (elements.size() <= size_t(index))
                elements.emplace_back(nullptr);
            return elements[size_t(index)];
        }
        if (!parent.is_object())
            parent.emplace_object();
        // The subscript adds a null member when the key is missing, so a removed member comes back
        // here.
        return parent.get_object()[bj::string_view(keyStorage.data(), keyStorage.size())];
    }
};

} // namespace detail

// ---- Encoder ---------------------------------------------------------------------------

Encoder::Encoder(std::shared_ptr<const detail::EncodePlace> place, const EncoderOptions *options)
    : m_options(options)
    , m_place(std::move(place))
{ }

const detail::PathLink *Encoder::pathLink() const
{
    return m_place ? m_place.get() : m_path;
}

bj::value &Encoder::resolve() const
{
    return m_place->resolve();
}

Encoder Encoder::child(std::string_view key, qint64 index) const
{
    auto place = std::make_shared<detail::EncodePlace>();
    place->parent = pathLink();
    place->parentPlace = m_place;
    place->parentTarget = m_target;
    if (index >= 0) {
        place->index = index;
    } else {
        // The key is copied once the place has its final heap address: a short string may hold its
        // bytes inside itself, so moving it afterwards would leave place->key dangling.
        place->keyStorage.assign(key.data(), key.size());
        place->key = place->keyStorage.data();
        place->keySize = qsizetype(place->keyStorage.size());
    }
    return Encoder(std::move(place), m_options);
}

KeyedEncodingContainer Encoder::container()
{
    if (!target().is_object())
        target().emplace_object();
    // The container copies this encoder and so shares its place, which lets it outlive a local
    // encoder such as the one in nestedContainer().
    return KeyedEncodingContainer(*this);
}

UnkeyedEncodingContainer Encoder::unkeyedContainer()
{
    if (!target().is_array())
        target().emplace_array();
    return UnkeyedEncodingContainer(*this);
}

SingleValueEncodingContainer Encoder::singleValueContainer()
{
    return SingleValueEncodingContainer(*this);
}

void Encoder::throwInvalidValue(const QString &value, const QString &description) const
{
    throw EncodingError::invalidValue(value, {codingPath(), description, {}});
}

// ---- KeyedEncodingContainer ------------------------------------------------------------

void KeyedEncodingContainer::encodeNil(std::string_view key)
{
    object().insert_or_assign(bj::string_view(key.data(), key.size()), nullptr);
}

Encoder KeyedEncodingContainer::encoder(std::string_view key)
{
    // Resets the member to null, so asking twice for the same key discards what was written first.
    // An encoder that is never used leaves the null behind.
    encodeNil(key);
    return m_encoder.child(key, -1);
}

KeyedEncodingContainer KeyedEncodingContainer::nestedContainer(std::string_view key)
{
    Encoder nested = encoder(key);
    return nested.container();
}

UnkeyedEncodingContainer KeyedEncodingContainer::nestedUnkeyedContainer(std::string_view key)
{
    Encoder nested = encoder(key);
    return nested.unkeyedContainer();
}

// ---- UnkeyedEncodingContainer ----------------------------------------------------------

qsizetype UnkeyedEncodingContainer::count() const
{
    // Repeats the choice made by target(), which is not const and cannot be called here.
    const bj::value &value = m_encoder.m_target ? *m_encoder.m_target : m_encoder.resolve();
    return value.is_array() ? qsizetype(value.get_array().size()) : 0;
}

void UnkeyedEncodingContainer::encodeNil()
{
    array().emplace_back(nullptr);
}

KeyedEncodingContainer UnkeyedEncodingContainer::nestedContainer()
{
    bj::array &elements = array();
    // Taken before the append, so it names the new element: with two elements present the index is
    // 2.
    const qint64 index = qint64(elements.size());
    elements.emplace_back(nullptr);
    return m_encoder.child({}, index).container();
}

UnkeyedEncodingContainer UnkeyedEncodingContainer::nestedUnkeyedContainer()
{
    bj::array &elements = array();
    const qint64 index = qint64(elements.size());
    elements.emplace_back(nullptr);
    return m_encoder.child({}, index).unkeyedContainer();
}

// ---- JSONEncoder -----------------------------------------------------------------------

QByteArray JSONEncoder::write(const bj::value &value) const
{
    JSONWriter::Options options;
    options.prettyPrinted = outputFormatting.testFlag(OutputFormat::prettyPrinted);
    options.sortedKeys = outputFormatting.testFlag(OutputFormat::sortedKeys);
    // The flag is negative and the writer's option positive, hence the inversion: no flag set
    // means slashes are escaped.
    options.escapeSlashes = !outputFormatting.testFlag(OutputFormat::withoutEscapingSlashes);
    QByteArray out;
    JSONWriter::Failure failure = JSONWriter::Failure::none;
    if (JSONWriter::write(value, options, out, &failure))
        return out;
    if (failure == JSONWriter::Failure::tooDeep)
        throw EncodingError::invalidValue(QStringLiteral("nested value"),
            {{},
                QStringLiteral("Unable to encode a value nested more than %1 levels deep in JSON.")
                    .arg(JSONWriter::maxDepth),
                {}});
    // Every failure other than tooDeep is reported as a non-finite number. Output gathered so far
    // is dropped with the local buffer.
    throw EncodingError::invalidValue(QStringLiteral("nan"),
        {{}, QStringLiteral("Unable to encode a non-finite number directly in JSON."), {}});
}

} // namespace mivora
