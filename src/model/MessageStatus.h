#pragma once

#include "core/Export.h"
#include "logging/LogEvent.h"
#include "json/Coding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// How far the delivery of a message has got: sending, sent, read, or error with the log
// event that explains it. Equal (and hashed) by raw value, so any two errors are equal
// whatever events they carry. A plain value; any thread.
class MIVORA_EXPORT MessageStatus
{
public:
    enum class Case { error, sending, sent, read };

    // A case without an event; Case::error gets an empty event (use error() instead).
    MessageStatus(Case kind) // NOLINT: implicit, as an enumeration case
        : m_case(kind)
    { }
    static MessageStatus error(LogEvent event);

    // The case a text names by the lenient raw-value matching over sending, sent, read;
    // sent when it names none ("error" and "" included). Never an error.
    static MessageStatus fromRawValue(const QString &text);
    // sending, sent, read (error is not listed).
    static const QList<MessageStatus> &allCases();

    Case kind() const { return m_case; }
    bool isError() const { return m_case == Case::error; }
    // The event of an error; nothing for the other cases.
    const std::optional<LogEvent> &errorEvent() const { return m_event; }
    // "error", "sending", "sent", "read".
    QString rawValue() const;

    friend bool operator==(const MessageStatus &a, const MessageStatus &b) { return a.m_case == b.m_case; }

private:
    Case m_case;
    std::optional<LogEvent> m_event;
};

inline size_t qHash(const MessageStatus &status, size_t seed = 0) noexcept
{
    return ::qHash(status.rawValue(), seed);
}

// One JSON text read by fromRawValue (any text reads; "error" reads as sent); written as
// the raw value, so an error's event never reaches the JSON form.
template<> struct MIVORA_EXPORT Coding<MessageStatus>
{
    static MessageStatus decode(const Decoder &decoder);
    static void encode(Encoder &encoder, const MessageStatus &value);
};

} // namespace mivora
