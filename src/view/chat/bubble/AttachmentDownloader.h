#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "logging/ChatLogger.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace mivora {

class DataLoader;
class SceneStorage;

// A file fetched for an attachment: where it lies and how many bytes it holds.
struct DownloadedFile
{
    QUrl url;
    quint64 byteCount = 0;
};

// Local copies of attachment files and their hand-off to quick look. A copy of a
// URL lives in <folder>/<hex digest of the URL>/<last path component, made safe>,
// so two URLs with one file name keep two files. Only http(s) URLs are fetched
// (one GET, no Authorization, on the library's download session), only whole 2xx
// answers are kept (a body cut off is the transport error: no copy), and only
// bodies within the file's cap (maxFileSize, or the size its message declares):
// a larger one, or a server that sends nothing for a minute, fails the fetch
// and leaves no file (TransferLimits); a URL that already has its copy, or a
// file of our own folder, is not fetched again; one fetch per URL runs at a time. An LZFSE body is kept
// decoded when its decoded size is within `maxDecodedSize`, else as fetched. Fetching on the session's
// thread, decoding and writing on workers. Use from the GUI thread.
class MIVORA_EXPORT AttachmentDownloader : public QObject
{
    Q_OBJECT

public:
    using Outcome = std::variant<DownloadedFile, std::exception_ptr>;

    // A null session means NetworkService::downloadSession().
    explicit AttachmentDownloader(QNetworkAccessManager *session = nullptr, QObject *parent = nullptr);
    ~AttachmentDownloader() override;

    // The process's downloader (GUI thread), over urls::documents() and the main
    // scene's storage.
    static AttachmentDownloader *shared();

    // Where copies go (default urls::documents()).
    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl &folder) { m_folder = folder; }
    // Where openPreview() writes the "quickPreview" slot (default the main scene's).
    void setSceneStorage(std::shared_ptr<SceneStorage> storage);
    std::shared_ptr<SceneStorage> sceneStorage() const { return m_storage; }
    quint64 maxDecodedSize = 256ull * 1024 * 1024;
    // The largest file fetched: where the message declares no size, and above any size it declares.
    quint64 maxFileSize = 512ull * 1024 * 1024;
    // The cap of a file whose message declares `declaredSize` bytes (none or 0:
    // no size): that size and a sixteenth more (a server may send a little more
    // than the sender counted), within maxFileSize.
    quint64 fileCap(std::optional<quint64> declaredSize) const;

    // The local file for `url` (existing or not): a folder of the URL's own
    // digest holding the URL's last segment made a safe name of at most 255
    // bytes (safeFileName, shortFileName).
    QUrl localFileFor(const QUrl &url) const;

    // The file of `url` on this device: its copy when there is one, else fetched,
    // within fileCap(declaredSize) bytes. Throws the transport error (URLError
    // for a body over the cap or a server that stalls), ClientError for a refused
    // URL or a non-2xx answer, CompressionError::invalidFilePath when the file
    // cannot be written.
    QCoro::Task<DownloadedFile> downloadFile(QUrl url, std::optional<quint64> declaredSize = std::nullopt);

    // Writes `bytes` atomically as `fileName` directly inside `folder` (made when
    // missing), shortened to 255 bytes (shortFileName); answers the file's URL.
    // A name of the form of FileWriter's temporaries is made safe (safeFileName).
    // Refuses "", ".", ".." and names with a separator. Throws
    // CompressionError::invalidFilePath. Any thread.
    static QUrl saveToDocuments(const QByteArray &bytes, const QString &fileName, const QUrl &folder);

    // Makes `file`, the user's own file of which `uploaded` is the upload's
    // answer, the local copy of `uploaded`'s server URL (the bytes are the
    // same), so that URL is not fetched back: moved into place (renamed; on
    // another file system copied whole, checked, then removed), and an image or
    // video attachment pointed at it (setLocal, its size kept). Nothing moves
    // when the URL is no http(s) URL, `file` is no regular file (a link is not
    // followed), the URL has a copy or a fetch already, or the move fails:
    // `file` then stays where it was and the URL is fetched when asked for. The
    // copy when one was made. The file work runs on a worker.
    QCoro::Task<std::optional<DownloadedFile>> keepOwnCopy(AttachData uploaded, QUrl file);

    // Points an image or video attachment at its local copy (fetched when it has
    // none); a failure is logged on the global logger. Nothing is written once
    // `context` is gone.
    QCoro::Task<> storeLocalCopy(AttachData attachment, QPointer<QObject> context);
    // Fetches an image or file attachment and writes the copy's path into the
    // "quickPreview" slot; a failure is logged on `logger` ("Failed to makeThumbnail
    // file: "). True when the slot was written. Nothing is written once `context`
    // is gone.
    QCoro::Task<bool> openPreview(
        AttachData attachment, std::shared_ptr<ChatLogger> logger, QPointer<QObject> context);

    // Writes `path` into the "quickPreview" slot and `title` beside it (the
    // "quickPreviewTitle" slot, written first): the chat screen previews the
    // file, titled `title` when that is not empty.
    void writeQuickPreview(const QString &path, const QString &title = {});
    // Whether `url` may be fetched or played: http(s), or a file of our folder.
    bool isAllowed(const QUrl &url) const;

    // Fetches started (not joined or served from a copy); for tests.
    int fetchCount() const { return m_fetchCount; }

private:
    QFuture<Outcome> fetch(const QUrl &url, const QUrl &target, quint64 cap);

    QPointer<QNetworkAccessManager> m_session;
    DataLoader *m_loader = nullptr;
    QUrl m_folder;
    std::shared_ptr<SceneStorage> m_storage;
    QHash<QUrl, QFuture<Outcome>> m_running;
    int m_fetchCount = 0;
};

// The URL an image or video attachment is drawn from: its local copy when that
// file exists, else its own URL.
MIVORA_EXPORT QUrl drawnUrl(const AttachData &attachment);

} // namespace mivora
