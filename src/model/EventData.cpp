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

using Case = EventData::Case;
using Kind = SEvent::Case;

// Which payload a case carries (an index of EventData::Payload).
enum class Slot {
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

struct CaseInfo
{
    Case kind;
    const char *name;
    Kind eventKind;
    Slot slot;
    const char *writtenKey;
};

// In Case order.
constexpr std::array<CaseInfo, 22> cases {{
    {Case::agentConnected, "agent-joined", Kind::agentConnected, Slot::system, "event"},
    {Case::agentDisconnected, "agent-disconnected", Kind::agentDisconnected, Slot::system, "event"},
    {Case::block, "block-user", Kind::block, Slot::system, "event"},
    {Case::debug, "debugMessage", Kind::debug, Slot::debug, "event"},
    {Case::conversationEnded, "conversation-ended", Kind::conversationEnded, Slot::system, "event"},
    {Case::conversationProceeding, "conversation-proceeding", Kind::conversationProceeding, Slot::system,
        "event"},
    {Case::conversationStarted, "conversation-started", Kind::conversationStarted, Slot::system, "event"},
    {Case::form, "form", Kind::form, Slot::form, "action"},
    {Case::gaEvent, "ga-event", Kind::gaEvent, Slot::system, "event"},
    {Case::gtmEvent, "gtm-event", Kind::gtmEvent, Slot::system, "event"},
    {Case::messageAccepted, "message-accepted", Kind::messageAccepted, Slot::messageAccepted, "event"},
    {Case::openLinker, "open-linker", Kind::openLinker, Slot::system, "event"},
    {Case::postback, "postback", Kind::postback, Slot::postback, "event"},
    {Case::rate, "rate", Kind::rate, Slot::rate, "event"},
    {Case::rated, "rate", Kind::rate, Slot::rated, "action"},
    {Case::read, "read", Kind::read, Slot::system, "event"},
    {Case::typing, "typing", Kind::typing, Slot::typing, "action"},
    {Case::typedContent, "typed-content", Kind::typedContent, Slot::typedContent, "event"},
    {Case::typingFinished, "typing-finished", Kind::typingFinished, Slot::text, "event"},
    {Case::modifyOrDelete, "modifyOrDelete", Kind::modifyOrDelete, Slot::modifyOrDelete, "modifyOrDelete"},
    {Case::loadHistory, "loadHistory", Kind::loadHistory, Slot::loadHistory, "loadHistory"},
    {Case::some, "UNKNOWN", Kind::some, Slot::json, "event"},
}};

const CaseInfo &info(Case kind)
{
    return cases[size_t(kind)];
}

// The case a received payload's kind names (never rated).
Case caseOfKind(Kind kind)
{
    for (const CaseInfo &c : cases) {
        if (c.eventKind == kind && c.kind != Case::rated)
            return c.kind;
    }
    return Case::some;
}

bool fits(Slot slot, const EventData::Payload &payload)
{
    if (size_t(slot) != payload.index())
        return false;
    // Event objects must be there.
    return std::visit(
        [](const auto &value) {
            if constexpr (requires { value.get(); })
                return value != nullptr;
            else
                return true;
        },
        payload);
}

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
EventData::Payload decodePayload(Slot slot, const Decoder &decoder)
{
    switch (slot) {
    case Slot::system:
        return decodeShared<SocketChatEvent>(decoder);
    case Slot::debug:
        return decodeShared<DebugSocketEvent>(decoder);
    case Slot::form:
        return decodeShared<FormEventData>(decoder);
    case Slot::messageAccepted:
        return decodeShared<MessageAccepted>(decoder);
    case Slot::postback:
        return decodeShared<Postback>(decoder);
    case Slot::rate:
        return decodeShared<RateEventData>(decoder);
    case Slot::rated:
        return RateAction::decode(decoder);
    case Slot::typing:
        return decodeShared<TypingEvent>(decoder);
    case Slot::typedContent:
        return TypedContent::decode(decoder);
    case Slot::text:
        return decoder.decode<QString>();
    case Slot::modifyOrDelete:
        return decodeShared<ModifyOrDeleteEvent>(decoder);
    case Slot::loadHistory:
        return LoadHistory::decode(decoder);
    case Slot::json:
        break;
    }
    return decoder.json();
}

// The JSON text a value gives as a payload of typingFinished: its JSON form, compact.
template<class T> QString jsonString(const T &value)
{
    try {
        return QString::fromUtf8(JSONEncoder().encode(value));
    } catch (const Error &) {
        return QString();
    }
}

} // namespace

EventData::EventData(Case kind, Payload payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{ }

std::optional<EventData> EventData::make(Case kind, Payload payload)
{
    if (!fits(info(kind).slot, payload))
        return std::nullopt;
    return EventData(kind, std::move(payload));
}

EventData EventData::fromEvent(const std::shared_ptr<ChatEvent> &event)
{
    const Kind kind = event->type.kind();
    if (kind == Kind::typingFinished)
        return EventData(Case::typingFinished, jsonString(event));
    if (kind != Kind::some) {
        const Case c = caseOfKind(kind);
        const Payload payload = [&]() -> Payload {
            switch (info(c).slot) {
            case Slot::system:
                return std::dynamic_pointer_cast<SocketChatEvent>(event);
            case Slot::debug:
                return std::dynamic_pointer_cast<DebugSocketEvent>(event);
            case Slot::form:
                return std::dynamic_pointer_cast<FormEventData>(event);
            case Slot::messageAccepted:
                return std::dynamic_pointer_cast<MessageAccepted>(event);
            case Slot::postback:
                return std::dynamic_pointer_cast<Postback>(event);
            case Slot::rate:
                return std::dynamic_pointer_cast<RateEventData>(event);
            case Slot::typing:
                return std::dynamic_pointer_cast<TypingEvent>(event);
            case Slot::modifyOrDelete:
                return std::dynamic_pointer_cast<ModifyOrDeleteEvent>(event);
            default:
                return JSON();
            }
        }();
        if (fits(info(c).slot, payload))
            return EventData(c, payload);
    }
    try {
        return EventData(Case::some, JSONEncoder().encodeToValue(event));
    } catch (const Error &) {
        return EventData(Case::some, JSON());
    }
}

EventData EventData::fromEvent(const TypedContent &content)
{
    return EventData(Case::typedContent, content);
}

EventData EventData::fromEvent(const LoadHistory &request)
{
    return EventData(Case::loadHistory, request);
}

EventData EventData::fromEvent(const RateAction &rating)
{
    return EventData(Case::rated, rating);
}

EventData EventData::fromEvent(const JSON &value)
{
    return EventData(Case::some, value);
}

EventData EventData::fromEventName(const QString &name)
{
    const auto system = [](Case c) {
        return EventData(
            c, std::make_shared<SocketChatEvent>(info(c).eventKind, SocketChatEvent::Parameters {}));
    };
    for (Case c :
        {Case::agentDisconnected, Case::agentConnected, Case::conversationEnded, Case::conversationProceeding,
            Case::conversationStarted, Case::gaEvent, Case::gtmEvent, Case::openLinker}) {
        if (name == QLatin1String(info(c).name))
            return system(c);
    }
    if (name == QLatin1String("form"))
        return EventData(Case::form, std::make_shared<FormEventData>());
    if (name == QLatin1String("modifyOrDelete"))
        return EventData(Case::modifyOrDelete,
            std::make_shared<ModifyOrDeleteEvent>(
                ModifyOrDeleteEvent::Parameters {.mId = QStringLiteral("0")}));
    if (name == QLatin1String("message-accepted"))
        return EventData(Case::messageAccepted, std::make_shared<MessageAccepted>());
    if (name == QLatin1String("rate"))
        return EventData(
            Case::rate, std::make_shared<RateEventData>(RateEventData::Parameters {.eventId = name}));
    if (name == QLatin1String("typed-content"))
        return EventData(Case::typedContent, TypedContent {.mid = uuidString()});
    if (name == QLatin1String("typing"))
        return EventData(
            Case::typing, std::make_shared<TypingEvent>(TypingEvent::withUuid(QUuid::createUuid())));
    if (name == QLatin1String("typing-finished"))
        return EventData(Case::typingFinished, name);
    if (name == QLatin1String("loadHistory"))
        return EventData(Case::loadHistory,
            LoadHistory {
                Keychain::key(Keychain::Keys(KeychainKeys::Case::sessionId)).value_or(QString()), -1});
    return EventData(Case::some, JSON(name));
}

std::optional<EventData> EventData::fromRawValue(const QString &name, const Payload &payload)
{
    const Case c = fromEventName(name).kind();
    if (c == Case::some) {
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
        return EventData(Case::some, value);
    }
    if (c == Case::typingFinished) {
        const QString text = std::visit([](const auto &held) { return jsonString(held); }, payload);
        return EventData(Case::typingFinished, text);
    }
    return make(c, payload);
}

SEvent EventData::type() const
{
    if (m_kind != Case::some)
        return info(m_kind).eventKind;
    const JSON &value = std::get<JSON>(m_payload);
    const QString text = value.rawString().value_or(prettyPrintedJSONString(value));
    sharedLoggerService().global->warning(QStringLiteral("Unknown event: ") + text);
    return SEvent::some(text);
}

QString EventData::typeName() const
{
    return QString::fromLatin1(info(m_kind).name);
}

QString EventData::localizedTitle() const
{
    if (m_kind == Case::some)
        return QStringLiteral("UNKNOWN");
    return SEvent(info(m_kind).eventKind).description();
}

EventData EventData::decode(const Decoder &decoder)
{
    const std::shared_ptr<ChatLogger> log = sharedLoggerService().global.wrappedValue();
    if (const std::optional<SEvent> kind = kindOf(decoder)) {
        log->debug(QStringLiteral("event: ") + kind->caseName());
        const EventData event = ofKind(*kind, decoder);
        log->trace(kind->caseName() + QStringLiteral(": ") + payloadText(event.m_payload));
        return event;
    }
    if (decoder.value().is_object()) {
        log->debug(QStringLiteral("ModifyOrDeleteEvent: ")
            + valueDebugDescription(SecretMask::maskJSON(decoder.value())));
        return EventData(Case::modifyOrDelete, decodeShared<ModifyOrDeleteEvent>(decoder));
    }
    try {
        decoder.container(); // fails: the value is no object
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log->error(QStringLiteral("Error decoding EventData: ") + describeError(error), error);
        throw;
    }
    Q_UNREACHABLE();
}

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
    const Case c = caseOfKind(kind.kind());
    try {
        return EventData(c, decodePayload(info(c).slot, decoder));
    } catch (const Error &) {
        return EventData(Case::some, decoder.json());
    }
}

void EventData::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    const std::string_view key = info(m_kind).writtenKey;
    std::visit([&](const auto &value) { container.encode(key, value); }, m_payload);
}

// ---- message cache form --------------------------------------------------------------

// An event object with every field and its identifier: its described fields.
template<class T> void writeWhole(Encoder &encoder, const T &event)
{
    encodeFields(encoder, event);
}

// Its fields are constant: written one by one.
void writeWhole(Encoder &encoder, const MessageAccepted &accepted)
{
    accepted.ChatEvent::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encode("mid", accepted.mid);
    container.encodeIfPresent("time", accepted.time);
}

// The one-member form with each event object written whole, dates as ISO 8601 text.
struct EventCacheForm
{
    const EventData &event;

    void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer container = encoder.container();
        const std::string_view key = info(event.m_kind).writtenKey;
        std::visit(
            [&](const auto &value) {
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
        if (keys.size() != 1)
            decoder.throwDataCorrupted(QStringLiteral("A cached event has one member."));
        const QByteArray key = keys.front().stringValue.toUtf8();
        const Decoder member = container.decoder(std::string_view(key.constData(), size_t(key.size())));
        EventData event = read(key, member);
        restoreIdentifier(event, member);
        return event;
    }

private:
    static EventData read(const QByteArray &key, const Decoder &member)
    {
        if (key == "modifyOrDelete")
            return EventData(Case::modifyOrDelete, decodeShared<ModifyOrDeleteEvent>(member));
        if (key == "loadHistory")
            return EventData(Case::loadHistory, LoadHistory::decode(member));
        const std::optional<SEvent> kind = EventData::kindOf(member);
        if (key == "action") {
            const Kind k = kind ? kind->kind() : Kind::some;
            if (k == Kind::form)
                return EventData(Case::form, decodeShared<FormEventData>(member));
            if (k == Kind::typing)
                return EventData(Case::typing, decodeShared<TypingEvent>(member));
            if (k == Kind::rate)
                return EventData(Case::rated, RateAction::decode(member));
            member.throwDataCorrupted(QStringLiteral("No action of this kind is cached."));
        }
        if (key != "event")
            member.throwDataCorrupted(QStringLiteral("No cached event has this key."));
        if (kind)
            return EventData::ofKind(*kind, member);
        if (member.value().is_string()) {
            const QString text = member.decode<QString>();
            if (SEvent::fromRawValue(text).kind() == Kind::typingFinished)
                return EventData(Case::typingFinished, text);
        }
        return EventData(Case::some, member.json());
    }

    // An event object takes back the identifier it was written with.
    static void restoreIdentifier(const EventData &event, const Decoder &member)
    {
        const std::shared_ptr<ChatEvent> object = eventObject(event.m_payload);
        if (!object || !member.value().is_object())
            return;
        const KeyedDecodingContainer container = member.container();
        const Lenient<QString> id = decodeField<Lenient<QString>>(container, "id");
        if (!id)
            return;
        object->id = *id;
        if (const auto debug = std::dynamic_pointer_cast<DebugSocketEvent>(object);
            debug && !container.contains("eventId"))
            debug->eventId = *id;
    }
};

QString EventData::cacheText() const
{
    return QString::fromLatin1(jsonData(EventCacheForm {*this}).toBase64());
}

std::optional<EventData> EventData::fromCacheText(const QString &text)
{
    const QByteArray data
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).decoded;
    if (data.isEmpty())
        return std::nullopt;
    try {
        const JSON document = JSONDecoder::parseDocument(data);
        const DecoderOptions options {DateCodingStrategy::iso8601};
        return EventCacheForm::readForm(Decoder(&document, &document.object(), nullptr, &options));
    } catch (const Error &) {
        return std::nullopt;
    }
}

bool operator==(const EventData &a, const EventData &b)
{
    return a.type() == b.type() && a.typeName() == b.typeName()
        && payloadText(a.payload()) == payloadText(b.payload());
}

size_t qHash(const EventData &event, size_t seed)
{
    return Hasher(seed).combine(event.typeName()).combine(payloadText(event.payload())).finalize();
}

} // namespace mivora
