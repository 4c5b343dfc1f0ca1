/*
 * Builds chat messages from user input, socket items, events and cached JSON, merges later news
 * into them, and writes them for the server and the cache. Received JSON enters through
 * fromReceivedItem, which tells an envelope from a bare body; both forms end in the Parameters
 * constructor, where a missing date or direction is filled in. The two update methods change the
 * content but keep the identifier, direction and date, on which equality and order rest. The user
 * hash in the keychain is used for event receivers, for guessing directions and for outgoing
 * payloads. encode and decode must agree on the cache keys.
 */
#include "model/ChatMessage.h"

#include "core/Console.h"
#include "core/DateFormatter.h"
#include "core/Dates.h"
#include "core/Iso8601.h"
#include "core/Strings.h"
#include "core/Uuid.h"
#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "json/CodingErrorText.h"
#include "json/EncodableConveniences.h"
#include "json/LenientCoding.h"
#include "json/ValueDescription.h"

#include <QVariant>

#include <algorithm>

namespace mivora {

namespace {

// The server's identifier of a received item ("_id", text or number).
struct ServerIdentifier
{
    // Stays empty when the item has no usable "_id"; fromReceivedItem then leaves the body without
    // a mid.
    std::optional<QString> id;
    static ServerIdentifier decode(const Decoder &decoder)
    {
        return {decodeField<LenientId>(decoder.container(), "_id")};
    }
};

// Decides the direction from the originator's service alone. The Parameters constructor calls it
// only when no type was given, since a missing service is logged as a fatal entry. directionOf is
// the variant that looks at more fields and logs nothing.
MsgBound directionFromOriginator(const std::optional<Originator> &originator)
{
    if (!originator || !originator->service) {
        sharedLoggerService().global->fatal(
            QString::fromUcs4(U"\U0010032C", 1) + QStringLiteral(" Either TYPE or ORIGINATOR must be set"));
        // After the log entry the message still gets a direction, so the caller can go on with it.
        return MsgBound::inbound;
    }
    return isChatParty(*originator->service) ? MsgBound::outbound : MsgBound::inbound;
}

std::optional<QString> storedUserHash()
{
    return Keychain::key(Keychain::Keys::Case::userHash);
}

// A dictionary's debug text as the debug description shows it.
QString dictionaryText(const boost::json::object &dictionary)
{
    return strings::trimmed(valueDebugDescription(boost::json::value(dictionary)));
}

// Turns a lenient reading into a plain optional: what could not be read counts as absent.
template<class T> std::optional<T> present(const Lenient<T> &value)
{
    return value ? std::optional<T>(*value) : std::nullopt;
}

} // namespace

// The date falls back to the time of the last status change and then to the current time in UTC. A
// message given only changedStatusAt is thus ordered by that moment.
ChatMessage::ChatMessage(const Parameters &parameters)
    : mid(parameters.mid)
    , text(parameters.text)
    , originator(parameters.originator)
    , postback(parameters.postback)
    , receiverId(parameters.receiverId)
    , type(parameters.type ? *parameters.type : directionFromOriginator(parameters.originator))
    , buttons(parameters.buttons)
    , attachments(parameters.attachments.value_or(QList<AttachData>()))
    , status(parameters.status)
    , event(parameters.event)
    , date(parameters.date ? *parameters.date
                           : parameters.changedStatusAt.value_or(QDateTime::currentDateTimeUtc()))
    , changedStatusAt(parameters.changedStatusAt)
{ }

// Unlike the Parameters constructor, this takes the date as it is and guesses a missing direction
// from the receiver, buttons and event as well as the originator.
ChatMessage::ChatMessage(const ReceivedParameters &parameters)
    : mid(parameters.mid)
    , text(parameters.text)
    , originator(parameters.originator)
    , postback(parameters.postback)
    , receiverId(parameters.receiverId)
    , type(parameters.type ? *parameters.type
                           : directionOf(parameters.receiverId, parameters.originator, parameters.buttons,
                               parameters.event))
    , buttons(parameters.buttons)
    , attachments(parameters.attachments.value_or(QList<AttachData>()))
    , status(parameters.status)
    , event(parameters.event)
    , date(parameters.date)
    , changedStatusAt(parameters.changedStatusAt)
{ }

// The originator is fixed to the user and is no bot. The status change is stamped with the current
// time, and the one optional attachment becomes a list of one or none.
ChatMessage::ChatMessage(const UserMessage &parameters)
    : ChatMessage(Parameters {.mid = parameters.mid,
        .text = parameters.text,
        .originator
        = Originator {OriginatorServiceType::user, false, std::nullopt, std::nullopt, std::nullopt},
        .status = parameters.status,
        .type = parameters.type,
        .date = parameters.date,
        .changedStatusAt = QDateTime::currentDateTimeUtc(),
        .attachments
        = parameters.attachment ? QList<AttachData> {*parameters.attachment} : QList<AttachData>()})
{ }

// Where envelope and body overlap, the mid comes from the body first, then from the server's
// "_id", then from the envelope's own identifier. Originator and status come from the envelope
// first. With no status in either place the text "error" is used. A changedStatusAt text that does
// not parse counts as absent.
ChatMessage::ChatMessage(const MessageData &envelope)
    : ChatMessage(Parameters {
        .mid = envelope.msg.mid ? *envelope.msg.mid : envelope._id.value_or(envelope.id()),
        .text = envelope.msg.text,
        .originator = envelope.originator ? envelope.originator : envelope.msg.originator,
        .postback = envelope.msg.postback,
        .buttons = envelope.msg.buttons,
        .receiverId = envelope.msg.receiver,
        .status = MessageStatus::fromRawValue(envelope.status.value_or(
            envelope.msg.status ? envelope.msg.status->rawValue() : QStringLiteral("error"))),
        .type = envelope.bound(),
        .date = envelope.time,
        .changedStatusAt = envelope.changedStatusAt ? strings::date(*envelope.changedStatusAt) : std::nullopt,
        .attachments = envelope.msg.attachment,
    })
{ }

// Takes status, date, event and direction as texts. An unreadable date falls back to
// changedStatusAt and then to now. The event and the direction are set in the body because they
// are built from other fields.
ChatMessage::ChatMessage(const RawTextParameters &parameters)
    : mid(parameters.mid)
    , text(parameters.text)
    , originator(parameters.originator)
    , postback(parameters.postback)
    , receiverId(parameters.receiverId)
    , buttons(parameters.buttons)
    , attachments(parameters.attachments.value_or(QList<AttachData>()))
    , status(MessageStatus::fromRawValue(parameters.statusText.value_or(QString())))
    , date(strings::date(parameters.dateText)
               .value_or(parameters.changedStatusAt.value_or(QDateTime::currentDateTimeUtc())))
    , changedStatusAt(parameters.changedStatusAt)
{
    // Uses mid, date, text and originator as already initialised above, so the event carries the
    // same identifier and time as its message.
    if (parameters.eventText) {
        const std::optional<OriginatorServiceType> service = originator ? originator->service : std::nullopt;
        event = EventData::fromEvent(
            std::make_shared<SocketChatEvent>(SEvent::fromRawValue(*parameters.eventText).rawValue(),
                SocketChatEvent::Parameters {
                    .mid = mid,
                    .time = date,
                    .name = originator ? originator->name : std::nullopt,
                    .title = text,
                    .agentId = originator ? originator->id : std::nullopt,
                    .originator = service ? std::optional(toString(*service)) : std::nullopt,
                }));
    }
    // A type text that names a direction wins; any other text is passed over and the direction is
    // guessed as for a received message.
    if (const std::optional<MsgBound> bound = msgBoundFromRawValue(parameters.typeText))
        type = *bound;
    else
        type = directionOf(parameters.receiverId, parameters.originator, parameters.buttons,
            EventData::fromEventName(parameters.eventText.value_or(QString())));
}

namespace {

// The parts every event message shares: sent, receiver the stored user hash, no text,
// postback, buttons or attachments.
ChatMessage::Parameters eventMessage(QString mid, Originator originator, MsgBound type, QDateTime date)
{
    // The receiver is read from the keychain on each call and stays empty while no user hash is
    // stored.
    return ChatMessage::Parameters {
        .mid = std::move(mid),
        .originator = std::move(originator),
        .receiverId = Keychain::key(Keychain::Keys::Case::userHash),
        .status = MessageStatus(MessageStatus::Case::sent),
        .type = type,
        .date = std::move(date),
    };
}

// These events are shown as coming from the bot; the two factories below use mivora for the
// others.
bool isGtmEvent(const SEvent &kind)
{
    return kind.rawValue() == QLatin1String("gtm-event");
}

} // namespace

ChatMessage ChatMessage::fromRateEvent(const std::shared_ptr<RateEventData> &event)
{
    // The event's time is ISO 8601 text; if it is absent or does not parse, the message is dated
    // now.
    const std::optional<QDateTime> dt = event->dt ? Iso8601::fromString(*event->dt) : std::nullopt;
    ChatMessage message(eventMessage(event->id, Originator::withServiceText(event->originator),
        MsgBound::outbound, dt.value_or(QDateTime::currentDateTimeUtc())));
    message.event = *EventData::make(EventData::Case::rate, event);
    return message;
}

// The message takes over the event's identifier, so the same event converted twice gives equal
// messages. The direction is general, belonging to neither side.
ChatMessage ChatMessage::fromSocketEvent(const std::shared_ptr<SocketChatEvent> &event)
{
    const QString service = isGtmEvent(event->type) ? QStringLiteral("bot") : QStringLiteral("mivora");
    ChatMessage message(eventMessage(event->id, Originator::withServiceText(service), MsgBound::general,
        event->time.value_or(QDateTime::currentDateTimeUtc())));
    message.event = EventData::fromEvent(event);
    return message;
}

ChatMessage ChatMessage::fromEventData(const EventData &event)
{
    const OriginatorServiceType service
        = isGtmEvent(event.type()) ? OriginatorServiceType::bot : OriginatorServiceType::mivora;
    // A form or a debug trace is one message per event, not one per name.
    std::shared_ptr<ChatEvent> object = event.event<FormEventData>();
    if (!object)
        object = event.event<DebugSocketEvent>();
    // Other events use the type name as mid. As equality compares mid and direction, two such
    // events of one name count as the same message, while two forms with different identifiers
    // stay apart.
    ChatMessage message(eventMessage(object ? object->id : event.typeName(),
        Originator::withIsBotText(service), MsgBound::general, QDateTime::currentDateTimeUtc()));
    message.event = event;
    return message;
}

ChatMessage ChatMessage::fromDebugEvent(const std::shared_ptr<DebugSocketEvent> &event)
{
    return fromEventData(*EventData::make(EventData::Case::debug, event));
}

ChatMessage ChatMessage::fromFormEvent(const std::shared_ptr<FormEventData> &event)
{
    return fromEventData(*EventData::make(EventData::Case::form, event));
}

// Weighs the clues from strongest to weakest: the originator's service, its bot flag, a missing
// receiver, and last the receiver against the stored user hash. The first clue that applies
// decides, so a known service overrides even a receiver that matches.
MsgBound ChatMessage::directionOf(const std::optional<QString> &receiverId,
    const std::optional<Originator> &originator, const std::optional<QList<ButtonInfo>> &buttons,
    const std::optional<EventData> &event)
{
    if (originator && originator->service)
        return isChatParty(*originator->service) ? MsgBound::outbound : MsgBound::inbound;
    if (originator && originator->isBot == true)
        return MsgBound::outbound;
    if (!receiverId) {
        // Without a receiver an event is general. Otherwise buttons decide: a message with one
        // button is outbound, one with an empty list or none is inbound.
        if (event)
            return MsgBound::general;
        return buttons && !buttons->isEmpty() ? MsgBound::outbound : MsgBound::inbound;
    }
    // The keychain is read only when no earlier clue has decided. With no hash stored the message
    // is inbound.
    const std::optional<QString> userHash = storedUserHash();
    return userHash && *userHash == *receiverId ? MsgBound::outbound : MsgBound::inbound;
}

// Reads one socket item as an envelope or as a bare body, and either returns a message or throws a
// DecodingError; it never returns null. An object with neither form is refused at once. An item
// that is no object passes that test and is tried as an envelope first and then as a body.
std::shared_ptr<ChatMessage> ChatMessage::fromReceivedItem(const JSON &item)
{
    const JSONDecoder decoder;
    // Neither a body nor an envelope with one: nothing of a message is there.
    if (item.object().is_object() && !item.object().as_object().contains("msg") && !isBareBody(item)) {
        // Built once, so that the log and the caller get the same error.
        const DecodingError notAMessage = DecodingError::dataCorrupted(
            {{}, QStringLiteral("An item with neither \"msg\" nor a body member is no message"), {}});
        sharedLoggerService().global->error(
            QStringLiteral("Message dropped, it has no body: ") + debugText(notAMessage),
            std::make_exception_ptr(notAMessage));
        throw notAMessage;
    }
    std::exception_ptr envelopeFailure;
    try {
        // The envelope requires no key, so a bare body would read as an envelope with
        // the default body, its own text, postback and buttons lost.
        if (isBareBody(item)) {
            Msg body = decoder.decode<Msg>(item);
            // A body without a mid is known by the server's identifier.
            if (!body.mid)
                body.mid = decoder.decode<ServerIdentifier>(item).id;
            return fromBody(body);
        }
        return std::make_shared<ChatMessage>(decoder.decode<MessageData>(item));
    } catch (const DecodingError &error) {
        // Keeps the exception alive after the handler ends, for the second attempt below.
        envelopeFailure = std::current_exception();
        // An item with "msg" is meant as an envelope, so its failure is final; reading it as a
        // body would hide the real error.
        if (item.object().is_object() && item.object().as_object().contains("msg")) {
            sharedLoggerService().global->error(
                QStringLiteral("Message dropped, its envelope does not read: ") + debugText(error),
                envelopeFailure);
            throw;
        }
    }
    // Reached only after a failure above, because the first attempt otherwise returns or throws.
    Msg body;
    try {
        body = decoder.decode<Msg>(item);
    } catch (const DecodingError &) {
        // When both readings fail, the caller gets the first error and not that of the fallback.
        std::rethrow_exception(envelopeFailure);
    }
    return fromBody(body);
}

// Looks only at which keys are there, not at their values: {"text": null} is a bare body. An item
// with "msg" never is, even with body keys beside it.
bool ChatMessage::isBareBody(const JSON &item)
{
    if (!item.object().is_object())
        return false;
    const boost::json::object &members = item.object().as_object();
    if (members.contains("msg"))
        return false;
    for (const char *key : {"mid", "text", "postback", "buttons", "attachment"}) {
        if (members.contains(key))
            return true;
    }
    return false;
}

// A body without a status gets an error status saying so, and since no date is taken from the
// body, the message is dated with the moment of reading.
std::shared_ptr<ChatMessage> ChatMessage::fromBody(const Msg &body)
{
    const MessageStatus status = body.status
        ? *body.status
        : MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("No status"), {}, {}));
    return std::make_shared<ChatMessage>(Parameters {
        .mid = body.id(),
        .text = body.text,
        .originator = body.originator,
        .postback = body.postback,
        .buttons = body.buttons,
        .receiverId = body.receiver,
        .status = status,
        .type = body.bound(),
        .date = QDateTime::currentDateTimeUtc(),
        .attachments = body.attachment,
    });
}

size_t ChatMessage::hashValue() const
{
    return qHash(*this);
}

qint64 ChatMessage::timestamp() const
{
    // Follows the last status change, while time() and the comparison operators use date. A status
    // update therefore moves the timestamp but neither the shown time nor the message's place in
    // the order.
    return dates::timestamp(changedStatusAt.value_or(date));
}

QString ChatMessage::time() const
{
    return DateFormatter::time(date);
}

// Builds a debug text in two blocks, with "nil" for absent values.
QString ChatMessage::description() const
{
    const QString nil = QStringLiteral("nil");
    // Puts the key in quotes and pads with the given number of spaces: key mid, 2 spaces and value
    // 7 give "mid":  7.
    const auto line = [](const char *key, int spaces, const QString &value) {
        return u'"' + QString::fromLatin1(key) + QStringLiteral("\":") + QString(spaces, u' ') + value;
    };
    QStringList attachmentTexts;
    // Each attachment is shown as its kind with the identifier in brackets. The attachment object
    // is dereferenced, so it must be there.
    for (const AttachData &attachment : attachments)
        attachmentTexts.append(toString(attachment.type()) + u'(' + attachment.attachment()->id + u')');

    QString text;
    text.reserve(215);
    // The 5 is the number of code points in the literal and has to change with it.
    text += QString::fromUcs4(U"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F", 5) + u'\n';
    text += QStringList {
        line("mid", 2, mid),
        line("type", 5, toString(type)),
        line("date", 5, valueDescription(QVariant(date))),
        line("changedStatusAt", 2, changedStatusAt ? valueDescription(QVariant(*changedStatusAt)) : nil),
        line("status", 3, status ? status->rawValue() : nil),
        line("originator", 3, originator ? dictionaryText(dictionary(*originator)) : nil),
    }.join(QStringLiteral(",\n"));
    text += QStringLiteral(",\n\n");
    text += QStringList {
        line("text", 5, this->text.value_or(nil)),
        line("postback", 5, dictionaryText(postback ? dictionary(postback) : boost::json::object())),
        line("receiverId", 3, receiverId.value_or(nil)),
        line("event", 4, event ? dictionaryText(dictionary(*event)) : nil),
        line("attachments", 2, u'[' + attachmentTexts.join(QStringLiteral(", ")) + u']'),
    }.join(QStringLiteral(",\n"));
    text += QStringLiteral("\n\n");
    return text;
}

// The event, the date and the time of the status change are not copied; outgoingPayload puts the
// two times into the envelope itself.
Msg ChatMessage::toMsg() const
{
    Msg body;
    body.mid = mid;
    body.text = text;
    body.receiver = receiverId;
    body.postback = postback;
    body.type = type;
    body.status = status;
    body.buttons = buttons;
    body.originator = originator;
    body.attachment = attachments;
    return body;
}

// Merges a newer version of the message into this one. Absent fields keep their present value, so
// an update can replace content but not clear it. The mid, type and date are left alone, so the
// message stays equal to its former self and keeps its place in the order.
ChatMessage &ChatMessage::update(const ChatMessage &newer)
{
    if (newer.text)
        text = newer.text;
    // An inbound message keeps the originator it was created with; the body overload below has no
    // such exception.
    if (type != MsgBound::inbound && newer.originator)
        originator = newer.originator;
    if (newer.postback)
        postback = newer.postback;
    if (newer.buttons)
        buttons = newer.buttons;
    if (newer.receiverId)
        receiverId = newer.receiverId;
    if (newer.status)
        status = newer.status;
    if (newer.event)
        event = newer.event;
    // The newer message's own date counts as the moment of the change, not its changedStatusAt.
    changedStatusAt = newer.date;
    // The list has no absent state, so an empty one is taken as no news about attachments.
    if (!newer.attachments.isEmpty())
        attachments = newer.attachments;
    triggerRedraw = true;
    return *this;
}

// Merges a bare body in the same way, but leaves receiver and attachments as they are and, lacking
// a date to take, stamps the change with the current time.
ChatMessage &ChatMessage::update(const Msg &body)
{
    if (body.text)
        text = body.text;
    if (body.originator)
        originator = body.originator;
    if (body.postback)
        postback = body.postback;
    if (body.buttons)
        buttons = body.buttons;
    if (body.status)
        status = body.status;
    changedStatusAt = QDateTime::currentDateTimeUtc();
    triggerRedraw = true;
    return *this;
}

// Wraps the message in an envelope for the server. The changes are made on the copy from toMsg, so
// the message itself is not altered. The body says "sending" and names no receiver, while the
// envelope carries the message's actual status.
boost::json::object ChatMessage::outgoingPayload() const
{
    Msg body = toMsg();
    body.receiver = std::nullopt;
    body.status = MessageStatus(MessageStatus::Case::sending);

    // Read once for two uses: the envelope always carries the hash if there is one, but names it
    // as owner only for an inbound message.
    const std::optional<QString> userHash = storedUserHash();
    const MessageData envelope(MessageData::Parameters {
        .id = mid,
        .originator = originator,
        .msg = body,
        .type = type,
        .status = status ? std::optional(status->rawValue()) : std::nullopt,
        .userHash = userHash,
        .ownerId = type == MsgBound::inbound ? userHash : std::nullopt,
        .sessionId = Keychain::key(Keychain::Keys::Case::sessionId),
        .messengerId = QStringLiteral("mobile"),
        .time = dates::string(date),
        .history = std::nullopt,
        .changedStatusAt = changedStatusAt ? std::optional(dates::string(*changedStatusAt)) : std::nullopt,
        .system = std::nullopt,
    });
    return checkedDictionary(envelope);
}

// Reads the form encode writes to the cache. Only the mid, the type and some usable date text are
// required; the lenient fields become absent when they cannot be read, so one bad field does not
// lose the whole message. A failure is logged and passed on to the caller.
ChatMessage ChatMessage::decode(const Decoder &decoder)
{
    try {
        const KeyedDecodingContainer container = decoder.container();
        ChatMessage message;
        message.mid = container.decode<QString>("mid");
        message.text = present(decodeField<Lenient<QString>>(container, "text"));
        message.receiverId = present(decodeField<Lenient<QString>>(container, "receiver"));
        message.postback
            = decodeField<Lenient<std::shared_ptr<Postback>>>(container, "postback").value_or(nullptr);
        message.originator = present(decodeField<Lenient<Originator>>(container, "originator"));
        if (const Lenient<QString> status = decodeField<Lenient<QString>>(container, "status")) {
            // The cache keeps an error status as "error"; it comes back as one.
            message.status = *status == QLatin1String("error")
                ? MessageStatus::error(LogEvent(
                    LogLevel::error, QStringLiteral("Error status read from the message cache"), {}, {}))
                : MessageStatus::fromRawValue(*status);
        }
        // The event is cached as a text of its own; cacheText in encode is the writing side.
        if (const Lenient<QString> eventText = decodeField<Lenient<QString>>(container, "event"))
            message.event = EventData::fromCacheText(*eventText);
        const Lenient<QString> changedText = decodeField<Lenient<QString>>(container, "changedStatusAt");
        message.changedStatusAt = changedText ? strings::date(*changedText) : std::nullopt;
        // Buttons and attachments are read without the lenient wrapper. Each button goes through
        // ButtonInfo::decode, so loading the cache can also store captions in the keychain.
        message.buttons = container.decodeIfPresent<QList<ButtonInfo>>("buttons");
        message.attachments
            = container.decodeIfPresent<QList<AttachData>>("attachment").value_or(QList<AttachData>());
        // If "date" is missing or does not parse, "changedStatusAt" becomes required and its
        // absence fails the message. If it is there but does not parse either, the message is
        // dated now.
        const Lenient<QString> dateText = decodeField<Lenient<QString>>(container, "date");
        if (const std::optional<QDateTime> date = dateText ? strings::date(*dateText) : std::nullopt)
            message.date = *date;
        else
            message.date = strings::date(container.decode<QString>("changedStatusAt"))
                               .value_or(QDateTime::currentDateTimeUtc());
        message.type = container.decode<MsgBound>("type");
        // The test comes first so that the text is not built for a console that is off.
        if (console::isEnabled())
            console::print(QStringLiteral("MsgBound.") + toString(message.type));
        return message;
    } catch (const DecodingError &error) {
        sharedLoggerService().global->fatal(
            QStringLiteral("Failed to decode Message ") + debugText(error), std::current_exception());
        throw;
    }
}

void ChatMessage::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    // Written directly, so a failure here reaches the caller: decode could not read a message
    // without its mid.
    container.encode("mid", mid);
    // Any other key that cannot be written is left out.
    const auto write = [&container](std::string_view key, const auto &value) {
        try {
            // Only EncodingError is swallowed; any other exception still ends the encoding.
            encodeField(container, key, value);
        } catch (const EncodingError &) { }
    };
    write("receiver", receiverId.optional());
    write("originator", originator.optional());
    write("postback", postback);
    write("type", type);
    write("status", status);
    // An absent event is passed as an empty optional, like the other absent fields.
    write("event", event ? std::optional(event->cacheText()) : std::nullopt);
    // The cache writes its dates without printing them (dates::string prints each).
    write("date", Iso8601::toString(date));
    write("changedStatusAt",
        changedStatusAt ? std::optional(Iso8601::toString(*changedStatusAt)) : std::nullopt);
    write("text", text);
    write("buttons", buttons.optional());
    write("attachment", attachments);
}

// Compares identity and not content: a message whose text or status has changed is still equal to
// its earlier copy. Code that looks for changes cannot use this operator; the update methods set
// triggerRedraw instead.
bool operator==(const ChatMessage &a, const ChatMessage &b)
{
    return a.mid == b.mid && a.type == b.type;
}

// Leaves the type out, which is allowed: equal messages have equal mids and so equal hashes, and
// two that differ only in type merely collide.
size_t qHash(const ChatMessage &message, size_t seed)
{
    return qHash(message.mid, seed);
}

// Order looks at the date alone and equality does not look at it at all. Two messages of the same
// date with mids "a" and "b" are neither less nor greater than each other, yet not equal.
bool operator<(const ChatMessage &a, const ChatMessage &b)
{
    return a.date < b.date;
}

bool operator<=(const ChatMessage &a, const ChatMessage &b)
{
    // Written through the date's less-than, so messages of the same date satisfy both <= and >=.
    return !(b.date < a.date);
}

bool operator>(const ChatMessage &a, const ChatMessage &b)
{
    return b.date < a.date;
}

bool operator>=(const ChatMessage &a, const ChatMessage &b)
{
    return !(a.date < b.date);
}

namespace {

// True as soon as one attachment has the kind, false for an empty list. A message with an image
// and a file therefore answers yes to both questions below.
bool hasKind(const ChatMessage &message, AttachType kind)
{
    return std::any_of(message.attachments.cbegin(), message.attachments.cend(),
        [kind](const AttachData &attachment) { return attachment.type() == kind; });
}

} // namespace

MessageTypeResolver::~MessageTypeResolver() = default;

bool MessageTypeResolver::hasImage(const ChatMessage &message) const
{
    return hasKind(message, AttachType::image);
}

bool MessageTypeResolver::hasFile(const ChatMessage &message) const
{
    return hasKind(message, AttachType::file);
}

bool MessageTypeResolver::hasVideo(const ChatMessage &message) const
{
    return hasKind(message, AttachType::video);
}

bool MessageTypeResolver::hasContact(const ChatMessage &message) const
{
    return hasKind(message, AttachType::contact);
}

bool MessageTypeResolver::hasLocation(const ChatMessage &message) const
{
    return hasKind(message, AttachType::location);
}

bool MessageTypeResolver::hasProduct(const ChatMessage &message) const
{
    return hasKind(message, AttachType::product);
}

bool MessageTypeResolver::isUnsupported() const
{
    return false;
}

// Converts a body received at a known time. No date is given, only changedStatusAt, so the
// Parameters constructor uses that moment for both. The direction comes from the originator;
// without a service this writes a log entry and gives an inbound message. A body without a mid
// gets a new UUID on each call, so converting it twice gives two unequal messages.
std::shared_ptr<ChatMessage> Msg::toChatMessage(const QDateTime &date) const
{
    auto message = std::make_shared<ChatMessage>(ChatMessage::Parameters {
        .mid = mid ? *mid : uuidString(),
        .text = text,
        .originator = originator,
        .postback = postback,
        .buttons = buttons,
        .status = status,
        .changedStatusAt = date,
    });
    message->triggerRedraw = true;
    return message;
}

} // namespace mivora
