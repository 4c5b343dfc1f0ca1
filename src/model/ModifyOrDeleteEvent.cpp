/*
 * Builds an edit or deletion event from the server's JSON: decode gathers the fields into
 * Parameters, and the constructor hands the fixed kind and mId to the base, which also does the
 * writing.
 */
#include "model/ModifyOrDeleteEvent.h"

namespace mivora {

ModifyOrDeleteEvent::ModifyOrDeleteEvent(const Parameters &parameters, const SEvent &)
    : ChatEvent(SEvent::Case::modifyOrDelete, parameters.mId)
    , mId(parameters.mId)
    , bDelete(parameters.bDelete)
    , ownerId(parameters.ownerId)
    , toUpdate(parameters.toUpdate)
    , uid(parameters.uid)
    , userHash(parameters.userHash)
{ }

ModifyOrDeleteEvent ModifyOrDeleteEvent::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Parameters parameters;
    parameters.bDelete = decodeField<Lenient<bool>>(container, "bDelete");
    parameters.ownerId = decodeField<Lenient<QString>>(container, "ownerId");
    // Msg::decode logs its decoding failure before Lenient drops it, so a bad body leaves a fatal
    // log entry even though the event still decodes.
    parameters.toUpdate = decodeField<Lenient<Msg>>(container, "toUpdate");
    parameters.uid = decodeField<Lenient<QString>>(container, "uid");
    parameters.userHash = decodeField<Lenient<QString>>(container, "userHash");
    // Not wrapped in Lenient, so a failure here leaves decode and no event is made.
    parameters.mId = container.decode<QString>("mId");
    return ModifyOrDeleteEvent(parameters);
}

void ModifyOrDeleteEvent::encode(Encoder &encoder) const
{
    ChatEvent::encode(encoder);
}

} // namespace mivora
