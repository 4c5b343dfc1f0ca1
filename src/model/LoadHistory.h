#pragma once

#include "core/Export.h"
#include "model/SEvent.h"
#include "json/Coding.h"

#include <boost/json/object.hpp>

#include <QString>

namespace mivora {

// The client's request for the message history of a session, emitted under
// "loadHistory". Its kind is always loadHistory and its identifier the session
// identifier. A plain value; any thread.
struct MIVORA_EXPORT LoadHistory
{
    QString sessionId {};
    qint64 offset = -1; // -1 when the sender knows no message count

    SEvent type() const { return SEvent::Case::loadHistory; }
    const QString &id() const { return sessionId; }

    // "sessionId" (text) and "offset" (an integer), both required; the kind is not coded.
    static LoadHistory decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    // Its JSON form as an object: {"sessionId", "offset"}.
    boost::json::object socketPayload() const;

    friend bool operator==(const LoadHistory &, const LoadHistory &) = default;

    BOOST_DESCRIBE_CLASS(LoadHistory, (), (sessionId, offset), (), ())
};

MIVORA_EXPORT size_t qHash(const LoadHistory &request, size_t seed = 0);

} // namespace mivora
