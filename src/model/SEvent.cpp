#include "model/SEvent.h"

#include "core/CaseMatching.h"

#include <array>

namespace mivora {

namespace {

using Case = SEvent::Case;
constexpr size_t namedCount = size_t(Case::some);

struct Kind
{
    const char *rawValue;
    const char *caseName;
    const char *socketEventName;
    LocaleString localeString;
};

// In case order.
constexpr std::array<Kind, namedCount> kinds {{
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

const std::array<QString, namedCount> &rawValues()
{
    static const std::array<QString, namedCount> values = [] {
        std::array<QString, namedCount> texts;
        for (size_t i = 0; i < namedCount; ++i)
            texts[i] = QString::fromLatin1(kinds[i].rawValue);
        return texts;
    }();
    return values;
}

} // namespace

SEvent SEvent::some(QString text)
{
    SEvent kind(Case::some);
    kind.m_text = std::move(text);
    return kind;
}

SEvent SEvent::fromRawValue(const QString &text)
{
    if (const std::optional<qsizetype> index = firstCaseIndex(rawValues(), text))
        return Case(*index);
    return some(text);
}

const QList<SEvent> &SEvent::allCases()
{
    static const QList<SEvent> cases = [] {
        QList<SEvent> list;
        for (size_t i = 0; i < namedCount; ++i)
            list.append(Case(i));
        return list;
    }();
    return cases;
}

QString SEvent::rawValue() const
{
    return m_case == Case::some ? m_text : rawValues()[size_t(m_case)];
}

QString SEvent::caseName() const
{
    if (m_case == Case::some)
        return QStringLiteral("some(\"") + m_text + QStringLiteral("\")");
    return QString::fromLatin1(kinds[size_t(m_case)].caseName);
}

QString SEvent::socketEventName() const
{
    return m_case == Case::some ? QStringLiteral("event")
                                : QString::fromLatin1(kinds[size_t(m_case)].socketEventName);
}

LocaleString SEvent::localeString() const
{
    return m_case == Case::some ? LocaleString::loading : kinds[size_t(m_case)].localeString;
}

QString SEvent::description() const
{
    return localized(localeString());
}

SEvent Coding<SEvent>::decode(const Decoder &decoder)
{
    return SEvent::fromRawValue(detail::decodeString(decoder));
}

void Coding<SEvent>::encode(Encoder &encoder, const SEvent &value)
{
    detail::encodeString(encoder, value.rawValue());
}

} // namespace mivora
