/*
 * Turns a picked attachment into one that points at the server's copy of its file. upload() wraps
 * the whole run: it logs and rethrows a failure, or announces the result. Inside, uploadByKind()
 * passes plain values from step to step: planFor() picks the kind and the source URL, read()
 * fetches the bytes on a pool thread, prepare() compresses them and settles name and sizes, the
 * uploader sends them, and uploaded() checks the answer and builds the new attachment. An
 * attachment of another class leaves after the first step and only makes a round trip through
 * JSON.
 */
#include "session/AttachmentUpload.h"

#include "attachments/MIMEType.h"
#include "core/NotificationCenter.h"
#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "network/ClientError.h"
#include "network/Compression.h"
#include "network/NetworkError.h"
#include "persistence/FileSystemError.h"
#include "session/Glyphs_p.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

ChatLogger &uploadLog()
{
    return *sharedLoggerService().global;
}

QString pretty(const AttachData &attachment)
{
    return prettyPrintedJSONString(attachment);
}

// An absent size prints as "nil", so a log line tells an unknown size from an empty file, which
// prints as "0".
QString sizeText(const std::optional<quint64> &size)
{
    return size ? QString::number(*size) : QStringLiteral("nil");
}

// A local file's bytes and what the upload needs to know of it.
struct LocalFile
{
    QByteArray bytes;
    // Filled once the bytes are read, so an empty file gives 0 rather than no value; prepare()
    // turns to the attachment's own figure only when this is absent.
    std::optional<quint64> size;
    QString name;
    QString typeHint;
    // Null after a good read. Otherwise the other members may be partly filled and must not be
    // used; read() checks this first.
    std::exception_ptr failure;
};

// Runs on a pool thread and hands every error back as a value in `failure` instead of letting it
// leave the function.
LocalFile readLocalFile(const QUrl &url)
{
    LocalFile file;
    try {
        // The error names the URL without user info and query, since upload() logs the failure and
        // those parts can carry credentials.
        if (!url.isLocalFile()) {
            throw FileSystemError(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                QStringLiteral("read"), QStringLiteral("it is not a local file"));
        }
        const QString path = url.toLocalFile();
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            throw FileSystemError(path, QStringLiteral("opened"), input.errorString());
        file.bytes = input.readAll();
        // readAll() has no error result of its own: after a failure it just returns what it got,
        // so only error() tells a cut-off read from a complete one.
        if (input.error() != QFileDevice::NoError)
            throw FileSystemError(path, QStringLiteral("read"), input.errorString());
        const QFileInfo info(path);
        file.size = quint64(info.size());
        file.name = info.fileName();
        file.typeHint = AttachmentUpload::typeHint(path);
    } catch (...) {
        file.failure = std::current_exception();
    }
    return file;
}

// Reads the file on a worker thread; throws what the read threw.
QCoro::Task<LocalFile> read(QUrl url)
{
    // The URL is captured by value, so the worker shares no variable with this coroutine.
    QFuture<LocalFile> reading = QtConcurrent::run([url] { return readLocalFile(url); });
    LocalFile file = co_await reading;
    // Thrown again in the awaiting coroutine, with its original type, so it reaches the catch in
    // upload() like an error of any other step.
    if (file.failure)
        std::rethrow_exception(file.failure);
    co_return file;
}

// The server's file URL: an absolute http(s) URL, else invalidURL (logged).
QUrl serverUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        const NetworkError error = NetworkError::invalidURL(text);
        uploadLog().error(QStringLiteral("File Url is empty: ") + text, std::make_exception_ptr(error));
        throw error;
    }
    return url;
}

QString mimeTypeOf(const QString &extension)
{
    return MIMEType::fromPathExtension(extension).id();
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// await. The answer is returned as raw text; uploaded() has it checked by serverUrl().
QCoro::Task<QString> uploadThroughService(QByteArray data, QString filename, QString typeHint)
{
    auto uploading
        = FileUploadService::upload(std::move(data), std::move(filename), std::move(typeHint), &mimeTypeOf);
    const FileUploadOutput output = co_await std::move(uploading);
    co_return output.fileUrl;
}

// The notification is named by the result's kind, so a receiver subscribes per kind and finds the
// JSON form under "UploadedAttachment".
void announce(const AttachData &result)
{
    QVariant object;
    try {
        object = JSON(JSONEncoder().encodeToValue(result)).toVariant();
    } catch (...) {
        // The file is already on the server at this point, so a result that cannot be encoded does
        // not fail the upload: receivers get an empty map instead.
        object = QVariantMap();
    }
    NotificationCenter::default_().post(
        toString(result.type()), QVariantMap {{QStringLiteral("UploadedAttachment"), object}});
}

// What an image, video or file upload works from.
struct Plan
{
    // Follows the attachment's class even when its `type` says otherwise. The static casts in
    // prepare() and uploaded() rely on this match, so a new kind needs a branch in all three
    // functions.
    AttachType kind;
    std::shared_ptr<BaseAttachment> given;
    // The file to read; for images and videos it also becomes the thumbnail of the result.
    QUrl local;
};

// The bytes to send and the name to send them under.
struct Prepared
{
    QByteArray data;
    QString filename;
    // Videos: the length of the uploaded copy.
    quint64 length = 0;
    // Pictures and files: the size of the picked file.
    std::optional<quint64> size;
};

// Logs what arrived; nothing for the kinds that are not uploaded.
std::optional<Plan> planFor(
    const std::shared_ptr<BaseAttachment> &attachment, const std::optional<QUrl> &localUrl)
{
    // Serves the log text alone. Without a `localUrl` the warnings show the current directory,
    // while the plan takes the attachment's own URL.
    const QString givenText = localUrl ? localUrl->toString() : urls::currentDirectory().toString();
    if (const auto image = std::dynamic_pointer_cast<ImageAttachment>(attachment)) {
        uploadLog().success(glyphs::of(0x10031E) + QStringLiteral(" Got Image attachment: ") + pretty(image));
        // An absent `localUrl` compares unequal to every URL, so a wrong `type` is then reported
        // too. The mismatch is only logged and the upload goes on as an image.
        if (image->type != AttachType::image && localUrl != image->url) {
            uploadLog().warning(QStringLiteral("AKHTUNG! imageAttachment.type != .image == ")
                + toString(image->type) + QStringLiteral(" \n localPath ") + givenText
                + QStringLiteral(" != imageUrl: ") + image->url.toString());
        }
        return Plan {AttachType::image, attachment, localUrl.value_or(image->url)};
    }
    if (const auto video = std::dynamic_pointer_cast<VideoAttachment>(attachment)) {
        uploadLog().success(glyphs::of(0x100423) + QStringLiteral(" Got Video attachment: ") + pretty(video));
        if (video->type != AttachType::video && localUrl != video->url) {
            const QString given = localUrl ? localUrl->toString() : QStringLiteral("nil");
            uploadLog().warning(QStringLiteral("AKHTUNG! Video Attachment.type != .video == ")
                + toString(video->type) + QStringLiteral(" \n localPath ") + given
                + QStringLiteral(" != videoUrl: ") + video->url.toString());
        }
        return Plan {AttachType::video, attachment, localUrl.value_or(video->url)};
    }
    if (const auto file = std::dynamic_pointer_cast<FileAttachment>(attachment)) {
        uploadLog().success(glyphs::of(0x100927) + QStringLiteral(" Got File attachment: ") + pretty(file));
        if (file->type != AttachType::file && localUrl != file->url) {
            uploadLog().warning(QStringLiteral("AKHTUNG! fileAttachment.type != .file == ") + toString(file->type)
                + QStringLiteral(" \n localPath ") + givenText + QStringLiteral(" != fileUrl: ")
                + file->url.toString());
        }
        return Plan {AttachType::file, attachment, localUrl.value_or(file->url)};
    }
    return std::nullopt;
}

// Location, contact, product: the attachment read back from its own JSON form.
AttachData notUploaded(const std::shared_ptr<BaseAttachment> &attachment)
{
    // Encoding and decoding give a fresh object that shares nothing with the one passed in; an
    // attachment that does not survive the trip makes the upload fail.
    const AttachData given = toAttachData(attachment);
    if (attachment->type == AttachType::contact || attachment->type == AttachType::location)
        uploadLog().success(QStringLiteral("Got other attachment: ") + pretty(given));
    else
        uploadLog().warning(QStringLiteral("AKHTUNG! Unknown attachment type: ") + toString(attachment->type)
            + QLatin1Char(' ') + pretty(given));
    return JSONDecoder().decode<AttachData>(jsonData(given));
}

// Needs a file whose `failure` is null. Each branch sends compressed bytes but reports sizes of
// the file as it was picked.
Prepared prepare(const Plan &plan, const LocalFile &file)
{
    Prepared prepared;
    switch (plan.kind) {
    case AttachType::image: {
        const auto image = std::static_pointer_cast<ImageAttachment>(plan.given);
        uploadLog().debug(QStringLiteral("filesize is: ") + sizeText(file.size ? file.size : image->filesize)
            + QStringLiteral(" bytes"));
        prepared.data = compress(file.bytes);
        uploadLog().debug(QStringLiteral("Data size: ") + QString::number(file.bytes.size())
            + QStringLiteral(" == ") + QString::number(prepared.data.size()) + QStringLiteral(" bytes"));
        prepared.filename = image->filename;
        // The size before compression: if a 5000-byte picture shrinks to 1200 bytes, the result
        // still says 5000.
        prepared.size = file.size ? file.size : image->filesize;
        break;
    }
    case AttachType::video: {
        const auto video = std::static_pointer_cast<VideoAttachment>(plan.given);
        prepared.data = compress(file.bytes);
        // A byte count, not a duration. The file's size wins, then the attachment's own length,
        // then the compressed size: 8000 on disk with a stated length of 7000 gives 8000.
        prepared.length = file.size ? *file.size : video->length.value_or(quint64(prepared.data.size()));
        uploadLog().debug(QStringLiteral("Video filesize is: ") + QString::number(file.bytes.size())
            + QStringLiteral(" == ") + QString::number(prepared.data.size()) + QStringLiteral(" bytes"));
        prepared.filename = video->filename;
        break;
    }
    // Only files get here, as planFor() makes no kind but image, video and file; that keeps the
    // cast below valid.
    default: {
        const auto attachment = std::static_pointer_cast<FileAttachment>(plan.given);
        prepared.data = compress(file.bytes);
        uploadLog().debug(QStringLiteral("File filesize is: ") + QString::number(file.bytes.size())
            + QStringLiteral(" == ") + QString::number(prepared.data.size()) + QStringLiteral(" bytes"));
        // A file may come without a name and then goes out under its name on disk. Images and
        // videos have no such fallback.
        prepared.filename = attachment->filename.value_or(file.name);
        prepared.size = file.size ? file.size : attachment->filesize;
        break;
    }
    }
    return prepared;
}

// The new attachment that points at the server's copy.
AttachData uploaded(const Plan &plan, const Prepared &prepared, const QString &answer)
{
    std::optional<AttachData> result;
    switch (plan.kind) {
    case AttachType::image: {
        const auto image = std::static_pointer_cast<ImageAttachment>(plan.given);
        // Logged before the check, so the raw answer is on record even when serverUrl() throws.
        // The video branch checks first and logs the parsed URL.
        uploadLog().debug(QStringLiteral("Uploaded URL: ") + answer + QStringLiteral(" message"));
        const QUrl url = serverUrl(answer);
        // The local URL as thumbnail lets the picture be shown from disk, and the kept `mid` ties
        // the result to the attachment it replaces.
        result.emplace(std::make_shared<ImageAttachment>(ImageAttachment::Parameters {.url = url,
            .filename = image->filename,
            .filesize = prepared.size,
            .thumbnail = plan.local,
            .progress = 100,
            .mid = image->mid}));
        break;
    }
    case AttachType::video: {
        const auto video = std::static_pointer_cast<VideoAttachment>(plan.given);
        const QUrl url = serverUrl(answer);
        uploadLog().debug(QStringLiteral("Uploaded URL: ") + url.toString() + QLatin1Char(' '));
        // The placeholder image is not carried over; the local file stands as the thumbnail.
        result.emplace(std::make_shared<VideoAttachment>(VideoAttachment::Parameters {.url = url,
            .filename = video->filename,
            .length = prepared.length,
            .mid = video->mid,
            .placeholderImage = std::nullopt,
            .thumbnail = plan.local}));
        break;
    }
    default: {
        const auto file = std::static_pointer_cast<FileAttachment>(plan.given);
        uploadLog().debug(QStringLiteral("Uploaded URL: ") + answer + QStringLiteral(" message"));
        const QUrl url = serverUrl(answer);
        // The picked name and the true size, not the server's stored name.
        result.emplace(std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = url,
            .mid = file->mid,
            .filename = prepared.filename,
            .filesize = prepared.size,
            .progress = 100}));
        break;
    }
    }
    uploadLog().debug(QStringLiteral("Uploaded attachment: ") + pretty(*result) + QStringLiteral(" message"));
    return *result;
}

} // namespace

AttachmentUpload::AttachmentUpload()
    : AttachmentUpload(&uploadThroughService)
{ }

// Lets the caller replace the network step. The function must not be empty: it is called once per
// upload, after the file has been read and compressed.
AttachmentUpload::AttachmentUpload(Uploader uploader)
    : m_uploader(std::move(uploader))
{ }

QString AttachmentUpload::typeHint(const QString &path)
{
    // suffix() is the part after the last dot, so "a.tar.gz" gives "gz".
    const QString extension = QFileInfo(path).suffix();
    if (!extension.isEmpty() && MIMEType::fromRawValue(extension))
        return extension;
    // Reached when the extension is missing or unknown. The lookup may open the file, which is why
    // readLocalFile() calls this on the worker. A file "notes" detected as "text/plain" gives that
    // name if MIMEType knows it, else its empty extension.
    const QString detected = QMimeDatabase().mimeTypeForFile(path).name();
    return MIMEType::fromRawValue(detected) ? detected : extension;
}

QCoro::Task<AttachData> AttachmentUpload::upload(
    std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl) const
{
    // An error in the coroutine's body is kept in the task and thrown by co_await, so starting the
    // work outside the try loses none.
    auto work = uploadByKind(std::move(attachment), std::move(localUrl));
    std::optional<AttachData> result;
    try {
        result.emplace(co_await std::move(work));
    } catch (...) {
        uploadLog().error(
            QStringLiteral("BaseAttachment Upload failed: ") + describeError(std::current_exception()),
            std::current_exception());
        throw;
    }
    // Posted before the awaiting caller gets the result, so receivers may hear of the upload
    // first.
    announce(*result);
    co_return *result;
}

QCoro::Task<AttachData> AttachmentUpload::uploadByKind(
    std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl) const
{
    // The work outside the awaits is in plain functions: GCC 12 can destroy a
    // temporary of a coroutine body twice.
    const Uploader uploader = m_uploader; // the caller may drop this object meanwhile
    const std::optional<Plan> plan = planFor(attachment, localUrl);
    // Ends without touching the disk or the uploader; upload() still announces the result.
    if (!plan)
        co_return notUploaded(attachment);
    auto reading = read(plan->local);
    const LocalFile file = co_await std::move(reading);
    const Prepared prepared = prepare(*plan, file);
    // The bytes and the name are passed as copies, because `prepared` is needed again for the
    // result once the answer is in.
    auto call = uploader(prepared.data, prepared.filename, file.typeHint);
    const QString answer = co_await std::move(call);
    co_return uploaded(*plan, prepared, answer);
}

} // namespace mivora
