/*
 * Builds the acknowledgement of a message from its identifier or from a received payload. The
 * public constructors fix the kind, while decoding goes through the private one and keeps the kind
 * it read.
 */
#include "model/MessageAccepted.h"

#include "core/Dates.h"
#include "logging/SUILoggerService.h"
#include "json/LenientCoding.h"

namespace mivora {

MessageAccepted::MessageAccepted(QString mid)
    : MessageAccepted(std::move(mid), dates::string(QDateTime::currentDateTime()))
{ }

MessageAccepted::MessageAccepted(QString mid, std::optional<QString> time, const SEvent &)
    : MessageAccepted(SEvent::Case::messageAccepted, std::move(mid), std::move(time))
{ }

// The base is initialised first and gets a copy of mid; moving it there would leave the member
// empty.
MessageAccepted::MessageAccepted(SEvent type, QString mid, std::optional<QString> time)
    : ChatEvent(std::move(type), mid)
    , mid(std::move(mid))
    , time(std::move(time))
{ }

MessageAccepted MessageAccepted::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const Lenient<SEvent> type = decodeField<Lenient<SEvent>>(container, "type");
    // A missing kind is logged before the throw, with the path extended by "type" so the error
    // points at the key.
    if (!type) {
        const QString message = QStringLiteral("not message-accepted type");
        sharedLoggerService().global->error(message);
        CodingPath path = container.codingPath();
        path.append(CodingKey::fromString(QStringLiteral("type")));
        throw DecodingError::valueNotFound(QStringLiteral("SEvent"), {path, message, nullptr});
    }
    QString mid = container.decode<QString>("mid");
    return MessageAccepted(*type, std::move(mid), decodeField<Lenient<QString>>(container, "time"));
}

void MessageAccepted::encode(Encoder &encoder) const
{
    ChatEvent::encode(encoder);
}

} // namespace mivora
