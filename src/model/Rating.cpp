/*
 * Carries both halves of rating a conversation: the server's request, RateEventData, and the
 * user's answer, RateAction. The request is read and written member by member, since it tolerates
 * bad members and writes absent ones as null. The answer leaves its coding to the shared field
 * helpers, and its socket payload is built from the same JSON form.
 */
#include "model/Rating.h"

#include "core/Hasher.h"
#include "model/SocketPayload.h"

namespace mivora {

// The event identifier goes both to the base and to the field here, so the two agree only until
// one is changed. An empty one is passed on as it is; decode is what supplies a UUID.
RateEventData::RateEventData(const Parameters &parameters)
    : ChatEvent(SEvent::Case::rate, parameters.eventId)
    , eventId(parameters.eventId)
    , agentId(parameters.agentId)
    , dt(parameters.dt)
    , originator(parameters.originator)
    , stage(parameters.stage)
{ }

RateEventData RateEventData::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    // Called only for its failure: a record without "type" is refused before anything else is
    // read, while the kind it names is discarded.
    container.decode<SEvent>("type");
    Parameters parameters;
    // Without a usable "eventId", two readings of the same record get different identifiers and so
    // do not compare equal.
    parameters.eventId = decodeField<Lenient<QString>>(container, "eventId").value_or(uuidString());
    parameters.agentId = decodeField<Lenient<QString>>(container, "agentId");
    parameters.dt = decodeField<Lenient<QString>>(container, "dt");
    parameters.originator = decodeField<Lenient<QString>>(container, "originator");
    parameters.stage = decodeField<Lenient<Stage>>(container, "stage");
    return RateEventData(parameters);
}

void RateEventData::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("type", type);
    encodeField<Nullable<QString>>(container, "agentId", agentId);
    container.encode("eventId", eventId);
    encodeField<Nullable<QString>>(container, "dt", dt);
    encodeField<Nullable<QString>>(container, "originator", originator);
    encodeField<Nullable<Stage>>(container, "stage", stage);
}

RateAction RateAction::decode(const Decoder &decoder)
{
    return decodeFields<RateAction>(decoder);
}

void RateAction::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

boost::json::object RateAction::socketPayload() const
{
    return jsonFormPayload(*this);
}

bool operator==(const RateAction &a, const RateAction &b)
{
    return a.eventId == b.eventId && a.type == b.type && a.score == b.score && a.originator == b.originator
        && a.agentId == b.agentId;
}

// Must leave out dt, as the equality does; otherwise two equal actions with different dates could
// hash differently.
size_t qHash(const RateAction &action, size_t seed)
{
    return Hasher(seed)
        .combine(action.eventId)
        .combine(action.type)
        .combine(std::optional<qint64>(action.score))
        .combine(std::optional<QString>(action.originator))
        .combine(std::optional<QString>(action.agentId))
        .finalize();
}

} // namespace mivora
