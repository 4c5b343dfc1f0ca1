#pragma once

#include "core/Export.h"
#include "model/DebugSocketEvent.h"
#include "model/Form.h"
#include "model/LoadHistory.h"
#include "model/MessageAccepted.h"
#include "model/ModifyOrDeleteEvent.h"
#include "model/Postback.h"
#include "model/Rating.h"
#include "model/SocketChatEvent.h"
#include "model/Typing.h"
#include "json/JSON.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace mivora {

// One chat event: the server's "event" payloads as the session decodes them, and the
// event a chat message carries. Exactly one case, each with its payload; the event
// objects are shared, the other payloads copied values. Any thread.
class MIVORA_EXPORT EventData
{
public:
    enum class Case {
        agentConnected,
        agentDisconnected,
        block,
        debug,
        conversationEnded,
        conversationProceeding,
        conversationStarted,
        form,
        gaEvent,
        gtmEvent,
        messageAccepted,
        openLinker,
        postback,
        rate,
        rated, // the user's own rating
        read,
        typing,
        typedContent,
        typingFinished,
        modifyOrDelete,
        loadHistory,
        some, // any other event, as its JSON value
    };
    using Payload = std::variant<std::shared_ptr<SocketChatEvent>, std::shared_ptr<DebugSocketEvent>,
        std::shared_ptr<FormEventData>, std::shared_ptr<MessageAccepted>, std::shared_ptr<Postback>,
        std::shared_ptr<RateEventData>, RateAction, std::shared_ptr<TypingEvent>, TypedContent, QString,
        std::shared_ptr<ModifyOrDeleteEvent>, LoadHistory, JSON>;

    // The case with its payload; nothing when the payload is not of the case's type (a
    // system event's case takes a SocketChatEvent, typingFinished a text, some a JSON
    // value) or an event object is null.
    static std::optional<EventData> make(Case kind, Payload payload);
    // The case an event object stands for, by its kind (a SocketChatEvent of kind read
    // gives read); an object whose class is not the one its kind calls for, and any open
    // kind, gives some carrying the object's JSON form.
    static EventData fromEvent(const std::shared_ptr<ChatEvent> &event);
    // The case for a value payload: typedContent, loadHistory, rated, some.
    static EventData fromEvent(const TypedContent &content);
    static EventData fromEvent(const LoadHistory &request);
    static EventData fromEvent(const RateAction &rating);
    static EventData fromEvent(const JSON &value);
    // An event with a default payload for a name, compared exactly; any name it does not
    // know ("block-user", "debugMessage", "postback", "read" among them) gives some
    // carrying the name as a JSON text.
    static EventData fromEventName(const QString &name);
    // fromEventName's case for the name, with this payload; nothing when the payload is
    // not of that case's type. typingFinished takes the payload's JSON text, some the
    // payload as a JSON value.
    static std::optional<EventData> fromRawValue(const QString &name, const Payload &payload);

    Case kind() const { return m_kind; }
    const Payload &payload() const { return m_payload; }
    // The event object of the payload, when it is one of class T.
    template<class T> std::shared_ptr<T> event() const
    {
        const std::shared_ptr<T> *held = std::get_if<std::shared_ptr<T>>(&m_payload);
        return held ? *held : nullptr;
    }

    // The kind. For some: the open kind carrying the JSON value's pretty text, and the
    // warning "Unknown event: <text>" is logged at every call.
    SEvent type() const;
    // "agent-joined", …; "rate" for rate and rated; "UNKNOWN" for some.
    QString typeName() const;
    QString id() const { return typeName(); }
    // The row caption: the kind's localised text; "UNKNOWN" for some.
    QString localizedTitle() const;

    // A received "event" payload: its "type" names the case and the whole object is read
    // as that case's payload (a payload that does not read gives some). A payload without
    // a readable "type" is read as a ModifyOrDeleteEvent; a value that is not an object
    // fails after logging "Error decoding EventData: …". Logs what it found.
    static EventData decode(const Decoder &decoder);
    // One member holding the payload's JSON form: "event", or "action" for form, rated
    // and typing, "modifyOrDelete", "loadHistory".
    void encode(Encoder &encoder) const;

    // The form a chat message keeps in the message cache: Base64 of the pretty JSON of
    // the one-member form, each event object written with every field and its
    // identifier, so that reading it back restores the event.
    QString cacheText() const;
    // Reads cacheText(), also the older form that holds only "type" and "id" of an
    // event; nothing when the text is no such form.
    static std::optional<EventData> fromCacheText(const QString &text);

private:
    EventData(Case kind, Payload payload);
    // The kind a payload's "type" text names; nothing when it is no object or has none.
    static std::optional<SEvent> kindOf(const Decoder &decoder);
    // The case of a kind with the whole object read as its payload; some when that fails.
    static EventData ofKind(const SEvent &kind, const Decoder &decoder);
    friend struct EventCacheForm;

    Case m_kind;
    Payload m_payload;
};

// Equal when kinds, names and the payloads' pretty JSON texts are.
MIVORA_EXPORT bool operator==(const EventData &a, const EventData &b);
// The name and the payload's pretty JSON text: what equality compares.
MIVORA_EXPORT size_t qHash(const EventData &event, size_t seed = 0);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::EventData)
