/*
 * Turns a received notification into message content by looking its thread and message up in the
 * sessions the client has already published; nothing is fetched. handleNotification() filters by
 * category and passes on to getContent(), which calls a given completion once, before it returns,
 * with either the message found or the unchanged notification as unknown content. The rest codes a
 * device as JSON and words the errors for undecodable events.
 */
#include "sdk/ChatRemoteNotificationHandler.h"

#include "sdk/ChatClient.h"
#include "json/Coding.h"
#include "json/Decoder.h"
#include "json/Encoder.h"

namespace mivora {
namespace {

// For "message.new" this reads: Event with ChatEventType(rawValue: "message.new") cannot be
// decoded as system event.
QString unknownEventText(const ChatEventType &type)
{
    return QStringLiteral("Event with ") + type.description()
        + QStringLiteral(" cannot be decoded as system event.");
}

} // namespace

ChatRemoteNotificationHandler::ChatRemoteNotificationHandler(
    std::shared_ptr<ChatClient> client, NotificationContent content)
    : m_client(std::move(client))
    , m_content(std::move(content))
    , m_chatCategoryIdentifiers {QStringLiteral("mivora.chat"), QStringLiteral("MESSAGE_NEW")}
{ }

bool ChatRemoteNotificationHandler::handleNotification(const Completion &completion)
{
    // For a foreign category the completion is not called; the false result leaves the
    // notification to the caller.
    if (!m_chatCategoryIdentifiers.contains(m_content.categoryIdentifier))
        return false;
    getContent(completion);
    return true;
}

void ChatRemoteNotificationHandler::getContent(const Completion &completion)
{
    // Captures the completion by reference, so this lambda must not outlive the call.
    const auto unknown = [this, &completion] {
        if (completion)
            completion(UnknownNotificationContent {m_content});
    };
    const std::optional<QMap<QString, QString>> payload
        = ChatPushNotificationInfo::chatPayload(m_content.userInfo);
    // The null check on the client has to precede the loop, which dereferences it. The "messageId"
    // fallback does not apply here.
    if (!payload || !payload->contains(QStringLiteral("type"))
        || payload->value(QStringLiteral("type")) != ChatEventType::messageNew().rawValue()
        || !payload->contains(QStringLiteral("threadId")) || !payload->contains(QStringLiteral("id"))
        || !m_client)
        return unknown();
    const QString threadId = payload->value(QStringLiteral("threadId"));
    const QString messageId = payload->value(QStringLiteral("id"));
    for (const Session &session : m_client->sessions()) {
        // A session matches when either of its two thread identifiers fits; the message below is
        // matched the same way.
        if (session.threadId != threadId && session.theme.threadId != threadId)
            continue;
        if (session.message.id() != messageId && session.message.msg.mid != messageId)
            continue;
        // The message is copied into its own shared object, so it does not depend on the session
        // list staying unchanged.
        if (completion)
            completion(MessageNotificationContent {std::make_shared<ChatMessage>(session.message), session});
        return;
    }
    // Also reached when the sessions are not loaded yet and the list is empty.
    unknown();
}

Device Device::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    // The identifier is required, while the creation date may be missing; encode() mirrors this by
    // leaving an absent date out.
    return Device {container.decode<QString>("id"), container.decodeIfPresent<QDateTime>("created_at")};
}

void Device::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("id", id);
    container.encodeIfPresent("created_at", createdAt);
}

UnknownChannelEvent::UnknownChannelEvent(const ChatEventType &type)
    : ClientError(unknownEventText(type))
{ }

UnknownUserEvent::UnknownUserEvent(const ChatEventType &type)
    : ClientError(unknownEventText(type))
{ }

} // namespace mivora
