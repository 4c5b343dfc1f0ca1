#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "model/ButtonInfo.h"
#include "model/MessageStatus.h"
#include "model/MsgBound.h"
#include "model/Originator.h"
#include "model/Postback.h"
#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {
class ChatMessage;
} // namespace mivora

// A shared message is two pointers: lists of them (a chat's rows) move them with
// memmove when a row is inserted in the middle. Declared with the first declaration
// of ChatMessage, so every list of them sees it.
Q_DECLARE_TYPEINFO(std::shared_ptr<mivora::ChatMessage>, Q_RELOCATABLE_TYPE);

namespace mivora {

// The body of one chat message as the server sends it and as the client sends it back:
// the "msg" of an envelope, the body of an edit, the body of an outgoing message. A
// value; its postback and attachments are shared objects.
struct MIVORA_EXPORT Msg
{
    struct Parameters
    {
        // A new UUID text when absent.
        std::optional<QString> mid = std::nullopt;
        std::optional<QString> text = std::nullopt;
        std::optional<QString> receiver = std::nullopt;
        std::shared_ptr<Postback> postback = nullptr;
        std::optional<MsgBound> type = std::nullopt;
        std::optional<MessageStatus> status = MessageStatus(MessageStatus::Case::sent);
        std::optional<QList<ButtonInfo>> buttons = std::nullopt;
        // The user (Originator::withServiceText("user")) when not set.
        std::optional<Originator> originator = Originator::withServiceText(QStringLiteral("user"));
        std::optional<QList<AttachData>> attachment = std::nullopt;
    };

    // Every field absent (what {} reads as).
    Msg() = default;
    explicit Msg(const Parameters &parameters);

    // Text, or an integer read as its decimal text.
    LenientId mid;
    std::optional<QString> text;
    // The direction as the sender states it.
    std::optional<MsgBound> type;
    std::optional<MessageStatus> status;
    std::optional<Originator> originator;
    // Null when absent.
    std::shared_ptr<Postback> postback;
    std::optional<QList<ButtonInfo>> buttons;
    // The attachments (the key is singular).
    std::optional<QList<AttachData>> attachment;
    // The user hash of the addressee.
    std::optional<QString> receiver;

    // `mid`, else a new UUID text (a different one at every call).
    QString id() const;

    // The direction of a received body: an originator with a service decides (user is
    // inbound, any other outbound), or one without a service whose isBot is true
    // (outbound); else a receiver decides against the stored user hash (equal is outbound,
    // anything else or no stored hash inbound); else the body's own type, else outbound
    // with buttons and inbound without. Reads the keychain at every call.
    MsgBound bound() const;

    // The chat message of an edited body: mid (or a new UUID), text, originator, postback,
    // buttons and status carried over, dated `date` (also its changedStatusAt), the
    // direction from the originator, no receiver, event or attachments; triggerRedraw set.
    std::shared_ptr<ChatMessage> toChatMessage(const QDateTime &date) const;

    // Reading: no key is required; "mid" as text or integer (anything else is absent,
    // without failure); then "text", "receiver", "postback", "type", "status", "buttons",
    // "originator", "attachment" in this order, each by its own reader, null counting as
    // absent. The first failure ends the reading (a bad "receiver" stops it before the
    // buttons store their captions), is logged (fatal, "Failed to decode MSG " and its
    // description) and passed on. Writing: "mid", "text", "type", "status", "receiver", "postback",
    // "originator", "buttons" when present; "attachment" when present and not empty.
    static Msg decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(Msg, (), (mid, text, type, status, originator, postback, buttons, attachment, receiver))

// Equal mids, statuses, texts and types; attachment and button lists equal when both are
// present (either one absent passes). Originator, postback and receiver take no part.
MIVORA_EXPORT bool operator==(const Msg &a, const Msg &b);
// The mid, status, text and type: what equality always compares.
MIVORA_EXPORT size_t qHash(const Msg &msg, size_t seed = 0);

// A body with a time and a direction, as posted. Writing only: "time", "type", "msg".
struct MIVORA_EXPORT PostMessage
{
    PostMessage() = default;
    PostMessage(QString time, MsgBound type, Msg msg);

    QString time;
    MsgBound type = MsgBound::inbound;
    Msg msg;

    QString id() const { return msg.id(); }

    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(PostMessage, (), (time, type, msg))

// Equal times, types and bodies.
MIVORA_EXPORT bool operator==(const PostMessage &a, const PostMessage &b);
// The body's hash and the type (the time is not fed).
MIVORA_EXPORT size_t qHash(const PostMessage &message, size_t seed = 0);

} // namespace mivora
