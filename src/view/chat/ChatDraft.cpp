/*
 * Keeps the id of the next message and sends a picked attachment as a message of its own.
 * sendAttachment() takes the current id, renews it, merges the message into the chat, awaits the
 * upload and then the `onUploaded` hook, and sends last. The chat can go during either await, so
 * the model is checked again after both.
 */
#include "view/chat/ChatDraft.h"

#include "logging/SUILoggerService.h"
#include "network/ClientError.h"

#include <QUuid>

#include <exception>
#include <source_location>

namespace mivora {

ChatDraft::ChatDraft(QObject *parent)
    : QObject(parent)
{ }

ChatDraft::~ChatDraft() = default;

QString ChatDraft::idText() const
{
    return m_message.id.toString(QUuid::WithoutBraces).toUpper();
}

void ChatDraft::setModel(ChatModel *model)
{
    m_keptModel.reset();
    if (m_model == model)
        return;
    m_model = model;
    emit modelChanged();
}

void ChatDraft::setSharedModel(std::shared_ptr<ChatModel> model)
{
    ChatModel *const pointer = model.get();
    setModel(pointer);
    // Stored last, because setModel() clears the kept pointer; until then the parameter holds the
    // model alive. Setting the same model again emits nothing but still takes the share.
    m_keptModel = std::move(model);
}

void ChatDraft::reset()
{
    m_message.reset();
    emit idChanged();
}

QCoro::Task<bool> ChatDraft::sendAttachment(
    std::shared_ptr<BaseAttachment> attachment, QUrl localUrl, Uploaded onUploaded)
{
    // A local pointer, so a draft that is given another model during the upload still finishes
    // this message in the chat it began in.
    QPointer<ChatModel> model = m_model;
    if (!model || !attachment)
        co_return false;
    ChatLogger &log = *sharedLoggerService().global;
    auto message = std::make_shared<ChatMessage>(ChatMessage::UserMessage {
        .mid = idText(),
        .text = QString(),
        .type = MsgBound::inbound,
        .status = MessageStatus(MessageStatus::Case::sending),
        .date = QDateTime::currentDateTimeUtc(),
        .attachment = toAttachData(attachment),
    });
    const std::source_location logged = std::source_location::current();
    log.log(LogLevel::debug,
        QStringLiteral("Draft Message ID: ") + message->mid + QStringLiteral(" at index: ")
            + QString::number(model->chat().count()),
        {}, {}, ChatLogger::sourceFileIdentifier(logged), logged.line());
    // The next message (a text, another pick) must not reuse this mid: the
    // model would fold it into this one.
    reset();
    // Shown at once, before the upload and before anything the server sends back.
    model->merge(message);

    std::optional<AttachData> uploaded;
    std::exception_ptr failure;
    try {
        QCoro::Task<AttachData> uploading
            = m_uploader ? m_uploader(attachment, localUrl) : model->upload(attachment, localUrl);
        // From this await on the method works with its own locals and reads none of the draft's
        // members.
        uploaded = co_await std::move(uploading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return false;

    if (failure) {
        const QString text = QStringLiteral("Upload failed with: ") + errorText(failure);
        const std::source_location where = std::source_location::current();
        log.error(text, failure, {}, where);
        // Built from the same `where` as the log line above, so the message's error and the log
        // name one source position.
        message->status = MessageStatus::error(LogEvent(LogLevel::error, text, failure,
            LogMetadata(ChatLogger::sourceFileIdentifier(where), qint64(where.line()))));
        model->chatModel()->changed(message->mid);
        model->cacheChat();
        co_return false;
    }

    if (onUploaded) {
        QCoro::Task<> handing = onUploaded(*uploaded, localUrl);
        co_await std::move(handing);
        if (!model)
            co_return false;
    }
    message->attachments = {*uploaded};
    model->chatModel()->changed(message->mid);
    model->sendMessage(message);
    co_return true;
}

} // namespace mivora

#include "moc_ChatDraft.cpp"
