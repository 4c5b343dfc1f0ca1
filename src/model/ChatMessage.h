#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "core/SharedOptional.h"
#include "model/ButtonInfo.h"
#include "model/EventData.h"
#include "model/MessageData.h"
#include "model/MessageStatus.h"
#include "model/Msg.h"
#include "model/MsgBound.h"
#include "model/Originator.h"
#include "model/Postback.h"
#include "json/Coding.h"
#include "json/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>

namespace mivora {

// One chat message as the client holds it: a received message, the user's own, or a row
// that shows an event. A shared object (std::shared_ptr): the chat state, the list and
// the views hold the same one, and a merge changes it in place for all. No lock: change
// it on the main thread only, where the views read it.
//
// Identity: `mid`. Equal when mids and directions are equal; hashed by `mid` alone.
// Ordered by `date` alone (equal dates are neither less nor greater).
class MIVORA_EXPORT ChatMessage
{
public:
    // The designated initialiser's fields.
    struct Parameters
    {
        QString mid;
        std::optional<QString> text = std::nullopt;
        std::optional<Originator> originator = std::nullopt;
        std::shared_ptr<Postback> postback = nullptr;
        std::optional<QList<ButtonInfo>> buttons = std::nullopt;
        std::optional<QString> receiverId = std::nullopt;
        std::optional<MessageStatus> status = std::nullopt;
        // Absent: from the originator (its service's side; without one, inbound and a
        // fatal log line "Either TYPE or ORIGINATOR must be set").
        std::optional<MsgBound> type = std::nullopt;
        // An event turns into its case with EventData::fromEvent.
        std::optional<EventData> event = std::nullopt;
        // Absent: changedStatusAt, else now.
        std::optional<QDateTime> date = std::nullopt;
        std::optional<QDateTime> changedStatusAt = std::nullopt;
        std::optional<QList<AttachData>> attachments = std::nullopt;
    };

    // The fields of the initialiser with the full direction rule: status and date are
    // required and kept as given.
    struct ReceivedParameters
    {
        QString mid;
        std::optional<QString> text = std::nullopt;
        std::optional<QString> receiverId = std::nullopt;
        std::shared_ptr<Postback> postback = nullptr;
        std::optional<Originator> originator = std::nullopt;
        MessageStatus status;
        // Absent: the full direction rule (directionOf).
        std::optional<MsgBound> type = std::nullopt;
        std::optional<QList<ButtonInfo>> buttons = std::nullopt;
        std::optional<EventData> event = std::nullopt;
        QDateTime date;
        std::optional<QDateTime> changedStatusAt = std::nullopt;
        std::optional<QList<AttachData>> attachments = std::nullopt;
    };

    // The fields of the initialiser from raw texts.
    struct RawTextParameters
    {
        QString mid;
        std::optional<QString> text = std::nullopt;
        std::optional<Originator> originator = std::nullopt;
        std::shared_ptr<Postback> postback = nullptr;
        std::optional<QList<ButtonInfo>> buttons = std::nullopt;
        std::optional<QString> receiverId = std::nullopt;
        // The status it names (MessageStatus::fromRawValue); absent reads as the empty text.
        std::optional<QString> statusText = std::nullopt;
        // The direction it names; else the full direction rule, with the event that
        // EventData::fromEventName makes of eventText (or of the empty text).
        QString typeText {};
        // A system event of the kind it names, carrying the message's mid, date, text
        // (title) and originator (name, id, service); absent: no event.
        std::optional<QString> eventText = std::nullopt;
        // ISO 8601; else changedStatusAt, else now.
        QString dateText {};
        std::optional<QDateTime> changedStatusAt = std::nullopt;
        std::optional<QList<AttachData>> attachments = std::nullopt;
    };

    // The user's own message, as the composer makes it.
    struct UserMessage
    {
        QString mid;
        std::optional<QString> text;
        MsgBound type;
        MessageStatus status;
        QDateTime date = QDateTime::currentDateTimeUtc();
        // Not kept: changedStatusAt is the time the message is built.
        std::optional<QDateTime> changedStatusAt = std::nullopt;
        std::optional<AttachData> attachment = std::nullopt;
    };

    explicit ChatMessage(const Parameters &parameters);
    explicit ChatMessage(const ReceivedParameters &parameters);
    // The user as originator (service user, isBot false), no postback, buttons, receiver.
    explicit ChatMessage(const UserMessage &parameters);
    // From a server envelope: the body's mid (else the envelope's _id, else its id), text,
    // postback, receiver, buttons and attachments; the envelope's originator (else the
    // body's), direction (bound()) and time; the status read from the envelope's status
    // text, else the body's, else "error" (which reads as sent); changedStatusAt from the
    // envelope's text.
    explicit ChatMessage(const MessageData &envelope);
    explicit ChatMessage(const RawTextParameters &parameters);

    // Messages that show an event as a row, sent, with the stored user hash as receiver:
    // - a rating request: mid the event's id, originator of the event's originator text,
    //   outbound, dated by its "dt" (ISO 8601; else now);
    static ChatMessage fromRateEvent(const std::shared_ptr<RateEventData> &event);
    // - a system event: mid the event's id, originator bot for a gtm-event (else mivora),
    //   general, dated by its time (else now);
    static ChatMessage fromSocketEvent(const std::shared_ptr<SocketChatEvent> &event);
    // - any event: mid its name (the event's own id for a form or a debug trace, so two
    //   forms are two messages), originator bot for a gtm-event (else mivora, isBot
    //   false), general, dated now.
    static ChatMessage fromEventData(const EventData &event);
    static ChatMessage fromDebugEvent(const std::shared_ptr<DebugSocketEvent> &event);
    static ChatMessage fromFormEvent(const std::shared_ptr<FormEventData> &event);

    // The full direction rule: an originator with a service decides (user inbound, else
    // outbound), one without a service whose isBot is true is outbound; then without a
    // receiver: general with an event, else outbound with buttons, else inbound; with one:
    // outbound when it equals the stored user hash, else inbound (also when none is stored).
    static MsgBound directionOf(const std::optional<QString> &receiverId,
        const std::optional<Originator> &originator, const std::optional<QList<ButtonInfo>> &buttons,
        const std::optional<EventData> &event = std::nullopt);

    // The message of a received "message" item: the envelope's (ChatMessage(MessageData))
    // when it reads. Its direction is the envelope's bound() (the scoring of originator,
    // receiver, owner, the body's type and buttons), never the envelope's own "type" in
    // place of a body without one: {"type":"outbound","msg":{"text":"x"}} without an
    // originator is inbound. An item that does not read as an envelope is read as a bare body
    // only when it has no "msg" member: its id, text, originator, postback, buttons,
    // receiver, attachments, bound() and status (none: the error status "No status"),
    // dated now. Throws the envelope's DecodingError when the item has "msg" (logged: a
    // broken envelope is dropped, never turned into a message without its body) and the
    // body's when neither reads.
    // An item without "msg" that carries a body's own members ("mid", "text",
    // "postback", "buttons", "attachment") is a bare body, read as one directly;
    // without a "mid" its mid is the item's "_id". An item with neither "msg"
    // nor a body member is no message: DecodingError (dataCorrupted), logged
    // ("Message dropped, it has no body: ").
    static std::shared_ptr<ChatMessage> fromReceivedItem(const JSON &item);
    static bool isBareBody(const JSON &item);
    // The message of a bare body: its id, text, originator, postback, buttons, receiver,
    // attachments, bound() and status (none: the error status "No status"), dated now.
    static std::shared_ptr<ChatMessage> fromBody(const Msg &body);

    // The members that many messages leave absent, or that a message and its copies
    // keep unchanged, are shared blocks (SharedOptional): a copy of a message costs
    // little, and changing a copy's member never changes the original's.
    QString mid;
    std::optional<QString> text;
    SharedOptional<Originator> originator;
    std::shared_ptr<Postback> postback;
    // The user hash of the receiver ("receiver").
    SharedOptional<QString> receiverId;
    MsgBound type;
    // False when built or read; each merge sets it.
    bool triggerRedraw = false;
    SharedOptional<QList<ButtonInfo>> buttons;
    // Never absent ("attachment").
    QList<AttachData> attachments;
    std::optional<MessageStatus> status;
    // The event the message shows as a row.
    SharedOptional<EventData> event;
    // The ordering key.
    QDateTime date;
    std::optional<QDateTime> changedStatusAt;

    const QString &id() const { return mid; }
    // The hash of `mid` (what the realtime session logs beside it).
    size_t hashValue() const;
    // Milliseconds since 1970 of changedStatusAt, else of date.
    qint64 timestamp() const;
    // `date` as the short time of the user's locale.
    QString time() const;
    // The debug text: one line per field ("mid", "type", "date", ...), "nil" for absent.
    QString description() const;

    // A body with every field carried over (receiverId as receiver).
    Msg toMsg() const;

    // Merges a newer copy of this message into it and returns it: text, postback,
    // buttons, receiverId, status and event when the copy has them, the originator too unless
    // this message is inbound; changedStatusAt becomes the copy's date; the attachments
    // when the copy has any; triggerRedraw. mid, type and date never change.
    ChatMessage &update(const ChatMessage &newer);
    // Takes over a body's text, originator, postback, buttons and status where present;
    // changedStatusAt becomes now; triggerRedraw. Returns this message.
    ChatMessage &update(const Msg &body);

    // The "message" payload to emit: the envelope of the message with a body that has
    // status sending and no receiver, the stored user hash (also as ownerId when the
    // message is inbound), the stored session id and messengerId "mobile", as its
    // JSON-form dictionary; throws EncodingError when that cannot be written. Reads the
    // keychain.
    boost::json::object outgoingPayload() const;
    boost::json::value socketPayload() const { return outgoingPayload(); }

    // The message cache's record. Reading: "mid" (text) and "type" required; "text",
    // "receiver", "postback", "originator", "status", "event" and "changedStatusAt" absent
    // when unreadable ("error" reads back as an error status; "event" is the event's cache
    // text, EventData::cacheText, which restores it); "buttons" and "attachment"
    // fail the record when unreadable (attachment absent is none); "date" ISO 8601
    // text, else "changedStatusAt" (required then; unreadable is now). A failure is
    // logged (fatal, "Failed to decode Message ") and passed on. Writing: "mid",
    // "receiver", "originator", "postback", "type", "status", "event", "date",
    // "changedStatusAt", "text", "buttons", "attachment" (always); absent fields left
    // out, a key that cannot be written left out (but for "mid").
    static ChatMessage decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    ChatMessage() = default;
};

MIVORA_EXPORT bool operator==(const ChatMessage &a, const ChatMessage &b);
MIVORA_EXPORT size_t qHash(const ChatMessage &message, size_t seed = 0);
MIVORA_EXPORT bool operator<(const ChatMessage &a, const ChatMessage &b);
MIVORA_EXPORT bool operator<=(const ChatMessage &a, const ChatMessage &b);
MIVORA_EXPORT bool operator>(const ChatMessage &a, const ChatMessage &b);
MIVORA_EXPORT bool operator>=(const ChatMessage &a, const ChatMessage &b);

// Attachment-kind tests over a message's attachments.
class MIVORA_EXPORT MessageTypeResolver
{
public:
    virtual ~MessageTypeResolver();
    virtual bool hasImage(const ChatMessage &message) const;
    virtual bool hasFile(const ChatMessage &message) const;
    virtual bool hasVideo(const ChatMessage &message) const;
    virtual bool hasContact(const ChatMessage &message) const;
    virtual bool hasLocation(const ChatMessage &message) const;
    virtual bool hasProduct(const ChatMessage &message) const;
    // Always false.
    virtual bool isUnsupported() const;
};

} // namespace mivora
