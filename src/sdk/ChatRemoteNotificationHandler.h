#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"
#include "model/Session.h"
#include "network/ClientError.h"
#include "platform/notifications/Notification.h"
#include "sdk/ChatPushNotificationInfo.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace mivora {

class ChatClient;
class Decoder;
class Encoder;

// A chat message a notification is about, with its session when known.
struct MIVORA_EXPORT MessageNotificationContent
{
    std::shared_ptr<ChatMessage> message;
    std::optional<Session> channel;
};

// A notification that is no readable chat message, as received.
struct MIVORA_EXPORT UnknownNotificationContent
{
    NotificationContent content;
};

using ChatPushNotificationContent = std::variant<MessageNotificationContent, UnknownNotificationContent>;

// For a host's notification-content code: whether a notification belongs to
// the chat (categories "mivora.chat" and "MESSAGE_NEW") and what it shows. A
// "message.new" payload with "threadId" and "id" is answered from the
// client's loaded sessions (the session of that thread whose last message has
// that identifier); everything else, and a message not found there, is
// unknown. GUI thread.
class MIVORA_EXPORT ChatRemoteNotificationHandler
{
public:
    using Completion = std::function<void(const ChatPushNotificationContent &content)>;

    ChatRemoteNotificationHandler(std::shared_ptr<ChatClient> client, NotificationContent content);

    const std::shared_ptr<ChatClient> &client() const { return m_client; }
    void setClient(std::shared_ptr<ChatClient> client) { m_client = std::move(client); }
    const NotificationContent &content() const { return m_content; }
    void setContent(NotificationContent content) { m_content = std::move(content); }
    const QSet<QString> &chatCategoryIdentifiers() const { return m_chatCategoryIdentifiers; }

    // False (completion never called) outside the chat categories; otherwise
    // getContent() runs, its completion called once inside, and true.
    bool handleNotification(const Completion &completion);
    // Calls the completion exactly once, inside the call.
    void getContent(const Completion &completion);

private:
    std::shared_ptr<ChatClient> m_client;
    NotificationContent m_content;
    QSet<QString> m_chatCategoryIdentifiers;
};

// A device record: "id" required, "created_at" read when present and written
// only when set (by the coder's date strategy).
struct MIVORA_EXPORT Device
{
    QString id;
    std::optional<QDateTime> createdAt;

    static Device decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    friend bool operator==(const Device &, const Device &) = default;
};

// An event type that cannot be decoded as a channel or user event:
// "Event with ChatEventType(rawValue: "…") cannot be decoded as system event."
class MIVORA_EXPORT UnknownChannelEvent : public ClientError
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    explicit UnknownChannelEvent(const ChatEventType &type);
};
class MIVORA_EXPORT UnknownUserEvent : public ClientError
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    explicit UnknownUserEvent(const ChatEventType &type);
};

} // namespace mivora
