/*
 * Builds a debug trace event from JSON or from a parameter record, and codes and hashes its three
 * nested records. Decoding fills a Parameters value key by key and hands it to the private
 * constructor, which keeps the kind that was read, while the public constructor fixes the kind to
 * debug. Both ways end in the same member list, so a new field needs a place in Parameters, in the
 * decoder and in that list.
 */
#include "model/DebugSocketEvent.h"

#include "core/Hasher.h"
#include "logging/SUILoggerService.h"
#include "json/LenientCoding.h"

namespace mivora {

DebugSocketEvent::InputData DebugSocketEvent::InputData::decode(const Decoder &decoder)
{
    return decodeFields<InputData>(decoder);
}

void DebugSocketEvent::InputData::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

DebugSocketEvent::InternalLogic DebugSocketEvent::InternalLogic::decode(const Decoder &decoder)
{
    return decodeFields<InternalLogic>(decoder);
}

void DebugSocketEvent::InternalLogic::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

DebugSocketEvent::OutputData DebugSocketEvent::OutputData::decode(const Decoder &decoder)
{
    return decodeFields<OutputData>(decoder);
}

void DebugSocketEvent::OutputData::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

DebugSocketEvent::DebugSocketEvent(const Parameters &parameters)
    : DebugSocketEvent(SEvent::Case::debug, parameters)
{ }

// The event identifier is stored twice, as the base's identifier and as eventId. The two start
// equal, and code that later replaces one has to replace the other to keep them so.
DebugSocketEvent::DebugSocketEvent(const SEvent &type, const Parameters &parameters)
    : ChatEvent(type, parameters.eventId)
    , nodeType(parameters.nodeType)
    , inputData(parameters.inputData)
    , success(parameters.success)
    , errorText(parameters.errorText)
    , internalLogic(parameters.internalLogic)
    , outputData(parameters.outputData)
    , eventId(parameters.eventId)
    , time(parameters.time)
    , nextNodeId(parameters.nextNodeId)
    , nodeId(parameters.nodeId)
    , result(parameters.result)
    , contextChanges(parameters.contextChanges)
    , error(parameters.error)
    , actionData(parameters.actionData)
{ }

DebugSocketEvent DebugSocketEvent::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    // A failure here, in time or in internalLogic ends the reading before the start line is
    // logged; a failure in a later field comes after it.
    const SEvent type = container.decode<SEvent>("type");
    Parameters parameters;
    parameters.time = container.decodeIfPresent<QString>("time");
    parameters.internalLogic = container.decodeIfPresent<InternalLogic>("internalLogic");
    // Without a usable eventId, each reading of the same JSON gives a different identifier.
    parameters.eventId = decodeField<Lenient<QString>>(container, "eventId").value_or(uuidString());
    sharedLoggerService().global->info(
        QStringLiteral("Debug Socket Event started init with ID:  ") + parameters.eventId);
    parameters.outputData = container.decodeIfPresent<OutputData>("outputData");
    parameters.nodeType = container.decodeIfPresent<QString>("nodeType");
    parameters.inputData = container.decodeIfPresent<InputData>("inputData");
    parameters.nextNodeId = container.decodeIfPresent<QString>("nextNodeId");
    parameters.errorText = container.decodeIfPresent<QString>("errorText");
    parameters.success = container.decodeIfPresent<bool>("success");
    parameters.nodeId = container.decodeIfPresent<QString>("nodeId");
    parameters.result = container.decodeIfPresent<JSON>("result");
    parameters.contextChanges = container.decodeIfPresent<JSON>("contextChanges");
    parameters.error = container.decodeIfPresent<JSON>("error");
    parameters.actionData = container.decodeIfPresent<JSON>("actionData");
    return DebugSocketEvent(type, parameters);
}

void DebugSocketEvent::encode(Encoder &encoder) const
{
    // The fields declared in this class are lost when this form is read back; the message cache in
    // EventData writes the described fields instead.
    ChatEvent::encode(encoder);
}

size_t qHash(const DebugSocketEvent::InputData &data, size_t seed)
{
    // Takes in the same fields that equality compares, so equal records hash alike for one seed.
    return Hasher(seed).combine(data.input1).combine(data.imput222).finalize();
}

size_t qHash(const DebugSocketEvent::InternalLogic &logic, size_t seed)
{
    return Hasher(seed).combine(logic.condition).combine(logic.logicData).finalize();
}

size_t qHash(const DebugSocketEvent::OutputData &data, size_t seed)
{
    return Hasher(seed).combine(data.number).combine(data.string).finalize();
}

} // namespace mivora
