/*
 * Builds the event a pressed button sends, reads it from JSON and gives its two outgoing forms:
 * the bare value text for the socket, and an object with type, value and caption. The identifier
 * depends on the route: value plus time when built from a value, the value alone when decoded. It
 * is not among the written keys.
 */
#include "model/Postback.h"

#include "logging/SUILoggerService.h"
#include "model/ClientIdentifiers.h"
#include "persistence/Keychain.h"
#include "json/LenientCoding.h"

namespace mivora {

Postback::Postback()
    : ChatEvent(SEvent::Case::postback)
{ }

Postback::Postback(
    const std::optional<QString> &value, const std::optional<QString> &caption, const QString &)
    : ChatEvent(SEvent::Case::postback)
{
    if (!value)
        return;
    this->value = *value;
    if (caption)
        this->caption = *caption;
    else
        sharedLoggerService().global->fault(QStringLiteral("Caption is nil. Postback"));
    // The time suffix tells apart postbacks of equal value made at different times.
    id = *value + secondsSince1970Text();
}

Postback Postback::withValue(const QString &value, const std::optional<QString> &caption)
{
    return Postback(value, caption);
}

Postback Postback::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Postback postback;
    postback.value = container.decodeIfPresent<QString>("value").value_or(QString());
    // The value has to be read before this point: it selects the stored caption and is itself the
    // last fallback.
    if (const Lenient<QString> caption = decodeField<Lenient<QString>>(container, "caption"))
        postback.caption = *caption;
    else
        postback.caption = Keychain::key(Keychain::Keys::caption(postback.value)).value_or(postback.value);
    postback.id = postback.value;
    if (decodeField<Lenient<SEvent>>(container, "type"))
        return postback;

    const QString message = QString::fromUcs4(U"\U00101463", 1)
        + QStringLiteral("  in Postback  no  Event Type found ") + postback.type.caseName();
    sharedLoggerService().global->error(message);
    // Extending the path makes the error point at the missing "type" member rather than at the
    // object around it.
    CodingPath path = container.codingPath();
    path.append(CodingKey::fromString(QStringLiteral("type")));
    throw DecodingError::valueNotFound(QStringLiteral("SEvent"), {path, message, nullptr});
}

boost::json::value Postback::socketPayload() const
{
    const QByteArray text = value.toUtf8();
    // The length counts UTF-8 bytes, not characters: "В меню" has 6 characters but 11 bytes.
    return boost::json::string(text.constData(), size_t(text.size()));
}

void Postback::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("type", type);
    container.encode("value", value);
    container.encode("caption", caption);
}

} // namespace mivora
