/*
 * Models the chat payload of a push notification and the errors of reading it. An event type is an
 * open wrapper around a text, so an unknown name is carried along rather than refused, and the
 * catalogue functions supply the known spellings. ChatPushNotificationInfo is built from a
 * notification's content in one step: either its required keys are there and the object is
 * complete, or the constructor throws ChatPushNotificationError. chatPayload() can be called alone
 * by code that wants the checked texts without an exception.
 */
#pragma once

#include "core/Error.h"
#include "core/Export.h"
#include "platform/notifications/Notification.h"
#include "json/Coding.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace mivora {

// The name of a chat event, any text; the named constants are the catalogue
// hosts may use. Only "message.new" changes behaviour in the library. Coded as
// one JSON text, its raw value; any text reads (names outside the catalogue
// too), anything but a text is a type mismatch.
class MIVORA_EXPORT ChatEventType
{
public:
    // Explicit, so a plain text is not silently taken for an event type.
    explicit ChatEventType(QString rawValue)
        : m_rawValue(std::move(rawValue))
    { }
    const QString &rawValue() const { return m_rawValue; }
    // ChatEventType(rawValue: "message.new")
    QString description() const;

    // Compares the raw texts exactly, case included: "Message.New" is not "message.new".
    friend bool operator==(const ChatEventType &, const ChatEventType &) = default;
    // Hashes the same field that equality compares, as QHash needs; a field added to the class
    // would enter the defaulted equality but not this hash.
    friend size_t qHash(const ChatEventType &type, size_t seed = 0) { return qHash(type.m_rawValue, seed); }

    // The constants are functions that build a value on the call, so there is no static object
    // whose initialisation order could matter to another source file.
    static ChatEventType healthCheck() { return ChatEventType(QStringLiteral("health.check")); }
    static ChatEventType userPresenceChanged()
    {
        return ChatEventType(QStringLiteral("user.presence.changed"));
    }
    static ChatEventType userUpdated() { return ChatEventType(QStringLiteral("user.updated")); }
    // The word order differs between function and text: the text is "user.watching.start", and the
    // text is what gets compared and coded.
    static ChatEventType userStartWatching() { return ChatEventType(QStringLiteral("user.watching.start")); }
    static ChatEventType userStopWatching() { return ChatEventType(QStringLiteral("user.watching.stop")); }
    // The typing texts carry no "user." prefix, unlike the other user events here.
    static ChatEventType userStartTyping() { return ChatEventType(QStringLiteral("typing.start")); }
    static ChatEventType userStopTyping() { return ChatEventType(QStringLiteral("typing.stop")); }
    static ChatEventType userBanned() { return ChatEventType(QStringLiteral("user.banned")); }
    static ChatEventType userUnbanned() { return ChatEventType(QStringLiteral("user.unbanned")); }
    static ChatEventType channelCreated() { return ChatEventType(QStringLiteral("channel.created")); }
    static ChatEventType channelUpdated() { return ChatEventType(QStringLiteral("channel.updated")); }
    static ChatEventType channelDeleted() { return ChatEventType(QStringLiteral("channel.deleted")); }
    static ChatEventType channelHidden() { return ChatEventType(QStringLiteral("channel.hidden")); }
    static ChatEventType channelVisible() { return ChatEventType(QStringLiteral("channel.visible")); }
    static ChatEventType channelTruncated() { return ChatEventType(QStringLiteral("channel.truncated")); }
    // The remote notification handler compares a payload's "type" with this text; changing it
    // would turn new-message notifications into unknown content.
    static ChatEventType messageNew() { return ChatEventType(QStringLiteral("message.new")); }
    static ChatEventType messageUpdated() { return ChatEventType(QStringLiteral("message.updated")); }
    static ChatEventType messageDeleted() { return ChatEventType(QStringLiteral("message.deleted")); }
    static ChatEventType messageRead() { return ChatEventType(QStringLiteral("message.read")); }
    static ChatEventType memberAdded() { return ChatEventType(QStringLiteral("member.added")); }
    static ChatEventType memberUpdated() { return ChatEventType(QStringLiteral("member.updated")); }
    static ChatEventType memberRemoved() { return ChatEventType(QStringLiteral("member.removed")); }
    static ChatEventType reactionNew() { return ChatEventType(QStringLiteral("reaction.new")); }
    static ChatEventType reactionUpdated() { return ChatEventType(QStringLiteral("reaction.updated")); }
    static ChatEventType reactionDeleted() { return ChatEventType(QStringLiteral("reaction.deleted")); }
    // A different value from messageNew(): "notification.message_new" does not equal
    // "message.new", so the handler reports it as unknown content.
    static ChatEventType notificationMessageNew()
    {
        return ChatEventType(QStringLiteral("notification.message_new"));
    }
    static ChatEventType notificationMarkRead()
    {
        return ChatEventType(QStringLiteral("notification.mark_read"));
    }
    static ChatEventType notificationMarkUnread()
    {
        return ChatEventType(QStringLiteral("notification.mark_unread"));
    }
    static ChatEventType notificationMutesUpdated()
    {
        return ChatEventType(QStringLiteral("notification.mutes_updated"));
    }
    // Separate from notificationMutesUpdated(); the texts differ by "channel_", and neither equals
    // the other.
    static ChatEventType notificationChannelMutesUpdated()
    {
        return ChatEventType(QStringLiteral("notification.channel_mutes_updated"));
    }
    static ChatEventType notificationAddedToChannel()
    {
        return ChatEventType(QStringLiteral("notification.added_to_channel"));
    }
    static ChatEventType notificationInvited()
    {
        return ChatEventType(QStringLiteral("notification.invited"));
    }
    static ChatEventType notificationInviteAccepted()
    {
        return ChatEventType(QStringLiteral("notification.invite_accepted"));
    }
    static ChatEventType notificationInviteRejected()
    {
        return ChatEventType(QStringLiteral("notification.invite_rejected"));
    }
    static ChatEventType notificationRemovedFromChannel()
    {
        return ChatEventType(QStringLiteral("notification.removed_from_channel"));
    }
    // Not interchangeable with channelDeleted(), whose text is "channel.deleted".
    static ChatEventType notificationChannelDeleted()
    {
        return ChatEventType(QStringLiteral("notification.channel_deleted"));
    }

private:
    // Kept exactly as given, without trimming or case folding, so a decoded name is encoded again
    // unchanged.
    QString m_rawValue;
};

// This specialisation has to be visible before code first codes a ChatEventType, or the primary
// template would be chosen there.
template<> struct MIVORA_EXPORT Coding<ChatEventType>
{
    static ChatEventType decode(const Decoder &decoder);
    static void encode(Encoder &encoder, const ChatEventType &value);
};

// A notification's user info holds no readable chat payload.
class MIVORA_EXPORT ChatPushNotificationError : public Error
{
public:
    // Throws with the static type of this class, so a handler for ChatPushNotificationError
    // catches it; without the override a throw in the base would slice the object.
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind { invalidUserInfo };
    static ChatPushNotificationError invalidUserInfo(const QString &reason);
    Kind kind() const { return Kind::invalidUserInfo; }
    // The bare reason; the text handed to the base class wraps it as invalidUserInfo("...").
    const QString &reason() const { return m_reason; }

private:
    // Private, so outside code creates the error through invalidUserInfo().
    explicit ChatPushNotificationError(QString reason);
    QString m_reason;
};

// The chat payload of a notification: the texts under "mivora" in its user
// info ("type", "id" or "messageId", "threadId"; the rest is custom data).
class MIVORA_EXPORT ChatPushNotificationInfo
{
public:
    // Throws ChatPushNotificationError with the first check that fails.
    explicit ChatPushNotificationInfo(const NotificationContent &content);

    // The "mivora" dictionary when it is one whose values are all texts.
    static std::optional<QMap<QString, QString>> chatPayload(const QVariantMap &userInfo);

    // In an object whose constructor succeeded, these four optionals hold a value, because a
    // missing key throws instead.
    const std::optional<QString> &threadId() const { return m_threadId; }
    const std::optional<QString> &messageId() const { return m_messageId; }
    const std::optional<ChatEventType> &eventType() const { return m_eventType; }
    const std::optional<QMap<QString, QString>> &custom() const { return m_custom; }

private:
    std::optional<QString> m_threadId;
    std::optional<QString> m_messageId;
    // ChatEventType has no default constructor; the optional lets the member start empty until the
    // payload has been checked.
    std::optional<ChatEventType> m_eventType;
    // Without extra keys this is an empty map, not an absent one.
    std::optional<QMap<QString, QString>> m_custom;
};

} // namespace mivora
