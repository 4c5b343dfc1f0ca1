/*
 * Ties each named event kind to its wire name, log name, socket event and caption through one
 * constant table indexed by the enumerator's number. Reading goes the other way: the position of
 * the matching wire name becomes the case. A text that matches none is carried unchanged in the
 * open kind some, which has no row, so each lookup handles it separately.
 */
#include "model/SEvent.h"

#include "core/CaseMatching.h"

#include <array>

namespace mivora {

namespace {

using SCase = SEvent::Case;
// Equals the number of named kinds, 20, only because some is the last enumerator. A new kind goes
// before some, with its row at the same position in kindInfos. A forgotten row still compiles: the
// later rows then belong to the wrong kinds and the last one holds null pointers.
constexpr size_t namedKindCount = size_t(SCase::some);

struct KindInfo
{
    const char *rawValue;
    const char *caseName;
    const char *socketEventName;
    LocaleString localeString;
};

// In case order.
constexpr std::array<KindInfo, namedKindCount> kindInfos {{
    {"rate", "rate", "action", LocaleString::rateAgent},
    {"typing", "typing", "action", LocaleString::typing},
    {"typed-content", "typedContent", "action", LocaleString::typing},
    {"typing-finished", "typingFinished", "action", LocaleString::typing},
    {"agent-joined", "agentConnected", "event", LocaleString::operatorJoined},
    {"agent-disconnected", "agentDisconnected", "event", LocaleString::operatorDisconnected},
    {"message-accepted", "messageAccepted", "event", LocaleString::messageAccepted},
    {"conversation-started", "conversationStarted", "event", LocaleString::conversationStarted},
    {"conversation-proceeding", "conversationProceeding", "event", LocaleString::conversationProceeding},
    {"conversation-ended", "conversationEnded", "event", LocaleString::conversationEnded},
    {"gtm-event", "gtmEvent", "event", LocaleString::gtmEvent},
    {"ga-event", "gaEvent", "event", LocaleString::gaEvent},
    {"open-linker", "openLinker", "event", LocaleString::openLinker},
    {"form", "form", "action", LocaleString::form},
    {"postback", "postback", "postback", LocaleString::postback},
    {"read", "read", "read", LocaleString::read},
    {"block-user", "block", "event", LocaleString::block},
    {"debugMessage", "debug", "event", LocaleString::debug},
    {"modifyOrDelete", "modifyOrDelete", "modifyOrDelete", LocaleString::youReceivedNewMessage},
    {"loadHistory", "loadHistory", "loadHistory", LocaleString::loading},
}};

// Converts the wire names to QString once, on first use, keeping the table's order so that an
// index found here is also a case number.
const std::array<QString, namedKindCount> &eventRawValues()
{
    static const std::array<QString, namedKindCount> values = [] {
        std::array<QString, namedKindCount> texts;
        for (size_t i = 0; i < namedKindCount; ++i)
            texts[i] = QString::fromLatin1(kindInfos[i].rawValue);
        return texts;
    }();
    return values;
}

} // namespace

// Does no matching, so some("rate") equals the named rate by raw value and yet behaves
// differently: its socket event is "event" instead of "action", and its caption is loading.
SEvent SEvent::some(QString text)
{
    SEvent kind(SCase::some);
    kind.m_text = std::move(text);
    return kind;
}

SEvent SEvent::fromRawValue(const QString &text)
{
    // The index is cast straight to a case: "agent-joined" stands at index 4, which is
    // agentConnected.
    if (const std::optional<qsizetype> index = firstCaseIndex(eventRawValues(), text))
        return SCase(*index);
    return some(text);
}

const QList<SEvent> &SEvent::allCases()
{
    static const QList<SEvent> cases = [] {
        QList<SEvent> list;
        for (size_t i = 0; i < namedKindCount; ++i)
            list.append(SCase(i));
        return list;
    }();
    return cases;
}

QString SEvent::rawValue() const
{
    // The open kind has number 20, one past the last element, so it must be ruled out before
    // indexing, here and in the lookups below.
    return m_case == SCase::some ? m_text : eventRawValues()[size_t(m_case)];
}

QString SEvent::caseName() const
{
    if (m_case == SCase::some)
        return QStringLiteral("some(\"") + m_text + QStringLiteral("\")");
    return QString::fromLatin1(kindInfos[size_t(m_case)].caseName);
}

QString SEvent::socketEventName() const
{
    return m_case == SCase::some ? QStringLiteral("event")
                                : QString::fromLatin1(kindInfos[size_t(m_case)].socketEventName);
}

LocaleString SEvent::localeString() const
{
    return m_case == SCase::some ? LocaleString::loading : kindInfos[size_t(m_case)].localeString;
}

QString SEvent::description() const
{
    return localized(localeString());
}

SEvent Coding<SEvent>::decode(const Decoder &decoder)
{
    return SEvent::fromRawValue(detail::decodeString(decoder));
}

// A named kind is written in its table spelling, whatever spelling was read: "event", read as
// gtmEvent, goes out as "gtm-event". An open kind goes out exactly as it came.
void Coding<SEvent>::encode(Encoder &encoder, const SEvent &value)
{
    detail::encodeString(encoder, value.rawValue());
}

} // namespace mivora
