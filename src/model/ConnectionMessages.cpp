/*
 * Both messages are read and written through their described members, so the member types alone
 * decide whether a wrong kind is dropped or fails.
 */
#include "model/ConnectionMessages.h"

namespace mivora {

SetupMessage SetupMessage::decode(const Decoder &decoder)
{
    return decodeFields<SetupMessage>(decoder);
}

void SetupMessage::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

InfoMessage InfoMessage::decode(const Decoder &decoder)
{
    return decodeFields<InfoMessage>(decoder);
}

void InfoMessage::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

} // namespace mivora
