/*
 * Creates, reads, writes and compares message bodies, and works out which way a body travels.
 * Reading fills an empty body key by key, so absent keys stay absent, whereas construction from
 * Parameters makes sure there is a mid. The direction comes from the first clue that settles it,
 * and the keychain is read only when a receiver has to be compared. PostMessage wraps a body with
 * a time and a direction and reuses the body's equality and hash.
 */
#include "model/Msg.h"

#include "core/Hasher.h"
#include "core/Uuid.h"
#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"

namespace mivora {

namespace {

// Both lists equal when both are present; either one absent passes.
template<class T>
bool equalWhenBothPresent(const std::optional<QList<T>> &a, const std::optional<QList<T>> &b)
{
    // Equality built on this is not transitive: lists [x] and [y] each match an absent list but
    // not each other.
    return !a || !b || *a == *b;
}

} // namespace

Msg::Msg(const Parameters &parameters)
    : mid(parameters.mid ? *parameters.mid : uuidString())
    , text(parameters.text)
    , type(parameters.type)
    , status(parameters.status)
    , originator(parameters.originator)
    , postback(parameters.postback)
    , buttons(parameters.buttons)
    , attachment(parameters.attachment)
    , receiver(parameters.receiver)
{ }

QString Msg::id() const
{
    return mid ? *mid : uuidString();
}

MsgBound Msg::bound() const
{
    // An originator with neither a service nor isBot true settles nothing, and the decision falls
    // through to the receiver.
    if (originator) {
        if (originator->service)
            return *originator->service == OriginatorServiceType::user ? MsgBound::inbound
                                                                       : MsgBound::outbound;
        if (originator->isBot == true)
            return MsgBound::outbound;
    }
    if (receiver) {
        const std::optional<QString> userHash = Keychain::key(Keychain::Keys::Case::userHash);
        // A receiver equal to the stored hash means the message was addressed to this user: with
        // "u1" stored, receiver "u1" gives outbound and "u2" gives inbound.
        return userHash && *userHash == *receiver ? MsgBound::outbound : MsgBound::inbound;
    }
    if (type)
        return *type;
    return buttons && !buttons->isEmpty() ? MsgBound::outbound : MsgBound::inbound;
}

Msg Msg::decode(const Decoder &decoder)
{
    try {
        // The keys are read in this order: what a failing key stops (button
        // captions stored in the keychain as buttons are read) depends on it.
        const KeyedDecodingContainer container = decoder.container();
        // Default-constructed on purpose: Parameters would fill in a new mid, the status sent and
        // the user as originator for keys the JSON lacks.
        Msg msg;
        msg.mid = decodeField<LenientId>(container, "mid");
        msg.text = decodeField<std::optional<QString>>(container, "text");
        msg.receiver = decodeField<std::optional<QString>>(container, "receiver");
        msg.postback = decodeField<std::shared_ptr<Postback>>(container, "postback");
        msg.type = decodeField<std::optional<MsgBound>>(container, "type");
        msg.status = decodeField<std::optional<MessageStatus>>(container, "status");
        msg.buttons = decodeField<std::optional<QList<ButtonInfo>>>(container, "buttons");
        msg.originator = decodeField<std::optional<Originator>>(container, "originator");
        msg.attachment = decodeField<std::optional<QList<AttachData>>>(container, "attachment");
        return msg;
    } catch (const DecodingError &error) {
        // Logged here, before the rethrow, so the entry exists even when a caller tolerates the
        // failure. Exceptions other than DecodingError pass without an entry.
        sharedLoggerService().global->fatal(
            QStringLiteral("Failed to decode MSG ") + error.localizedDescription(), std::current_exception());
        throw;
    }
}

void Msg::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    encodeField(container, "mid", mid);
    encodeField(container, "text", text);
    encodeField(container, "type", type);
    encodeField(container, "status", status);
    encodeField(container, "receiver", receiver);
    encodeField(container, "postback", postback);
    encodeField(container, "originator", originator);
    encodeField(container, "buttons", buttons);
    // An empty list is not written and so reads back as absent, which equality accepts as the
    // same.
    if (attachment && !attachment->isEmpty())
        container.encode("attachment", *attachment);
}

bool operator==(const Msg &a, const Msg &b)
{
    return a.mid == b.mid && a.status == b.status && a.text == b.text && a.type == b.type
        && equalWhenBothPresent(a.attachment, b.attachment) && equalWhenBothPresent(a.buttons, b.buttons);
}

size_t qHash(const Msg &msg, size_t seed)
{
    // Attachments and buttons stay out of the hash because bodies can be equal when only one of
    // them has a list; feeding the lists would give such equal bodies different hashes.
    return Hasher(seed)
        .combine(std::optional<QString>(msg.mid))
        .combine(msg.status)
        .combine(msg.text)
        .combine(msg.type)
        .finalize();
}

PostMessage::PostMessage(QString time, MsgBound type, Msg msg)
    : time(std::move(time))
    , type(type)
    , msg(std::move(msg))
{ }

void PostMessage::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

bool operator==(const PostMessage &a, const PostMessage &b)
{
    return a.time == b.time && a.type == b.type && a.msg == b.msg;
}

size_t qHash(const PostMessage &message, size_t seed)
{
    // Leaving out the time keeps the hash consistent with equality: messages that differ only in
    // time merely collide.
    return Hasher(seed).combine(message.msg).combine(message.type).finalize();
}

} // namespace mivora
