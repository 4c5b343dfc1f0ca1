#pragma once

#include "core/Export.h"
#include "core/LocaleString.h"
#include "json/Coding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace mivora {

// The kind of an event or client action; its raw value is the name in the "type" key.
// Twenty named kinds and the open kind some(text) for any other name. Equal (and hashed)
// by raw value, so some("rate") equals rate. A plain value; any thread.
class MIVORA_EXPORT SEvent
{
public:
    enum class Case {
        rate,
        typing,
        typedContent,
        typingFinished,
        agentConnected,
        agentDisconnected,
        messageAccepted,
        conversationStarted,
        conversationProceeding,
        conversationEnded,
        gtmEvent,
        gaEvent,
        openLinker,
        form,
        postback,
        read,
        block,
        debug,
        modifyOrDelete,
        loadHistory,
        some,
    };

    SEvent(Case kind) // NOLINT: implicit, as an enumeration case
        : m_case(kind)
    { }
    // The open kind carrying `text` unchanged (whatever it names).
    static SEvent some(QString text);
    // The named kind a text names by the lenient raw-value matching (firstCaseIndex: "event"
    // names gtmEvent, "TYPING" typing); else the open kind carrying the text unchanged.
    static SEvent fromRawValue(const QString &text);
    // The twenty named kinds, in case order.
    static const QList<SEvent> &allCases();

    Case kind() const { return m_case; }
    // The wire name ("agent-joined", "typed-content", ...), or the carried text.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The case's name for logs: "agentConnected", or some("text") for the open kind.
    QString caseName() const;
    // The Socket.IO event an action of this kind is emitted under: "action" (rate, typing,
    // typedContent, typingFinished, form), "postback", "read", "modifyOrDelete",
    // "loadHistory", else "event".
    QString socketEventName() const;
    // The localisation key that captions a row of this kind; the open kind gives loading.
    LocaleString localeString() const;
    // The caption text of localeString() from the library's bundle.
    QString description() const;
    // The name of the in-process notification standing for this kind: the raw value.
    QString notificationName() const { return rawValue(); }

    friend bool operator==(const SEvent &a, const SEvent &b) { return a.rawValue() == b.rawValue(); }

private:
    Case m_case;
    QString m_text;
};

inline size_t qHash(const SEvent &kind, size_t seed = 0) noexcept
{
    return ::qHash(kind.rawValue(), seed);
}

// One JSON text read by fromRawValue (any text reads); written as the raw value.
template<> struct MIVORA_EXPORT Coding<SEvent>
{
    static SEvent decode(const Decoder &decoder);
    static void encode(Encoder &encoder, const SEvent &value);
};

} // namespace mivora
