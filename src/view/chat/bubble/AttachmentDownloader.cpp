/*
 * Brings chat attachments into one folder and finds them there again. downloadFile() answers from
 * disk if it can, else joins the fetch running for the same URL or starts one. fetch() has the
 * loader write the body to a file of its own, which a worker then decodes or copies to the target.
 * keepOwnCopy() moves a local file to that same target, so that it need not be downloaded.
 * storeLocalCopy() and openPreview() build on downloadFile() and hand its result to the attachment
 * or to the preview slots.
 */
#include "view/chat/bubble/AttachmentDownloader.h"

#include "core/Futures.h"
#include "core/Urls.h"
#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "network/ClientError.h"
#include "network/Compression.h"
#include "network/DataLoader.h"
#include "network/NetworkService.h"
#include "persistence/FileSystemError.h"
#include "persistence/FileWriter.h"
#include "persistence/SceneStorage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <filesystem>
#include <limits>
#include <system_error>

namespace mivora {

namespace {

const QString quickPreviewSlot = QStringLiteral("quickPreview");
const QString quickPreviewTitleSlot = QStringLiteral("quickPreviewTitle");

// Whether `url` is an existing file inside `folder`.
bool isOwnFile(const QUrl &url, const QUrl &folder)
{
    if (!url.isLocalFile())
        return false;
    // Canonical paths have links and ".." resolved, so a link inside the folder that leads out of
    // it does not count as inside. They are empty for a missing file. The added slash keeps a
    // sibling "docs2" from passing as part of "docs".
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString root = QFileInfo(folder.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

// The remote URL of an image, video or file attachment; none for other kinds.
std::optional<QUrl> remoteUrlOf(const AttachData &attachment)
{
    if (const auto image = attachment.as<ImageAttachment>())
        return image->url;
    if (const auto video = attachment.as<VideoAttachment>())
        return video->url;
    if (const auto file = attachment.as<FileAttachment>())
        return file->url;
    return std::nullopt;
}

// The size an image, video or file attachment's message declares; none when it declares none or 0.
std::optional<quint64> declaredSizeOf(const AttachData &attachment)
{
    std::optional<quint64> size;
    if (const auto image = attachment.as<ImageAttachment>())
        size = image->filesize;
    else if (const auto video = attachment.as<VideoAttachment>())
        size = video->length;
    else if (const auto file = attachment.as<FileAttachment>())
        size = file->filesize;
    // A declared 0 is treated as unknown; an empty optional is not equal to 0 and is returned
    // empty as it is.
    return size == quint64(0) ? std::nullopt : size;
}

// Copies `source` to `target` whole, in chunks. Throws ClientError or FileSystemError.
void copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ClientError(in.errorString());
    FileWriter out(target);
    QByteArray chunk;
    while (!(chunk = in.read(256 * 1024)).isEmpty())
        out.write(chunk);
    // read() gives an empty array at the end and on an error alike, so the error state has to be
    // asked before the copy is committed.
    if (in.error() != QFileDevice::NoError)
        throw ClientError(in.errorString());
    out.commit();
}

std::filesystem::path fileSystemPath(const QString &path)
{
    // encodeName() gives the bytes Qt itself uses for the name, so std::filesystem and QFile mean
    // the same file.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Moves the regular file `source` to `target` whole (its folder made): renamed,
// else, on another file system, copied through a temporary file that takes the
// target's name only once every byte is in, then `source` removed. The size
// moved; nothing (logged) when `source` is no regular file or the move failed,
// `source` then left as it was and nothing written at `target`.
std::optional<quint64> moveWhole(const QString &source, const QString &target)
{
    const auto fail = [&](const QString &reason) {
        sharedLoggerService().global->error(QStringLiteral("Keeping own file failed: ") + reason);
        return std::nullopt;
    };
    const QFileInfo from(source);
    // Links are ruled out separately because isFile() follows them: a link to a regular file would
    // pass, and the rename would then move the link and not its bytes.
    if (from.isSymLink() || !from.isFile())
        return fail(QStringLiteral("not a regular file: ") + source);
    // Taken before the move, since the source path may name nothing afterwards; a copy is also
    // checked against it.
    const qint64 size = from.size();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of ") + target);
    std::error_code renamed;
    std::filesystem::rename(fileSystemPath(source), fileSystemPath(target), renamed);
    if (!renamed)
        return quint64(size);
    // This one error, a rename across file systems, leads on to the copy below; the others end the
    // move.
    if (renamed != std::errc::cross_device_link)
        return fail(QString::fromStdString(renamed.message()));
    try {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw ClientError(in.errorString());
        FileWriter out(target);
        qint64 copied = 0;
        QByteArray chunk;
        while (!(chunk = in.read(256 * 1024)).isEmpty()) {
            out.write(chunk);
            copied += chunk.size();
        }
        // A read cut short ends like the file's end: the count tells.
        if (in.error() != QFileDevice::NoError || copied != size)
            throw ClientError(QStringLiteral("%1 of %2 bytes copied").arg(copied).arg(size));
        out.commit();
    } catch (const ClientError &error) {
        return fail(error.localizedDescription());
    } catch (const FileSystemError &error) {
        return fail(error.localizedDescription());
    }
    // The target is complete by now, so a source that cannot be removed is logged and the move
    // still counts as done.
    if (!QFile::remove(source))
        sharedLoggerService().global->error(QStringLiteral("Keeping own file: the copy stays at ") + source);
    return quint64(size);
}

// The worker's part of a fetch: the fetched file (in the loader's folder) decoded
// or kept, written to `target`; the loader's file removed.
CompressionError invalidPath(const QUrl &folder, const QString &fileName)
{
    return CompressionError::invalidFilePath(
        QUrl::fromLocalFile(folder.toLocalFile() + QLatin1Char('/')).toString() + fileName);
}

// Failures in storing come back as an exception_ptr in the outcome instead of being thrown, so
// that the worker still settles the promise. Data with a known decoded size within maxDecoded is
// stored decoded; the rest, including data that fails to decode, is stored byte for byte.
AttachmentDownloader::Outcome keepFetched(
    const QString &fetched, const QUrl &target, quint64 maxDecoded, const QString &responseText)
{
    // Runs on each way out, after the files opened in the try block have been closed.
    const auto removeFetched = qScopeGuard([&] { QFile::remove(fetched); });
    const QString fileName = target.fileName();
    const QUrl folder = target.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    try {
        QFile in(fetched);
        if (!in.open(QIODevice::ReadOnly))
            throw ClientError(in.errorString());
        const qint64 before = in.size();
        // Stays -1 until decoded bytes have been saved; that value selects the plain copy further
        // down and also appears in the log line.
        qint64 after = -1;
        QUrl written;
        quint64 count = 0;
        // peek() does not move the read position, so readAll() below still gets the file from its
        // first byte.
        const QByteArray magic = in.peek(4);
        std::optional<quint64> decodedSize;
        // Just files that begin like this are read into memory whole; the others are copied in
        // chunks.
        if (magic.startsWith("bvx"))
            decodedSize = lzfseDecodedSize(in.readAll());
        in.close();
        // Compared before decompress() is called, so a small file that unfolds to a huge one is
        // kept compressed. With a limit of 100, a size of 100 is decoded and 101 is not.
        if (decodedSize && *decodedSize > maxDecoded) {
            sharedLoggerService().global->debug(
                QStringLiteral("Decoded size %1 is over the limit %2: kept as fetched")
                    .arg(*decodedSize)
                    .arg(maxDecoded));
        } else if (decodedSize) {
            QFile again(fetched);
            if (again.open(QIODevice::ReadOnly)) {
                try {
                    const QByteArray decoded = decompress(again.readAll());
                    written = AttachmentDownloader::saveToDocuments(decoded, fileName, folder);
                    after = decoded.size();
                    count = quint64(decoded.size());
                } catch (const CompressionError &error) {
                    // A target that could not be written ends the fetch. Any other kind means that
                    // the data did not decode, and with `after` still -1 it is kept as fetched.
                    if (error.kind() == CompressionError::Kind::invalidFilePath)
                        throw;
                }
            }
        }
        if (after < 0) {
            QDir().mkpath(folder.toLocalFile());
            try {
                copyFile(fetched, target.toLocalFile());
            } catch (const Error &error) {
                sharedLoggerService().global->error(
                    QStringLiteral("Saving file resulted in error: ") + error.localizedDescription());
                // The same error that saveToDocuments() throws, so a failed write looks alike for
                // decoded and plain files.
                throw invalidPath(folder, fileName);
            }
            written = target;
            count = quint64(before);
        }
        sharedLoggerService().global->debug(QStringLiteral("File downloaded to: ") + written.toString()
            + QStringLiteral(" \n with size before: ") + QString::number(before) + QStringLiteral(" after: ")
            + QString::number(after) + QStringLiteral(" \n responce ") + responseText);
        return DownloadedFile {written, count};
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("Failed to load file: ") + describeError(std::current_exception()));
        return std::current_exception();
    }
}

// Set by shared() and cleared by the destructor of the instance it points to, so a call after that
// makes a new one.
AttachmentDownloader *sharedDownloader = nullptr;

} // namespace

AttachmentDownloader::AttachmentDownloader(QNetworkAccessManager *session, QObject *parent)
    : QObject(parent)
    , m_session(session ? session : NetworkService::downloadSession())
    , m_loader(new DataLoader(m_session, this))
    , m_folder(urls::documents())
{ }

AttachmentDownloader::~AttachmentDownloader()
{
    // A downloader made directly is not the shared one and must leave the pointer alone.
    if (sharedDownloader == this)
        sharedDownloader = nullptr;
    // Its running fetches end (cancelled) while what their completions use is still here.
    delete m_loader;
}

AttachmentDownloader *AttachmentDownloader::shared()
{
    if (!sharedDownloader)
        sharedDownloader = new AttachmentDownloader(nullptr, QCoreApplication::instance());
    return sharedDownloader;
}

void AttachmentDownloader::setSceneStorage(std::shared_ptr<SceneStorage> storage)
{
    m_storage = std::move(storage);
}

QUrl AttachmentDownloader::localFileFor(const QUrl &url) const
{
    // The digest of the whole URL names a folder, and the last part of its path names the file in
    // it. So photo.jpg?v=1 and photo.jpg?v=2 do not collide, and the same URL leads to the same
    // place in later runs while the folder is the same.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
    // Decoded before the split, so an encoded slash separates too: "/a/b%2Fc.png" gives "c.png".
    QString last = url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    return QUrl::fromLocalFile(
        QDir(m_folder.toLocalFile()).filePath(digest + QLatin1Char('/') + shortFileName(safeFileName(last))));
}

QUrl AttachmentDownloader::saveToDocuments(
    const QByteArray &bytes, const QString &fileName, const QUrl &folder)
{
    const QString folderPath = folder.toLocalFile();
    // Logs the reason, which the returned error does not carry, and leaves the throwing to the
    // caller.
    const auto refuse = [&](const QString &reason) {
        sharedLoggerService().global->error(QStringLiteral("Saving file resulted in error: ") + reason);
        return invalidPath(folder, fileName);
    };
    // The name has to stay a single path part: ".." or a separator could put the file outside the
    // folder, and a zero character could end the path early for the system.
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(QLatin1Char('/'))
        || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        throw refuse(QStringLiteral("not a file name inside the folder"));
    if (!QDir().mkpath(folderPath))
        throw refuse(QStringLiteral("cannot make the folder"));
    // A name of FileWriter's temporaries would be taken for a dead one and removed: made safe.
    const QString name = FileWriter::isTemporaryName(fileName) ? safeFileName(fileName) : fileName;
    const QString target = QDir(folderPath).filePath(shortFileName(name));
    try {
        FileWriter::writeFile(target, bytes);
    } catch (const FileSystemError &error) {
        throw refuse(error.localizedDescription());
    }
    return QUrl::fromLocalFile(target);
}

quint64 AttachmentDownloader::fileCap(std::optional<quint64> declaredSize) const
{
    // Without a useful declaration the general limit applies. A value at or above the limit never
    // enters the sum below, where a huge one could wrap round.
    if (!declaredSize || *declaredSize == 0 || *declaredSize >= maxFileSize)
        return maxFileSize;
    // The slack is a sixteenth plus 64 KiB: a declared 1600000 allows 1600000 + 100000 + 65536 =
    // 1765536 bytes, if the limit is not lower.
    return std::min(maxFileSize, *declaredSize + *declaredSize / 16 + 64 * 1024);
}

QFuture<AttachmentDownloader::Outcome> AttachmentDownloader::fetch(
    const QUrl &url, const QUrl &target, quint64 cap)
{
    // Shared because a QPromise can be moved but not copied, while `settle` is copied into the
    // handlers. If they are all dropped unsettled, the promise's destructor cancels the future,
    // and downloadFile() finds no result.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    const auto settle = [promise](Outcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    ++m_fetchCount;
    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_loader->downloadTask(
        request,
        [this, settle, url, target, maxDecoded = maxDecodedSize](DownloadResult result) {
            if (const auto *failed = std::get_if<DataLoaderError>(&result)) {
                sharedLoggerService().global->error(
                    QStringLiteral("Failed to load file: ") + describeError(failed->error));
                // Freed before settling: whoever waits may ask for the URL again at once and must
                // then start a new fetch, not join the failed one.
                m_running.remove(url);
                settle(failed->error);
                return;
            }
            const auto &response = std::get<Response<QUrl>>(result);
            // A response without a status counts as 0 and so fails the range check below.
            const int status = response.statusCode().value_or(0);
            const QString fetched = response.location().toLocalFile();
            if (status < 200 || status > 299) {
                // The body of an error answer is in a file as well, and keepFetched(), which would
                // remove it, is not reached on this way out.
                QFile::remove(fetched);
                const auto error = std::make_exception_ptr(
                    ClientError(QStringLiteral("The server answered %1").arg(status)));
                sharedLoggerService().global->error(
                    QStringLiteral("Failed to load file: ") + describeError(error));
                m_running.remove(url);
                settle(error);
                return;
            }
            // Only what cannot carry a secret: the status and the content type.
            const QString responseText
                = QStringLiteral("status %1, %2").arg(status).arg(response.response.mimeType());
            // Written before the URL is free again: a second request finds the copy.
            const auto keeping = QtConcurrent::run([settle, fetched, target, maxDecoded, responseText] {
                // Works on copies alone and does not touch the downloader, which may be destroyed
                // while the worker runs.
                settle(keepFetched(fetched, target, maxDecoded, responseText));
            });
            whenReady(keeping, this, [this, url] { m_running.remove(url); });
        },
        {}, {}, qint64(std::min<quint64>(cap, std::numeric_limits<qint64>::max())));
    return future;
}

QCoro::Task<DownloadedFile> AttachmentDownloader::downloadFile(QUrl url, std::optional<quint64> declaredSize)
{
    // A file already in the folder is its own answer; other local paths go on to the web check and
    // are refused there.
    if (isOwnFile(url, m_folder))
        co_return DownloadedFile {url, quint64(QFileInfo(url.toLocalFile()).size())};
    if (!urls::isWebUrl(url)) {
        const auto error
            = std::make_exception_ptr(ClientError(QStringLiteral("Not a web URL: ") + url.scheme()));
        sharedLoggerService().global->error(QStringLiteral("Failed to load file: ") + describeError(error));
        std::rethrow_exception(error);
    }
    const QUrl target = localFileFor(url);
    // Being there is all that makes a hit, so a file may take the target's name only once it is
    // complete.
    if (QFileInfo::exists(target.toLocalFile()))
        co_return DownloadedFile {target, quint64(QFileInfo(target.toLocalFile()).size())};
    // One fetch serves all who ask for the URL while it runs; the cap comes from the declared size
    // of the caller who started it.
    QFuture<Outcome> running = m_running.value(url);
    if (!running.isValid()) {
        running = fetch(url, target, fileCap(declaredSize));
        // A fetch that failed during the call has already taken its URL out of m_running; inserted
        // now, the entry would stay and later callers would join the failure.
        if (!running.isFinished())
            m_running.insert(url, running);
    }
    // Waiting on a QFuture<void> asks for no result, which a cancelled fetch does not have.
    co_await QFuture<void>(running);
    // A downloader that went away with the fetch leaves no result.
    if (running.resultCount() == 0)
        throw ClientError(QStringLiteral("The download was cancelled"));
    // Copied and not taken, since several callers may be waiting on the same future.
    const Outcome outcome = running.result();
    if (const auto *error = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*error);
    co_return std::get<DownloadedFile>(outcome);
}

// Moves `file` to the place where downloadFile() looks for the attachment's remote URL. After a
// success the old path should no longer be used; without one the result is empty.
QCoro::Task<std::optional<DownloadedFile>> AttachmentDownloader::keepOwnCopy(AttachData uploaded, QUrl file)
{
    const std::optional<QUrl> remote = remoteUrlOf(uploaded);
    const QString folder = m_folder.isLocalFile() ? m_folder.toLocalFile() : QString();
    // A running fetch is going to write the same target, so the move gives way to it.
    if (!remote || !urls::isWebUrl(*remote) || !file.isLocalFile() || !QDir::isAbsolutePath(folder)
        || m_running.contains(*remote))
        co_return std::nullopt;
    const QString target = localFileFor(*remote).toLocalFile();
    const QString source = file.toLocalFile();
    // Checked on the worker too: a copy that came meanwhile is not replaced.
    QFuture<std::optional<quint64>> moving = QtConcurrent::run([source, target]() -> std::optional<quint64> {
        if (QFileInfo::exists(target))
            return std::nullopt;
        return moveWhole(source, target);
    });
    const std::optional<quint64> moved = co_await moving;
    if (!moved)
        co_return std::nullopt;
    const QUrl copy = QUrl::fromLocalFile(target);
    // A file attachment gets no local URL here; downloadFile() finds its copy by the remote URL.
    if (const auto image = uploaded.as<ImageAttachment>())
        image->setLocal(copy, *moved);
    else if (const auto video = uploaded.as<VideoAttachment>())
        video->setLocal(copy, *moved);
    co_return DownloadedFile {copy, *moved};
}

// Gives an image or video its local copy. Failures to fetch are logged and not passed on, so the
// attachment goes on being drawn from its remote URL.
QCoro::Task<> AttachmentDownloader::storeLocalCopy(AttachData attachment, QPointer<QObject> context)
{
    const std::optional<QUrl> remote = remoteUrlOf(attachment);
    if (!remote || attachment.type() == AttachType::file)
        co_return;
    if (drawnUrl(attachment) != *remote)
        co_return; // the copy is there
    try {
        const DownloadedFile file = co_await downloadFile(*remote, declaredSizeOf(attachment));
        // The context may have been destroyed during the wait. The attachment is then left alone,
        // but the file stays in the folder for the next request.
        if (!context)
            co_return;
        if (const auto image = attachment.as<ImageAttachment>())
            image->setLocal(file.url, file.byteCount);
        else if (const auto video = attachment.as<VideoAttachment>())
            video->setLocal(file.url, file.byteCount);
    } catch (...) {
        sharedLoggerService().global->error(QStringLiteral("Failed to makeThumbnail file: ")
                + remote->toString() + QLatin1Char(' ') + describeError(std::current_exception()),
            std::current_exception());
    }
}

// True once both preview slots are written. A failed download is logged to the given logger and
// gives false, as does a context that has gone.
QCoro::Task<bool> AttachmentDownloader::openPreview(
    AttachData attachment, std::shared_ptr<ChatLogger> logger, QPointer<QObject> context)
{
    const std::optional<QUrl> remote = remoteUrlOf(attachment);
    if (!remote)
        co_return false;
    try {
        const DownloadedFile file = co_await downloadFile(*remote, declaredSizeOf(attachment));
        // Turns a file that has disappeared since the download into a logged error, before its
        // path reaches the preview slot.
        if (!QFileInfo::exists(file.url.toLocalFile()))
            throw ClientError(QStringLiteral("Failed to makeThumbnail file: ") + remote->toString());
        if (!context)
            co_return false;
        writeQuickPreview(file.url.toLocalFile(), attachment.shownName());
        co_return true;
    } catch (...) {
        logger->error(QStringLiteral("Failed to makeThumbnail file: ") + remote->toString() + QLatin1Char(' ')
                + describeError(std::current_exception()),
            std::current_exception());
        co_return false;
    }
}

void AttachmentDownloader::writeQuickPreview(const QString &path, const QString &title)
{
    // Made on first use if setSceneStorage() has supplied none.
    if (!m_storage)
        m_storage = std::make_shared<SceneStorage>();
    // Known before the slot tells its readers.
    m_storage->setText(quickPreviewTitleSlot, title);
    m_storage->setText(quickPreviewSlot, path);
}

bool AttachmentDownloader::isAllowed(const QUrl &url) const
{
    // The same two kinds of URL that downloadFile() accepts.
    return urls::isWebUrl(url) || isOwnFile(url, m_folder);
}

// The local copy if it is on disk, else the remote URL; an empty URL for kinds other than image
// and video. The disk is asked on each call, so an attachment whose copy was deleted falls back to
// its remote URL, and storeLocalCopy() then fetches it again.
QUrl drawnUrl(const AttachData &attachment)
{
    std::optional<QUrl> local;
    QUrl own;
    if (const auto image = attachment.as<ImageAttachment>()) {
        local = image->localUrl;
        own = image->url;
    } else if (const auto video = attachment.as<VideoAttachment>()) {
        local = video->localUrl;
        own = video->url;
    }
    if (local && local->isLocalFile() && QFileInfo::exists(local->toLocalFile()))
        return *local;
    return own;
}

} // namespace mivora

#include "moc_AttachmentDownloader.cpp"
