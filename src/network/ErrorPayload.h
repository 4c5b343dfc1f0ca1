#pragma once

#include "core/Error.h"
#include "json/Coding.h"

#include <QString>

#include <optional>

namespace mivora {

// An error record of the server: code, message and HTTP status, coded with
// the keys "code", "message" and "StatusCode" (all required). Its localised
// description is "Error #<code>: <message>". A plain value; any thread.
class MIVORA_EXPORT ErrorPayload : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    ErrorPayload(qint64 code, QString message, qint64 statusCode);

    qint64 code() const { return m_code; }
    const QString &message() const { return m_message; }
    qint64 statusCode() const { return m_statusCode; }

    // "Error #<code>: <message>"
    QString errorDescription() const { return localizedDescription(); }
    std::optional<QString> failureReason() const { return std::nullopt; }
    std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    std::optional<QString> helpAnchor() const { return std::nullopt; }
    // ErrorPayload(code: 1, message: "m", statusCode: 400)).
    QString debugDescription() const;
    // Its textual form is the debug text.
    QString description() const override { return debugDescription(); }

    static ErrorPayload decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    friend bool operator==(const ErrorPayload &a, const ErrorPayload &b)
    {
        return a.m_code == b.m_code && a.m_message == b.m_message && a.m_statusCode == b.m_statusCode;
    }

private:
    qint64 m_code;
    QString m_message;
    qint64 m_statusCode;
};

} // namespace mivora
