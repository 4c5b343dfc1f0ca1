#pragma once

#include "core/Export.h"
#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <QString>

#include <optional>

namespace mivora {

// The server's "setup" message: the conversation and the user. Reads from any object: a
// member of the wrong kind (or null) gives no value. Written with its present fields.
struct MIVORA_EXPORT SetupMessage
{
    Lenient<qint64> msgCount;
    Lenient<qint64> newMsgsCount;
    Lenient<QString> userHash;
    Lenient<QString> userName;

    static SetupMessage decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(SetupMessage, (), (msgCount, newMsgsCount, userHash, userName))

// The server's "info" message: the stage and status of the session. Each member is text
// or null (absent); any other kind fails the reading. Written with its present fields.
struct MIVORA_EXPORT InfoMessage
{
    std::optional<QString> stage;
    std::optional<QString> status;
    std::optional<QString> sessionId;

    static InfoMessage decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(InfoMessage, (), (stage, status, sessionId))

} // namespace mivora
