/*
 * Converts a message direction to text and back through one table of texts. msgBoundFromRawValue
 * reports an unmatched text as nothing, and decode turns that into an error.
 */
#include "model/MsgBound.h"

#include "core/CaseMatching.h"

#include <array>

namespace mivora {

namespace {

// The order must follow both the enumeration and boundRawValues(), because toString uses the
// enumerator as an index: general is 2 and takes the third text.
constexpr std::array<MsgBound, 3> boundCases {MsgBound::inbound, MsgBound::outbound, MsgBound::general};

const std::array<QString, 3> &boundRawValues()
{
    static const std::array<QString, 3> values {
        QStringLiteral("inbound"), QStringLiteral("outbound"), QStringLiteral("general")};
    return values;
}

} // namespace

QString toString(MsgBound bound)
{
    return boundRawValues()[size_t(bound)];
}

std::optional<MsgBound> msgBoundFromRawValue(const QString &text)
{
    return firstCase<MsgBound>(boundCases, boundRawValues(), text);
}

QList<MsgBound> allMsgBounds()
{
    return {boundCases.begin(), boundCases.end()};
}

MsgBound Coding<MsgBound>::decode(const Decoder &decoder)
{
    const QString text = detail::decodeString(decoder);
    if (const std::optional<MsgBound> bound = msgBoundFromRawValue(text))
        return *bound;
    // There is no fallback direction, so an unknown "type" text makes the whole Msg::decode fail.
    throw DecodingError::dataCorrupted({{}, QStringLiteral("Invalid type: ") + text, nullptr});
}

void Coding<MsgBound>::encode(Encoder &encoder, MsgBound value)
{
    detail::encodeString(encoder, toString(value));
}

} // namespace mivora
