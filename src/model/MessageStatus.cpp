/*
 * Turns a delivery status into text and back. Decoding goes through fromRawValue, which falls back
 * to sent when no text matches, and encoding writes rawValue. Both directions draw on one table of
 * texts, while error stands outside it and is spelled out separately.
 */
#include "model/MessageStatus.h"

#include "core/CaseMatching.h"

#include <array>

namespace mivora {

namespace {

using Case = MessageStatus::Case;

// Entry i pairs with entry i of listedRawValues(), so the two lists must change together and keep
// the enumeration's order.
constexpr std::array<Case, 3> listedCases {Case::sending, Case::sent, Case::read};

const std::array<QString, 3> &listedRawValues()
{
    static const std::array<QString, 3> values {
        QStringLiteral("sending"), QStringLiteral("sent"), QStringLiteral("read")};
    return values;
}

} // namespace

MessageStatus MessageStatus::error(LogEvent event)
{
    MessageStatus status(Case::error);
    status.m_event = std::move(event);
    return status;
}

MessageStatus MessageStatus::fromRawValue(const QString &text)
{
    return firstCase<Case>(listedCases, listedRawValues(), text).value_or(Case::sent);
}

const QList<MessageStatus> &MessageStatus::allCases()
{
    static const QList<MessageStatus> cases {Case::sending, Case::sent, Case::read};
    return cases;
}

QString MessageStatus::rawValue() const
{
    switch (m_case) {
    case Case::error:
        return QStringLiteral("error");
    case Case::sending:
    case Case::sent:
    case Case::read:
        break;
    }
    // Error is 0 in the enumeration and has no table entry, so the index is one less than the
    // case: read is 3 and takes entry 2.
    return listedRawValues()[size_t(m_case) - 1];
}

MessageStatus Coding<MessageStatus>::decode(const Decoder &decoder)
{
    return MessageStatus::fromRawValue(detail::decodeString(decoder));
}

void Coding<MessageStatus>::encode(Encoder &encoder, const MessageStatus &value)
{
    detail::encodeString(encoder, value.rawValue());
}

} // namespace mivora
