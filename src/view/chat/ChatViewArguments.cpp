/*
 * Turns a stored session or a thread into the ChatModel::Parameters a chat screen starts from,
 * keeping nothing between calls. A session passes on its own ids, message and theme. A thread has
 * no session yet, so a seed message and a header are built for it first.
 */
#include "view/chat/ChatViewArguments.h"

#include "core/Strings.h"
#include "core/Uuid.h"
#include "json/EncodableConveniences.h"

namespace mivora {

ChatModel::Parameters ChatViewArguments::forSession(
    const Session &session, const QString &apiKey, const QString &userId)
{
    return ChatModel::Parameters {
        .companyId = apiKey,
        .languageCode = QStringLiteral("ru"),
        .threadId = session.threadId,
        .sessionId = session.message.sessionId,
        .userId = userId,
        .transferId = std::nullopt,
        .message = session.message,
        .theme = session.theme,
    };
}

QString ChatViewArguments::title(const ChatThread &thread)
{
    return thread.name ? *thread.name : thread.id;
}

ChatModel::Parameters ChatViewArguments::forThread(
    const ChatThread &thread, const QString &apiKey, const QString &userId)
{
    // The direction is held twice, on the body and on the envelope around it; both must be set to
    // inbound or the two would disagree.
    Msg::Parameters body;
    body.mid = uuidString();
    body.type = MsgBound::inbound;
    body.status = MessageStatus(MessageStatus::Case::sent);
    body.postback = std::make_shared<Postback>(Postback::withValue());
    MessageData::Parameters envelope;
    envelope.msg = Msg(body);
    envelope.type = MsgBound::inbound;

    const Session::Theme header {
        .icon = QStringLiteral("bubble.left.and.bubble.right.fill"),
        .header = title(thread),
        .description = strings::trimmed(prettyPrintedJSONString(thread)),
        .threadId = thread.id,
    };
    // With owner "a" and apiKey "b" the company is "a"; without an owner it is "b". forSession()
    // takes apiKey in either case.
    return ChatModel::Parameters {
        .companyId = thread.ownerId ? *thread.ownerId : apiKey,
        .languageCode = QStringLiteral("ru"),
        .threadId = thread.id,
        .sessionId = std::nullopt,
        .userId = userId,
        .transferId = thread.transferId,
        .message = MessageData(envelope),
        .theme = header,
    };
}

} // namespace mivora
