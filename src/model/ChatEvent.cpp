/*
 * Reads and writes the kind and identifier that chat events have in common, and offers the two
 * readings separately to subclasses with their own JSON forms.
 */
#include "model/ChatEvent.h"

#include "core/Hasher.h"
#include "json/LenientCoding.h"

namespace mivora {

ChatEvent::ChatEvent(SEvent type, QString id)
    : type(std::move(type))
    , id(std::move(id))
{ }

ChatEvent::~ChatEvent() = default;

SEvent ChatEvent::decodeType(const KeyedDecodingContainer &container)
{
    // Absent and null are caught together here, so both give the same error, its path ending in
    // "type".
    const boost::json::value *member = container.find("type");
    if (!member || member->is_null()) {
        CodingPath path = container.codingPath();
        path.append(CodingKey::fromString(QStringLiteral("type")));
        throw DecodingError::typeMismatch(QStringLiteral("SEvent"),
            {path, QStringLiteral("Expected to decode SEvent but found nothing instead."), nullptr});
    }
    return container.decode<SEvent>("type");
}

QString ChatEvent::decodeIdentifier(const KeyedDecodingContainer &container)
{
    const Lenient<QString> id = decodeField<Lenient<QString>>(container, "id");
    // The replacement is made anew on each reading, so reading the same JSON without an identifier
    // twice gives two unequal events.
    return id ? *id : uuidString();
}

ChatEvent ChatEvent::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    QString id = decodeIdentifier(container);
    return ChatEvent(decodeType(container), std::move(id));
}

void ChatEvent::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

size_t qHash(const ChatEvent &event, size_t seed)
{
    // Covers exactly the fields equality compares.
    return Hasher(seed).combine(event.id).combine(event.type).finalize();
}

} // namespace mivora
