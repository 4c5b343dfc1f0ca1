/*
 * Converts a history request to and from its two-key JSON form, which also serves as its socket
 * payload.
 */
#include "model/LoadHistory.h"

#include "core/Hasher.h"
#include "model/SocketPayload.h"

namespace mivora {

LoadHistory LoadHistory::decode(const Decoder &decoder)
{
    return decodeFields<LoadHistory>(decoder);
}

void LoadHistory::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

boost::json::object LoadHistory::socketPayload() const
{
    return jsonFormPayload(*this);
}

// The kind is the same for every request, so only session and offset tell hashes apart.
size_t qHash(const LoadHistory &request, size_t seed)
{
    return Hasher(seed).combine(request.sessionId).combine(request.offset).combine(request.type()).finalize();
}

} // namespace mivora
