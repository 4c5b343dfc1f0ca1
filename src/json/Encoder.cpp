#include "json/Encoder.h"

#include "json/JSONWriter.h"

namespace mivora {

namespace {

namespace bj = boost::json;

struct OwnedLink : detail::PathLink
{
    std::string storage;
    std::shared_ptr<const detail::PathLink> parentKeepAlive;
};

std::shared_ptr<const detail::PathLink> ownLink(const Encoder &parent, std::string_view key, qint64 index)
{
    auto link = std::make_shared<OwnedLink>();
    link->storage.assign(key.data(), key.size());
    link->parent = parent.pathLink();
    link->parentKeepAlive = parent.ownPath();
    if (index >= 0) {
        link->index = index;
    } else {
        link->key = link->storage.data();
        link->keySize = qsizetype(link->storage.size());
    }
    return link;
}

} // namespace

// ---- Encoder ---------------------------------------------------------------------------

KeyedEncodingContainer Encoder::container()
{
    if (!m_target->is_object())
        m_target->emplace_object();
    return KeyedEncodingContainer(*this, m_target->get_object());
}

UnkeyedEncodingContainer Encoder::unkeyedContainer()
{
    if (!m_target->is_array())
        m_target->emplace_array();
    return UnkeyedEncodingContainer(*this, m_target->get_array());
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

bj::value &KeyedEncodingContainer::insertSlot(std::string_view key)
{
    return m_object->insert_or_assign(bj::string_view(key.data(), key.size()), nullptr).first->value();
}

void KeyedEncodingContainer::removeSlot(std::string_view key)
{
    m_object->stable_erase(bj::string_view(key.data(), key.size()));
}

void KeyedEncodingContainer::encodeNil(std::string_view key)
{
    insertSlot(key) = nullptr;
}

Encoder KeyedEncodingContainer::encoder(std::string_view key)
{
    bj::value &slot = insertSlot(key);
    return Encoder(slot, nullptr, &m_encoder.options(), ownLink(m_encoder, key, -1));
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

void UnkeyedEncodingContainer::encodeNil()
{
    m_array->emplace_back(nullptr);
}

KeyedEncodingContainer UnkeyedEncodingContainer::nestedContainer()
{
    const qint64 index = qint64(m_array->size());
    bj::value &slot = m_array->emplace_back(nullptr);
    Encoder nested(slot, nullptr, &m_encoder.options(), ownLink(m_encoder, {}, index));
    return nested.container();
}

UnkeyedEncodingContainer UnkeyedEncodingContainer::nestedUnkeyedContainer()
{
    const qint64 index = qint64(m_array->size());
    bj::value &slot = m_array->emplace_back(nullptr);
    Encoder nested(slot, nullptr, &m_encoder.options(), ownLink(m_encoder, {}, index));
    return nested.unkeyedContainer();
}

// ---- JSONEncoder -----------------------------------------------------------------------

QByteArray JSONEncoder::write(const bj::value &value) const
{
    JSONWriter::Options options;
    options.prettyPrinted = outputFormatting.testFlag(OutputFormat::prettyPrinted);
    options.sortedKeys = outputFormatting.testFlag(OutputFormat::sortedKeys);
    options.escapeSlashes = !outputFormatting.testFlag(OutputFormat::withoutEscapingSlashes);
    QByteArray out;
    if (!JSONWriter::write(value, options, out))
        throw EncodingError::invalidValue(QStringLiteral("nan"),
            {{}, QStringLiteral("Unable to encode a non-finite number directly in JSON."), {}});
    return out;
}

} // namespace mivora
