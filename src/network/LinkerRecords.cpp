/*
 * Reads and writes the linker records through two shared templates: each decode() hands the
 * decoder to decodeFields and each encode() hands the record to encodeFields. What travels is set
 * by the BOOST_DESCRIBE_CLASS list in the header, so a new field must be added there too.
 */
#include "network/LinkerRecords.h"

#include "json/LocaleCoding.h"

namespace mivora {

ThreadsQuery ThreadsQuery::decode(const Decoder &decoder)
{
    return decodeFields<ThreadsQuery>(decoder);
}

void ThreadsQuery::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

SessionsQuery SessionsQuery::decode(const Decoder &decoder)
{
    // Because of codingKeys the client key is read from "ownerId": {"ownerId": "k1", "userId":
    // "u1", "algorithm": "x"} gives clientKey "k1".
    return decodeFields<SessionsQuery>(decoder);
}

void SessionsQuery::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

ProfileBody ProfileBody::decode(const Decoder &decoder)
{
    return decodeFields<ProfileBody>(decoder);
}

void ProfileBody::encode(Encoder &encoder) const
{
    // An optional that holds an empty text still counts as present and is written; only
    // std::nullopt leaves the key out.
    encodeFields(encoder, *this);
}

ProfileResponse ProfileResponse::decode(const Decoder &decoder)
{
    // Only generatedUserId is required, so {"generatedUserId": "g1"} decodes with every other
    // field absent.
    return decodeFields<ProfileResponse>(decoder);
}

void ProfileResponse::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettingsQuery WidgetSettingsQuery::decode(const Decoder &decoder)
{
    return decodeFields<WidgetSettingsQuery>(decoder);
}

void WidgetSettingsQuery::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WelcomeQuery WelcomeQuery::decode(const Decoder &decoder)
{
    return decodeFields<WelcomeQuery>(decoder);
}

void WelcomeQuery::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

MessengerDetails MessengerDetails::decode(const Decoder &decoder)
{
    return decodeFields<MessengerDetails>(decoder);
}

WelcomeResponse WelcomeResponse::decode(const Decoder &decoder)
{
    return decodeFields<WelcomeResponse>(decoder);
}

InviteBody InviteBody::decode(const Decoder &decoder)
{
    return decodeFields<InviteBody>(decoder);
}

void InviteBody::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

QRCodeSVG QRCodeSVG::decode(const Decoder &decoder)
{
    // The default of 0 for size does not make it optional: the answer must hold it, as a number
    // and not as text.
    return decodeFields<QRCodeSVG>(decoder);
}

void QRCodeSVG::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

InviteResponse InviteResponse::decode(const Decoder &decoder)
{
    return decodeFields<InviteResponse>(decoder);
}

void InviteResponse::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

} // namespace mivora
