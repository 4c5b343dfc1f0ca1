/*
 * Turns the transcript records from and to JSON by handing whole records to the generic
 * decodeFields and encodeFields. No member is named here, so a new field is added to the struct
 * and its BOOST_DESCRIBE_CLASS list in the header, not to these functions.
 */
#include "network/TranscriptRecords.h"

#include "json/Coding.h"

namespace mivora {

GetTranscriptionLinkResponse GetTranscriptionLinkResponse::decode(const Decoder &decoder)
{
    return decodeFields<GetTranscriptionLinkResponse>(decoder);
}

void GetTranscriptionLinkResponse::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

SendTranscriptionLinkToEmailRequest SendTranscriptionLinkToEmailRequest::decode(const Decoder &decoder)
{
    return decodeFields<SendTranscriptionLinkToEmailRequest>(decoder);
}

void SendTranscriptionLinkToEmailRequest::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

Envelope Envelope::decode(const Decoder &decoder)
{
    return decodeFields<Envelope>(decoder);
}

SendTranscriptionLinkToEmailResponse SendTranscriptionLinkToEmailResponse::decode(const Decoder &decoder)
{
    return decodeFields<SendTranscriptionLinkToEmailResponse>(decoder);
}

} // namespace mivora
