#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "network/FileUploadService.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

// Uploads the local file of a picked attachment before its message is sent.
//
// Images, videos and files (chosen by the attachment's class, not its `type`)
// are read from `localUrl` (else from the attachment's own URL) on a worker
// thread and posted to the server's "upload" endpoint; the result is a new
// attachment of the same kind that points at the server's copy:
//   image  url = server's, filename and mid kept, thumbnail = the local URL,
//          progress 100, no filesize;
//   video  url = server's, filename and mid kept, thumbnail = the local URL,
//          length = the local file's size (else the attachment's, else the
//          bytes read);
//   file   url = server's, filename = the server URL's last path component,
//          mid kept, progress 100 (the upload names the file by the
//          attachment's filename, else the local file's name).
// Other kinds are not uploaded: the result is the attachment read back from
// its own JSON form.
//
// Only a local file is read: another URL or a missing file fails. The type
// sent along is the file's extension when it names a known MIME type, else the
// file's detected type. An answer whose "fileUrl" is not an absolute http(s)
// URL fails with NetworkError invalidURL ("File Url is empty: "). Every
// failure is logged ("BaseAttachment Upload failed: ") and thrown; a success
// posts the in-process notification named by the result's kind, whose object
// is {"UploadedAttachment": the result's JSON form}.
//
// Call on the GUI thread; the file is read and sent off it. Calls share
// nothing and may run at once.
class MIVORA_EXPORT AttachmentUpload
{
public:
    // Posts bytes under a file name with a type hint; answers the "fileUrl" text.
    using Uploader = std::function<QCoro::Task<QString>(QByteArray data, QString filename, QString typeHint)>;

    // Through FileUploadService.
    AttachmentUpload();
    explicit AttachmentUpload(Uploader uploader);

    QCoro::Task<AttachData> upload(
        std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl) const;

    // The type hint of a local file: its extension when a MIME type has it,
    // else its detected type's name when a MIME type has that, else the
    // extension (which the upload then refuses).
    static QString typeHint(const QString &path);

private:
    QCoro::Task<AttachData> uploadByKind(
        std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl) const;

    Uploader m_uploader;
};

} // namespace mivora
