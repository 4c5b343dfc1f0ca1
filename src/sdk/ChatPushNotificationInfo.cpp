/*
 * Reads the chat part of a notification's user info and splits it into thread, message, event type
 * and custom data. chatPayload() accepts the "mivora" dictionary whole or not at all; the
 * constructor then checks the required keys in a fixed order and throws for the first one missing.
 * The members are filled after the last check.
 */
#include "sdk/ChatPushNotificationInfo.h"

namespace mivora {

QString ChatEventType::description() const
{
    return QStringLiteral("ChatEventType(rawValue: \"%1\")").arg(m_rawValue);
}

ChatEventType Coding<ChatEventType>::decode(const Decoder &decoder)
{
    return ChatEventType(detail::decodeString(decoder));
}

void Coding<ChatEventType>::encode(Encoder &encoder, const ChatEventType &value)
{
    detail::encodeString(encoder, value.rawValue());
}

// The base class is initialised first, so the message is formatted from the reason before it is
// moved into the member.
ChatPushNotificationError::ChatPushNotificationError(QString reason)
    : Error(QStringLiteral("invalidUserInfo(\"%1\")").arg(reason))
    , m_reason(std::move(reason))
{ }

ChatPushNotificationError ChatPushNotificationError::invalidUserInfo(const QString &reason)
{
    return ChatPushNotificationError(reason);
}

std::optional<QMap<QString, QString>> ChatPushNotificationInfo::chatPayload(const QVariantMap &userInfo)
{
    const auto entry = userInfo.constFind(QStringLiteral("mivora"));
    if (entry == userInfo.constEnd())
        return std::nullopt;
    QVariantMap members;
    if (entry->metaType().id() == QMetaType::QVariantMap)
        members = entry->toMap();
    else if (entry->metaType().id() == QMetaType::QVariantHash) {
        // A hash is copied into a map so that one loop below checks both forms.
        const QVariantHash hash = entry->toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            members.insert(it.key(), it.value());
    } else
        return std::nullopt;
    QMap<QString, QString> texts;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        // One value that is not a text rejects the whole payload: a "type" text next to a numeric
        // "badge" gives nullopt. An empty dictionary passes and yields an empty map.
        if (it->metaType().id() != QMetaType::QString)
            return std::nullopt;
        texts.insert(it.key(), it->toString());
    }
    return texts;
}

ChatPushNotificationInfo::ChatPushNotificationInfo(const NotificationContent &content)
{
    const std::optional<QMap<QString, QString>> payload = chatPayload(content.userInfo);
    if (!payload)
        throw ChatPushNotificationError::invalidUserInfo(
            QStringLiteral("missing mivora key or not a [string:string] dict"));
    const auto type = payload->constFind(QStringLiteral("type"));
    if (type == payload->constEnd())
        throw ChatPushNotificationError::invalidUserInfo(QStringLiteral("missing mivora.type key"));
    // "id" wins when both keys are present; "messageId" is the fallback.
    auto id = payload->constFind(QStringLiteral("id"));
    if (id == payload->constEnd())
        id = payload->constFind(QStringLiteral("messageId"));
    if (id == payload->constEnd())
        throw ChatPushNotificationError::invalidUserInfo(
            QStringLiteral("missing mivora.id or mivora.messageId key"));
    const auto thread = payload->constFind(QStringLiteral("threadId"));
    if (thread == payload->constEnd())
        throw ChatPushNotificationError::invalidUserInfo(QStringLiteral("missing mivora.threadId key"));
    // Keys are removed from a copy, since the iterators found above still point into the payload
    // and are read below. A "messageId" entry stays in the custom data.
    QMap<QString, QString> custom = *payload;
    custom.remove(QStringLiteral("threadId"));
    custom.remove(QStringLiteral("type"));
    custom.remove(QStringLiteral("id"));
    m_threadId = *thread;
    m_messageId = *id;
    m_eventType = ChatEventType(*type);
    m_custom = std::move(custom);
}

} // namespace mivora
