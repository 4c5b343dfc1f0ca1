/*
 * Turns JSON and locally made events into one tagged value, a case with a variant payload, and
 * back. The dataCases table ties each case to its name, its event kind, the payload alternative it
 * carries and the key it is written under, so a new case starts with a row there. Decoding picks
 * the case from the "type" member and falls back to raw JSON under the case some when the payload
 * does not read. The cache form is a second encoding that writes event objects whole, wraps the
 * result in Base64 and finds the case again from the written key and the payload's own type.
 */
#include "model/EventData.h"

#include "core/Hasher.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "persistence/Keychain.h"
#include "json/EncodableConveniences.h"
#include "json/LenientCoding.h"
#include "json/ValueDescription.h"

#include <QUuid>

#include <array>

namespace mivora {

namespace {

using DataCase = EventData::Case;
using EventKind = SEvent::Case;

// Which payload a case carries (an index of EventData::Payload).
enum class PayloadSlot {
    // The entries have to stand in the order of the alternatives of EventData::Payload, because
    // fits compares their numbers with payload.index(). A change on one side alone makes make()
    // refuse fitting payloads or accept others.
    system,
    debug,
    form,
    messageAccepted,
    postback,
    rate,
    rated,
    typing,
    typedContent,
    text,
    modifyOrDelete,
    loadHistory,
    json
};

// Two rows may share a name and an event kind, as rate and rated do; slot and writtenKey then tell
// them apart.
struct DataCaseInfo
{
    DataCase kind;
    const char *name;
    EventKind eventKind;
    PayloadSlot slot;
    const char *writtenKey;
};

// In DataCase order.
constexpr std::array<DataCaseInfo, 22> dataCases {{
    {DataCase::agentConnected, "agent-joined", EventKind::agentConnected, PayloadSlot::system, "event"},
    {DataCase::agentDisconnected, "agent-disconnected", EventKind::agentDisconnected, PayloadSlot::system, "event"},
    {DataCase::block, "block-user", EventKind::block, PayloadSlot::system, "event"},
    {DataCase::debug, "debugMessage", EventKind::debug, PayloadSlot::debug, "event"},
    {DataCase::conversationEnded, "conversation-ended", EventKind::conversationEnded, PayloadSlot::system, "event"},
    {DataCase::conversationProceeding, "conversation-proceeding", EventKind::conversationProceeding, PayloadSlot::system,
        "event"},
    {DataCase::conversationStarted, "conversation-started", EventKind::conversationStarted, PayloadSlot::system, "event"},
    {DataCase::form, "form", EventKind::form, PayloadSlot::form, "action"},
    {DataCase::gaEvent, "ga-event", EventKind::gaEvent, PayloadSlot::system, "event"},
    {DataCase::gtmEvent, "gtm-event", EventKind::gtmEvent, PayloadSlot::system, "event"},
    {DataCase::messageAccepted, "message-accepted", EventKind::messageAccepted, PayloadSlot::messageAccepted, "event"},
    {DataCase::openLinker, "open-linker", EventKind::openLinker, PayloadSlot::system, "event"},
    {DataCase::postback, "postback", EventKind::postback, PayloadSlot::postback, "event"},
    {DataCase::rate, "rate", EventKind::rate, PayloadSlot::rate, "event"},
    {DataCase::rated, "rate", EventKind::rate, PayloadSlot::rated, "action"},
    {DataCase::read, "read", EventKind::read, PayloadSlot::system, "event"},
    {DataCase::typing, "typing", EventKind::typing, PayloadSlot::typing, "action"},
    {DataCase::typedContent, "typed-content", EventKind::typedContent, PayloadSlot::typedContent, "event"},
    {DataCase::typingFinished, "typing-finished", EventKind::typingFinished, PayloadSlot::text, "event"},
    {DataCase::modifyOrDelete, "modifyOrDelete", EventKind::modifyOrDelete, PayloadSlot::modifyOrDelete, "modifyOrDelete"},
    {DataCase::loadHistory, "loadHistory", EventKind::loadHistory, PayloadSlot::loadHistory, "loadHistory"},
    {DataCase::some, "UNKNOWN", EventKind::some, PayloadSlot::json, "event"},
}};

// The enumerator's number is used directly as the index, without a search or a range check, so the
// table needs one row for each case, in the same order.
const DataCaseInfo &caseInfo(DataCase kind)
{
    return dataCases[size_t(kind)];
}

// The case a received payload's kind names (never rated).
DataCase caseOfKind(EventKind kind)
{
    for (const DataCaseInfo &c : dataCases) {
        // Two rows carry the kind rate. Passing over rated leaves the RateEventData payload for a
        // received object; rated comes from a RateAction or from the cache.
        if (c.eventKind == kind && c.kind != DataCase::rated)
            return c.kind;
    }
    return DataCase::some;
}

bool fits(PayloadSlot slot, const EventData::Payload &payload)
{
    // For typingFinished the slot is text, number 9 counting from 0, so a payload passes only when
    // its tenth alternative is the one held.
    if (size_t(slot) != payload.index())
        return false;
    // Event objects must be there.
    return std::visit(
        [](const auto &value) {
            // A get() member marks a shared pointer; an alternative without one is held by value
            // and counts as present.
            if constexpr (requires { value.get(); })
                return value != nullptr;
            else
                return true;
        },
        payload);
}

// The result shares the object with the payload, so a change made through it shows in the
// EventData. Payloads held by value give null.
std::shared_ptr<ChatEvent> eventObject(const EventData::Payload &payload)
{
    return std::visit(
        [](const auto &value) -> std::shared_ptr<ChatEvent> {
            if constexpr (requires { value.get(); })
                return value;
            else
                return nullptr;
        },
        payload);
}

// The payload's JSON form as pretty text (sorted keys): what equality compares.
QString payloadText(const EventData::Payload &payload)
{
    return std::visit([](const auto &value) { return prettyPrintedJSONString(value); }, payload);
}

template<class T> std::shared_ptr<T> decodeShared(const Decoder &decoder)
{
    return std::make_shared<T>(T::decode(decoder));
}

// The payload of a case read from the whole object; throws when it does not read.
EventData::Payload decodePayload(PayloadSlot slot, const Decoder &decoder)
{
    switch (slot) {
    case PayloadSlot::system:
        return decodeShared<SocketChatEvent>(decoder);
    case PayloadSlot::debug:
        return decodeShared<DebugSocketEvent>(decoder);
    case PayloadSlot::form:
        return decodeShared<FormEventData>(decoder);
    case PayloadSlot::messageAccepted:
        return decodeShared<MessageAccepted>(decoder);
    case PayloadSlot::postback:
        return decodeShared<Postback>(decoder);
    case PayloadSlot::rate:
        return decodeShared<RateEventData>(decoder);
    case PayloadSlot::rated:
        return RateAction::decode(decoder);
    case PayloadSlot::typing:
        return decodeShared<TypingEvent>(decoder);
    case PayloadSlot::typedContent:
        return TypedContent::decode(decoder);
    case PayloadSlot::text:
        // Needs the value itself to be text. An object whose type names typingFinished therefore
        // throws here, and ofKind keeps it as some with its JSON.
        return decoder.decode<QString>();
    case PayloadSlot::modifyOrDelete:
        return decodeShared<ModifyOrDeleteEvent>(decoder);
    case PayloadSlot::loadHistory:
        return LoadHistory::decode(decoder);
    case PayloadSlot::json:
        break;
    }
    return decoder.json();
}

// The JSON text a value gives as a payload of typingFinished: its JSON form, compact.
template<class T> QString jsonString(const T &value)
{
    // A value the encoder refuses gives an empty text instead of an error, so the callers need no
    // failure path of their own.
    try {
        return QString::fromUtf8(JSONEncoder().encode(value));
    } catch (const Error &) {
        return QString();
    }
}

} // namespace

EventData::EventData(DataCase kind, Payload payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{ }

// The constructor stores whatever pair it is given, so this is where a caller's case and payload
// are matched. A wrong alternative or a null event object gives no value.
std::optional<EventData> EventData::make(DataCase kind, Payload payload)
{
    if (!fits(caseInfo(kind).slot, payload))
        return std::nullopt;
    return EventData(kind, std::move(payload));
}

EventData EventData::fromEvent(const std::shared_ptr<ChatEvent> &event)
{
    // The event must not be null, since its type is read at once.
    const EventKind kind = event->type.kind();
    // This case carries text rather than an object, so the event goes in as its JSON text before
    // the table is consulted.
    if (kind == EventKind::typingFinished)
        return EventData(DataCase::typingFinished, jsonString(event));
    if (kind != EventKind::some) {
        const DataCase c = caseOfKind(kind);
        // The cast picks the alternative the case expects. An event whose class does not match its
        // type gives a null pointer, which fits rejects, and the event is then kept as JSON under
        // some.
        const Payload payload = [&]() -> Payload {
            switch (caseInfo(c).slot) {
            case PayloadSlot::system:
                return std::dynamic_pointer_cast<SocketChatEvent>(event);
            case PayloadSlot::debug:
                return std::dynamic_pointer_cast<DebugSocketEvent>(event);
            case PayloadSlot::form:
                return std::dynamic_pointer_cast<FormEventData>(event);
            case PayloadSlot::messageAccepted:
                return std::dynamic_pointer_cast<MessageAccepted>(event);
            case PayloadSlot::postback:
                return std::dynamic_pointer_cast<Postback>(event);
            case PayloadSlot::rate:
                return std::dynamic_pointer_cast<RateEventData>(event);
            case PayloadSlot::typing:
                return std::dynamic_pointer_cast<TypingEvent>(event);
            case PayloadSlot::modifyOrDelete:
                return std::dynamic_pointer_cast<ModifyOrDeleteEvent>(event);
            // An event object cannot be the payload of typedContent or loadHistory. The JSON given
            // here has another index than their slots, so fits fails and the event's own JSON is
            // used below.
            default:
                return JSON();
            }
        }();
        if (fits(caseInfo(c).slot, payload))
            return EventData(c, payload);
    }
    // Last resort for events without a matching case: a failed encoding still gives a value,
    // holding a default JSON.
    try {
        return EventData(DataCase::some, JSONEncoder().encodeToValue(event));
    } catch (const Error &) {
        return EventData(DataCase::some, JSON());
    }
}

EventData EventData::fromEvent(const TypedContent &content)
{
    return EventData(DataCase::typedContent, content);
}

EventData EventData::fromEvent(const LoadHistory &request)
{
    return EventData(DataCase::loadHistory, request);
}

EventData EventData::fromEvent(const RateAction &rating)
{
    return EventData(DataCase::rated, rating);
}

EventData EventData::fromEvent(const JSON &value)
{
    return EventData(DataCase::some, value);
}

// Makes an event from a bare name, with a default or minimal payload. The name rate gives the case
// rate, not rated, although both rows carry that name.
EventData EventData::fromEventName(const QString &name)
{
    const auto system = [](DataCase c) {
        return EventData(
            c, std::make_shared<SocketChatEvent>(caseInfo(c).eventKind, SocketChatEvent::Parameters {}));
    };
    // The names of block, debug, postback and read are matched neither here nor below, so they end
    // as some, with the name as JSON text.
    for (DataCase c :
        {DataCase::agentDisconnected, DataCase::agentConnected, DataCase::conversationEnded, DataCase::conversationProceeding,
            DataCase::conversationStarted, DataCase::gaEvent, DataCase::gtmEvent, DataCase::openLinker}) {
        if (name == QLatin1String(caseInfo(c).name))
            return system(c);
    }
    if (name == QLatin1String("form"))
        return EventData(DataCase::form, std::make_shared<FormEventData>());
    if (name == QLatin1String("modifyOrDelete"))
        return EventData(DataCase::modifyOrDelete,
            std::make_shared<ModifyOrDeleteEvent>(
                ModifyOrDeleteEvent::Parameters {.mId = QStringLiteral("0")}));
    if (name == QLatin1String("message-accepted"))
        return EventData(DataCase::messageAccepted, std::make_shared<MessageAccepted>());
    if (name == QLatin1String("rate"))
        return EventData(
            DataCase::rate, std::make_shared<RateEventData>(RateEventData::Parameters {.eventId = name}));
    if (name == QLatin1String("typed-content"))
        return EventData(DataCase::typedContent, TypedContent {.mid = uuidString()});
    if (name == QLatin1String("typing"))
        return EventData(
            DataCase::typing, std::make_shared<TypingEvent>(TypingEvent::withUuid(QUuid::createUuid())));
    if (name == QLatin1String("typing-finished"))
        return EventData(DataCase::typingFinished, name);
    // This branch depends on stored state: the session identifier comes from the keychain, and an
    // empty text is used when there is none.
    if (name == QLatin1String("loadHistory"))
        return EventData(DataCase::loadHistory,
            LoadHistory {
                Keychain::key(Keychain::Keys(KeychainKeys::Case::sessionId)).value_or(QString()), -1});
    return EventData(DataCase::some, JSON(name));
}

std::optional<EventData> EventData::fromRawValue(const QString &name, const Payload &payload)
{
    // The event made from the name serves only to find the case; its payload is dropped in favour
    // of the one passed in.
    const DataCase c = fromEventName(name).kind();
    // A name without a case does not fail. A JSON payload is kept as it is, text becomes JSON text
    // and other payloads are encoded; an encoding error is not caught here and goes to the caller.
    if (c == DataCase::some) {
        const JSON value = std::visit(
            [](const auto &held) -> JSON {
                if constexpr (std::is_same_v<std::decay_t<decltype(held)>, JSON>)
                    return held;
                else if constexpr (std::is_same_v<std::decay_t<decltype(held)>, QString>)
                    return JSON(held);
                else
                    return JSON(JSONEncoder().encodeToValue(held));
            },
            payload);
        return EventData(DataCase::some, value);
    }
    // Whichever alternative is held is turned into JSON text, so the slot check in make is not
    // needed.
    if (c == DataCase::typingFinished) {
        const QString text = std::visit([](const auto &held) { return jsonString(held); }, payload);
        return EventData(DataCase::typingFinished, text);
    }
    // The payload has to fit the case the name gave. With the name rate that case is rate, slot 5,
    // so a RateAction payload, index 6, gives no value.
    return make(c, payload);
}

SEvent EventData::type() const
{
    if (m_kind != DataCase::some)
        return caseInfo(m_kind).eventKind;
    // An unknown event has no fixed kind to return, so its JSON supplies the text. The warning is
    // logged on each call, and operator== calls this for both of its operands.
    const JSON &value = std::get<JSON>(m_payload);
    const QString text = value.rawString().value_or(prettyPrintedJSONString(value));
    sharedLoggerService().global->warning(QStringLiteral("Unknown event: ") + text);
    return SEvent::some(text);
}

QString EventData::typeName() const
{
    return QString::fromLatin1(caseInfo(m_kind).name);
}

QString EventData::localizedTitle() const
{
    if (m_kind == DataCase::some)
        return QStringLiteral("UNKNOWN");
    return SEvent(caseInfo(m_kind).eventKind).description();
}

EventData EventData::decode(const Decoder &decoder)
{
    const std::shared_ptr<ChatLogger> log = sharedLoggerService().global.wrappedValue();
    // An object with a text type goes this way and always gives a value unless something other
    // than Error is thrown, because ofKind turns an unreadable payload into some.
    if (const std::optional<SEvent> kind = kindOf(decoder)) {
        log->debug(QStringLiteral("event: ") + kind->caseName());
        const EventData event = ofKind(*kind, decoder);
        log->trace(kind->caseName() + QStringLiteral(": ") + payloadText(event.m_payload));
        return event;
    }
    // An object without a text type can only be a ModifyOrDeleteEvent. If it does not read as one,
    // the error goes to the caller; there is no fallback to some here.
    if (decoder.value().is_object()) {
        // The masked form goes to the log only; the event below is read from the decoder's own
        // value.
        log->debug(QStringLiteral("ModifyOrDeleteEvent: ")
            + valueDebugDescription(SecretMask::maskJSON(decoder.value())));
        return EventData(DataCase::modifyOrDelete, decodeShared<ModifyOrDeleteEvent>(decoder));
    }
    // The error is raised and caught here so that it is logged before the caller gets it. The
    // unreachable mark below holds only while container() refuses every value that is_object()
    // refuses.
    try {
        decoder.container(); // fails: the value is no object
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log->error(QStringLiteral("Error decoding EventData: ") + describeError(error), error);
        throw;
    }
    Q_UNREACHABLE();
}

// Looks at the value before decoding it, so a missing type or one that is not text gives no value
// instead of an exception; decode relies on that to try the next form.
std::optional<SEvent> EventData::kindOf(const Decoder &decoder)
{
    if (!decoder.value().is_object())
        return std::nullopt;
    const KeyedDecodingContainer container = decoder.container();
    const boost::json::value *type = container.find("type");
    if (!type || !type->is_string())
        return std::nullopt;
    return container.decode<SEvent>("type");
}

EventData EventData::ofKind(const SEvent &kind, const Decoder &decoder)
{
    const DataCase c = caseOfKind(kind.kind());
    // A known type with an unreadable payload is kept rather than lost: the case becomes some and
    // the whole object stays as JSON. Only Error is handled this way.
    try {
        return EventData(c, decodePayload(caseInfo(c).slot, decoder));
    } catch (const Error &) {
        return EventData(DataCase::some, decoder.json());
    }
}

void EventData::encode(Encoder &encoder) const
{
    // Writes a single member whose key depends on the case, such as "action" for typing and
    // "event" for read. decode expects the bare payload instead, so it does not read this form
    // back; readForm does that for the cache.
    KeyedEncodingContainer container = encoder.container();
    const std::string_view key = caseInfo(m_kind).writtenKey;
    std::visit([&](const auto &value) { container.encode(key, value); }, m_payload);
}

// ---- message cache form --------------------------------------------------------------

// An event object with every field and its identifier: its described fields.
template<class T> void writeWhole(Encoder &encoder, const T &event)
{
    // Goes past the event's own encode, which may write less: DebugSocketEvent writes only its
    // base part there.
    encodeFields(encoder, event);
}

// Its fields are constant: written one by one.
void writeWhole(Encoder &encoder, const MessageAccepted &accepted)
{
    // As a non-template overload this is preferred to the template above for MessageAccepted. The
    // base part is written first, then the two members.
    accepted.ChatEvent::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encode("mid", accepted.mid);
    container.encodeIfPresent("time", accepted.time);
}

// The one-member form with each event object written whole, dates as ISO 8601 text.
struct EventCacheForm
{
    // Borrowed, not owned: the event has to outlive this form, as it does within the single
    // expression in cacheText.
    const EventData &event;

    void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer container = encoder.container();
        const std::string_view key = caseInfo(event.m_kind).writtenKey;
        std::visit(
            [&](const auto &value) {
                // Event objects are written whole into a nested encoder, and payloads held by
                // value take their usual form. The pointer is followed without a test; make and
                // fromEvent let no null object in.
                if constexpr (requires { value.get(); }) {
                    Encoder member = container.encoder(key);
                    writeWhole(member, *value);
                } else {
                    container.encode(key, value);
                }
            },
            event.m_payload);
    }

    static EventData readForm(const Decoder &decoder)
    {
        const KeyedDecodingContainer container = decoder.container();
        const QList<CodingKey> keys = container.allKeys();
        // The writer puts in exactly one member, so an empty object or one with several cannot be
        // a cached event.
        if (keys.size() != 1)
            decoder.throwDataCorrupted(QStringLiteral("A cached event has one member."));
        // Kept in a local because the string view on the next line points into its bytes.
        const QByteArray key = keys.front().stringValue.toUtf8();
        const Decoder member = container.decoder(std::string_view(key.constData(), size_t(key.size())));
        EventData event = read(key, member);
        // Comes after the reading because the reading may have given the object a new identifier,
        // as DebugSocketEvent does without an eventId.
        restoreIdentifier(event, member);
        return event;
    }

private:
    static EventData read(const QByteArray &key, const Decoder &member)
    {
        // These two keys each belong to a single case, so the payload's type is not consulted.
        if (key == "modifyOrDelete")
            return EventData(DataCase::modifyOrDelete, decodeShared<ModifyOrDeleteEvent>(member));
        if (key == "loadHistory")
            return EventData(DataCase::loadHistory, LoadHistory::decode(member));
        const std::optional<SEvent> kind = EventData::kindOf(member);
        // Three cases share this key, so the payload's type decides. Here rate means rated,
        // because the RateEventData case is written under "event".
        if (key == "action") {
            const EventKind k = kind ? kind->kind() : EventKind::some;
            if (k == EventKind::form)
                return EventData(DataCase::form, decodeShared<FormEventData>(member));
            if (k == EventKind::typing)
                return EventData(DataCase::typing, decodeShared<TypingEvent>(member));
            if (k == EventKind::rate)
                return EventData(DataCase::rated, RateAction::decode(member));
            member.throwDataCorrupted(QStringLiteral("No action of this kind is cached."));
        }
        if (key != "event")
            member.throwDataCorrupted(QStringLiteral("No cached event has this key."));
        if (kind)
            return EventData::ofKind(*kind, member);
        // A bare text comes back as typingFinished only when it is itself that kind's raw value;
        // other text stays JSON under some.
        if (member.value().is_string()) {
            const QString text = member.decode<QString>();
            if (SEvent::fromRawValue(text).kind() == EventKind::typingFinished)
                return EventData(DataCase::typingFinished, text);
        }
        return EventData(DataCase::some, member.json());
    }

    // An event object takes back the identifier it was written with.
    static void restoreIdentifier(const EventData &event, const Decoder &member)
    {
        const std::shared_ptr<ChatEvent> object = eventObject(event.m_payload);
        // A payload held by value, or one cached as plain text, has no identifier to put back.
        if (!object || !member.value().is_object())
            return;
        const KeyedDecodingContainer container = member.container();
        const Lenient<QString> id = decodeField<Lenient<QString>>(container, "id");
        if (!id)
            return;
        object->id = *id;
        // Without an eventId key the reading made up a UUID, so the saved identifier replaces it
        // and both copies agree again. An eventId that was present keeps its value.
        if (const auto debug = std::dynamic_pointer_cast<DebugSocketEvent>(object);
            debug && !container.contains("eventId"))
            debug->eventId = *id;
    }
};

QString EventData::cacheText() const
{
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(jsonData(EventCacheForm {*this}).toBase64());
}

std::optional<EventData> EventData::fromCacheText(const QString &text)
{
    // Decoding is strict: a character outside the alphabet gives empty data, and so no value, just
    // as an empty text does.
    const QByteArray data
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).decoded;
    if (data.isEmpty())
        return std::nullopt;
    try {
        const JSON document = JSONDecoder::parseDocument(data);
        // Dates have to be read the way they were written. The decoder is given the addresses of
        // the document and these options, so both stay in scope until readForm has returned.
        const DecoderOptions options {DateCodingStrategy::iso8601};
        return EventCacheForm::readForm(Decoder(&document, &document.object(), nullptr, &options));
    } catch (const Error &) {
        return std::nullopt;
    }
}

bool operator==(const EventData &a, const EventData &b)
{
    // The name is compared besides the type because rate and rated have the same type. The payload
    // texts are built only when both match.
    return a.type() == b.type() && a.typeName() == b.typeName()
        && payloadText(a.payload()) == payloadText(b.payload());
}

size_t qHash(const EventData &event, size_t seed)
{
    // Uses two of the three things equality compares, so equal events hash alike. Leaving type()
    // out also avoids its warning for unknown events.
    return Hasher(seed).combine(event.typeName()).combine(payloadText(event.payload())).finalize();
}

} // namespace mivora
