#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "model/ChatMessage.h"
#include "model/DraftMessage.h"
#include "session/ChatModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <memory>

namespace mivora {

// The chat screen's draft: the message the composer and the attach flow build
// next. Its `id` (upper-case UUID text) is the mid of that message; reset()
// gives it a new one, so each message sent from the screen has its own mid.
//
// sendAttachment() hands one picked attachment over as a message of its own
// (mid = the draft's id, no text, inbound, sending, now): it renews the draft
// id, merges the message into the model's list at once, uploads the local
// file and sends the message with the uploaded attachment. A failed upload
// turns the message error ("Upload failed with: ", the logged event) and sends
// nothing.
//
// GUI thread only. A model set by pointer is not owned (a draft whose model
// is gone hands nothing over); one set shared is kept while the draft lives.
// A draft owned through a std::shared_ptr (the chat screen's) can be kept by
// work that sends into it after the screen has gone (AttachmentsController).
class MIVORA_EXPORT ChatDraft : public QObject, public std::enable_shared_from_this<ChatDraft>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString id READ idText NOTIFY idChanged)
    Q_PROPERTY(mivora::ChatModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit ChatDraft(QObject *parent = nullptr);
    ~ChatDraft() override;

    const DraftMessage &message() const { return m_message; }
    // The draft's id as upper-case UUID text: the next message's mid.
    QString idText() const;

    ChatModel *model() const { return m_model; }
    void setModel(ChatModel *model);
    // The same, the model kept until another is set or the draft goes.
    void setSharedModel(std::shared_ptr<ChatModel> model);

    // A new id, no text, no attachments, the current time.
    Q_INVOKABLE void reset();

    // How the local file is uploaded; the model's upload() unless set.
    using Uploader = std::function<QCoro::Task<AttachData>(std::shared_ptr<BaseAttachment>, std::optional<QUrl>)>;
    void setUploader(Uploader uploader) { m_uploader = std::move(uploader); }

    // What becomes of the local file once its upload is answered, awaited before
    // the message shows the server's copy: the upload's answer and the file.
    using Uploaded = std::function<QCoro::Task<>(AttachData uploaded, QUrl localUrl)>;

    // The hand-over described above, `onUploaded` called once the upload is
    // answered. Completes once the message is sent or has turned error; never
    // throws. True when the file was uploaded and the message sent (the local
    // file is no longer needed); false after a failed upload or without a model.
    QCoro::Task<bool> sendAttachment(
        std::shared_ptr<BaseAttachment> attachment, QUrl localUrl, Uploaded onUploaded = {});

Q_SIGNALS:
    void idChanged();
    void modelChanged();

private:
    DraftMessage m_message;
    QPointer<ChatModel> m_model;
    std::shared_ptr<ChatModel> m_keptModel;
    Uploader m_uploader;
};

} // namespace mivora
