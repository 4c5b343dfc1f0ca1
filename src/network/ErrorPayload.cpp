/*
 * Formats and codes the error record; decoding goes through the constructor, so a decoded record
 * gets the same description text as one built in code.
 */
#include "network/ErrorPayload.h"

namespace mivora {

// The base is initialised before the members, so the text reads `message` before it is moved from;
// code 7 with "Busy" gives "Error #7: Busy".
ErrorPayload::ErrorPayload(qint64 code, QString message, qint64 statusCode)
    : Error(QStringLiteral("Error #%1: %2").arg(QString::number(code), message))
    , m_code(code)
    , m_message(std::move(message))
    , m_statusCode(statusCode)
{ }

QString ErrorPayload::debugDescription() const
{
    return QStringLiteral("ErrorPayload(code: %1, message: \"%2\", statusCode: %3)).")
        .arg(QString::number(m_code), m_message, QString::number(m_statusCode));
}

ErrorPayload ErrorPayload::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    return ErrorPayload(container.decode<qint64>("code"), container.decode<QString>("message"),
        container.decode<qint64>("StatusCode"));
}

void ErrorPayload::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("code", m_code);
    container.encode("message", m_message);
    container.encode("StatusCode", m_statusCode);
}

} // namespace mivora
