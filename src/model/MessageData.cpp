/*
 * Builds a chat message from parameters or a received payload, and works out which side of the
 * chat it belongs to. Decoding fills gaps from one level with the other: the envelope's originator
 * is copied into the body, and the body's mid and type stand in for a missing identifier and type.
 * The direction is not stored but computed at each call from the originator, the body and the user
 * hash in the keychain, so it can change when that stored hash does.
 */
#include "model/MessageData.h"

#include "core/Console.h"
#include "core/DateError.h"
#include "core/Dates.h"
#include "core/Hasher.h"
#include "core/Iso8601.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "model/ClientIdentifiers.h"
#include "model/SocketPayload.h"
#include "persistence/Keychain.h"
#include "json/ValueDescription.h"

namespace mivora {

MessageData::MessageData()
    : msg(defaultBody())
    , time(QDateTime::currentDateTimeUtc())
{ }

// Takes the values as given, without the fallbacks of decode: a missing id is not filled from the
// body, and the originator is not copied into it.
MessageData::MessageData(const Parameters &parameters)
    : _id(parameters.id)
    , originator(parameters.originator)
    , msg(parameters.msg)
    , type(parameters.type)
    , status(parameters.status)
    , userHash(parameters.userHash)
    , ownerId(parameters.ownerId)
    , sessionId(parameters.sessionId)
    , messengerId(parameters.messengerId)
    , time(timeFromText(parameters.time))
    , history(parameters.history)
    , changedStatusAt(parameters.changedStatusAt)
    , system(parameters.system)
{ }

Msg MessageData::defaultBody()
{
    return Msg(Msg::Parameters {.type = MsgBound::general});
}

// Tries ISO 8601 first, then the fixed pattern. A missing or unreadable text gives the current
// time instead of an error.
QDateTime MessageData::timeFromText(const std::optional<QString> &text)
{
    if (!text)
        return QDateTime::currentDateTimeUtc();
    if (const std::optional<QDateTime> date = Iso8601::fromString(*text))
        return *date;
    try {
        return dates::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.000Z"));
    } catch (const DateError &) {
        return QDateTime::currentDateTimeUtc();
    }
}

QString MessageData::id() const
{
    if (_id)
        return *_id;
    if (msg.mid)
        return *msg.mid;
    return secondsSince1970Text();
}

// Weighs the signs of direction as points. A user service, a bot flag and buttons each decide at
// once; the rest add up: a missing originator 1 inbound, another service 2 outbound, receiver or
// owner 1, the body's type 3. The order matters, since a user originator wins even over buttons.
MsgBound MessageData::bound() const
{
    // The steps are printed; their texts are built only when printing is on.
    const bool printing = console::isEnabled();
    const auto print = [printing](auto &&text) {
        if (printing)
            console::print(text());
    };
    // Dereferences the originator, so it may run only in the branch where one is present.
    const auto originatorText = [this] { return dictionaryDescription(dictionary(*originator)); };
    int outbound = 0;
    int inbound = 0;
    if (!originator) {
        inbound = 1;
    } else {
        if (originator->service == OriginatorServiceType::user) {
            print([&] { return QStringLiteral("user ") + originatorText() + QStringLiteral(" = inbound"); });
            return MsgBound::inbound;
        }
        if (originator->service) {
            print(
                [&] { return QStringLiteral("service ") + originatorText() + QStringLiteral(" not user"); });
            outbound = 2;
        }
        if (originator->isBot == true) {
            print([&] { return QStringLiteral("is Bot ") + originatorText() + QStringLiteral(" found"); });
            return MsgBound::outbound;
        }
    }

    // The keychain is read only when there is a receiver or owner to compare with it.
    const std::optional<QString> storedHash
        = msg.receiver || ownerId ? Keychain::key(Keychain::Keys::Case::userHash) : std::nullopt;
    bool receiverIsMe = false;
    if (msg.receiver && storedHash && *msg.receiver == *storedHash) {
        print([&] { return QStringLiteral("receiverId is me ") + SecretMask::mask(*msg.receiver) + QStringLiteral(" found"); });
        inbound += 1;
        receiverIsMe = true;
    }
    // The owner counts only when the receiver did not match, so one user is not counted twice.
    // With no stored hash an owner counts as someone else, one point outbound.
    if (!receiverIsMe && ownerId) {
        print([&] { return QStringLiteral("owner ") + SecretMask::mask(*ownerId) + QStringLiteral(" found"); });
        if (storedHash && *storedHash == *ownerId) {
            print([] { return QStringLiteral("owner is me"); });
            inbound += 1;
        } else {
            outbound += 1;
        }
    }
    if (msg.type) {
        print([&] { return QStringLiteral("msg bound ") + toString(*msg.type) + QStringLiteral(" found"); });
        if (*msg.type == MsgBound::outbound)
            outbound += 3;
        else if (*msg.type == MsgBound::inbound)
            inbound += 3;
    }
    // Buttons override the points gathered so far, even a body type of inbound.
    if (msg.buttons && !msg.buttons->isEmpty()) {
        print([&] {
            return QStringLiteral("btns count ") + QString::number(msg.buttons->size())
                + QStringLiteral(" found");
        });
        return MsgBound::outbound;
    }
    sharedLoggerService().global->debug(
        QStringLiteral("outbound: %1, inbound: %2").arg(QString::number(outbound), QString::number(inbound)));
    // Reached only with an originator present, as a missing one already gives an inbound point. A
    // body type of general adds nothing.
    if (outbound == 0 && inbound == 0)
        return MsgBound::general;
    // A tie goes to outbound: no originator and a foreign owner give 1 to 1. Another service with
    // a body type of inbound gives 2 to 3, hence inbound.
    return outbound >= inbound ? MsgBound::outbound : MsgBound::inbound;
}

boost::json::value MessageData::socketPayload() const
{
    return jsonFormPayload(*this);
}

MessageData MessageData::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    MessageData message {Parameters {}};
    message.originator = decodeField<Lenient<Originator>>(container, "originator");
    message._id = decodeField<Lenient<QString>>(container, "_id");
    if (!message._id)
        message._id = decodeField<Lenient<QString>>(container, "uid");
    message.time = decodeField<DateOrNow>(container, "time");
    if (std::optional<Msg> body = container.decodeIfPresent<Msg>("msg"))
        message.msg = std::move(*body);
    else
        message.msg = defaultBody();
    // The envelope's sender, when it names one, is the body's too.
    if (message.originator)
        message.msg.originator = message.originator;
    // Needs the body already read, and runs only when neither "_id" nor "uid" gave an identifier.
    if (!message._id && message.msg.mid)
        message._id = *message.msg.mid;
    // The envelope's type wins, then the body's, then general.
    message.type
        = container.decodeIfPresent<MsgBound>("type").value_or(message.msg.type.value_or(MsgBound::general));
    message.status = container.decodeIfPresent<QString>("status");
    message.userHash = container.decodeIfPresent<QString>("userHash");
    message.ownerId = container.decodeIfPresent<QString>("ownerId");
    message.sessionId = container.decodeIfPresent<QString>("sessionId");
    message.messengerId = container.decodeIfPresent<QString>("messengerId");
    message.history = container.decodeIfPresent<QList<QString>>("history");
    message.changedStatusAt = container.decodeIfPresent<QString>("changedStatusAt");
    message.system = decodeField<Lenient<QMap<QString, JSON>>>(container, "system");
    return message;
}

// The type, time and system values are not written, so a message read back takes its type from the
// body.
void MessageData::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encodeIfPresent("_id", _id);
    container.encodeIfPresent("status", status);
    container.encodeIfPresent("userHash", userHash);
    container.encodeIfPresent("ownerId", ownerId);
    container.encodeIfPresent("sessionId", sessionId);
    container.encodeIfPresent("messengerId", messengerId);
    container.encodeIfPresent("history", history);
    container.encodeIfPresent("changedStatusAt", changedStatusAt);
    container.encode("msg", msg);
    // The originator comes last, so the other members are already written if it fails.
    try {
        container.encodeIfPresent("originator", originator);
    } catch (const EncodingError &) {
        // An originator that cannot be written is left out.
    }
}

// Identifier, status and time are left out: a changed status shows here only through
// changedStatusAt. The hash below feeds the same four members and must stay in step.
bool operator==(const MessageData &a, const MessageData &b)
{
    return a.originator == b.originator && a.msg == b.msg && a.type == b.type
        && a.changedStatusAt == b.changedStatusAt;
}

size_t qHash(const MessageData &message, size_t seed)
{
    return Hasher(seed)
        .combine(message.originator)
        .combine(message.msg)
        .combine(message.type)
        .combine(message.changedStatusAt)
        .finalize();
}

} // namespace mivora
