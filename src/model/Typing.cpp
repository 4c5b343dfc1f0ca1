/*
 * Builds typing notices and composer drafts, and converts both to and from JSON. TypingEvent is
 * coded by hand, because only its timeout must be present and the other values have fallbacks,
 * while TypedContent leaves its coding to the field helpers. Both socketPayload() methods send the
 * value's JSON form, so a change to encode() also changes what is emitted.
 */
#include "model/Typing.h"

#include "core/Dates.h"
#include "core/Hasher.h"
#include "model/SocketPayload.h"
#include "json/LenientCoding.h"


namespace mivora {

TypingEvent::TypingEvent(QString id, double timeout, std::optional<QString> originator, QDateTime date)
    : ChatEvent(SEvent::Case::typing, std::move(id))
    , timeout(timeout)
    , date(std::move(date))
    , originator(std::move(originator))
{ }

TypingEvent TypingEvent::withId(const std::optional<QString> &id, const QDateTime &date, double timeout,
    const std::optional<QString> &originator)
{
    return TypingEvent(id ? *id : secondsText(date), timeout, originator, date);
}

TypingEvent TypingEvent::withUuid(const std::optional<QUuid> &uuid, double timeout,
    const std::optional<QString> &originator, const QDateTime &date)
{
    // QUuid writes its hex digits in lower case, hence the toUpper().
    return TypingEvent(
        uuid ? uuid->toString(QUuid::WithoutBraces).toUpper() : secondsText(date), timeout, originator, date);
}

QString TypingEvent::secondsText(const QDateTime &date)
{
    // Precision 0 rounds to the nearest second: 1714557600600 ms gives "1714557601". Two events
    // whose dates round to the same second get the same identifier, and so compare equal.
    return QString::number(double(date.toMSecsSinceEpoch()) / 1000.0, 'f', 0);
}

TypingEvent TypingEvent::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const double timeout = container.decode<double>("timeout");
    // Settled before the identifier, because a missing "id" is made from this same date; reading
    // the clock twice could make the two disagree.
    const QDateTime date
        = decodeField<Lenient<QDateTime>>(container, "date").value_or(QDateTime::currentDateTimeUtc());
    const Lenient<QString> id = decodeField<Lenient<QString>>(container, "id");
    return TypingEvent(
        id ? *id : secondsText(date), timeout, decodeField<Lenient<QString>>(container, "originator"), date);
}

void TypingEvent::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    // A key that cannot be written (a non-finite timeout, an invalid date) is left out.
    const auto tryEncode = [&container](std::string_view key, const auto &value) {
        try {
            container.encode(key, value);
        } catch (const EncodingError &) { }
    };
    // Leaving out the timeout still gives a valid object, but decode() would refuse it, since it
    // requires that key.
    tryEncode("timeout", timeout);
    tryEncode("date", date);
    // From here on an EncodingError is not caught and reaches the caller.
    encodeField<Nullable<QString>>(container, "originator", originator);
    container.encode("id", id);
    container.encode("type", type);
}

boost::json::object TypingEvent::socketPayload() const
{
    return jsonFormPayload(*this);
}

QString TypedContent::id() const
{
    // The clock is read at each call, so keep the result if it has to be matched later.
    return type.rawValue() + QString::number(dates::currentTimeStamp());
}

TypedContent TypedContent::decode(const Decoder &decoder)
{
    return decodeFields<TypedContent>(decoder);
}

void TypedContent::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

boost::json::object TypedContent::socketPayload() const
{
    return jsonFormPayload(*this);
}

bool operator==(const TypedContent &a, const TypedContent &b)
{
    return a.mid == b.mid && a.alreadyTypedText == b.alreadyTypedText;
}

// Covers the same two fields as operator== and leaves out the kind, so that equal values hash
// alike; change the two functions together.
size_t qHash(const TypedContent &content, size_t seed)
{
    return Hasher(seed).combine(content.alreadyTypedText).combine(content.mid).finalize();
}

} // namespace mivora
