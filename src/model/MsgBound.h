#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// Which way a message travels: inbound is the user's own message, outbound comes from the
// chat side (operator, bot, service), general belongs to neither side (event rows).
enum class MsgBound { inbound, outbound, general };

// "inbound", "outbound", "general".
MIVORA_EXPORT QString toString(MsgBound bound);
// The direction a text names by the lenient raw-value matching (firstCaseIndex): "out"
// and "OUTBOUND" name outbound; nothing for a text that names none.
MIVORA_EXPORT std::optional<MsgBound> msgBoundFromRawValue(const QString &text);
// inbound, outbound, general.
MIVORA_EXPORT QList<MsgBound> allMsgBounds();

inline size_t qHash(MsgBound bound, size_t seed = 0) noexcept
{
    return ::qHash(toString(bound), seed);
}

// One JSON text read by msgBoundFromRawValue; a text that names no direction is
// dataCorrupted "Invalid type: <text>" with an empty coding path.
template<> struct MIVORA_EXPORT Coding<MsgBound>
{
    static MsgBound decode(const Decoder &decoder);
    static void encode(Encoder &encoder, MsgBound value);
};

} // namespace mivora
