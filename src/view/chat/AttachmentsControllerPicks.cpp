// AttachmentsController: what the photo library and the file importer hand over.

#include "view/chat/AttachmentsController.h"
#include "view/chat/AttachmentsController_p.h"

#include "logging/LogEvent.h"
#include "network/ClientError.h"
#include "view/chat/ChatDraft.h"
#include "json/EncodableConveniences.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

// The service's `ui` logger takes two failures here, an image that could not be stored and a file
// that could not be saved; the other lines go to attach::log().
ChatLogger &attachUiLog()
{
    return *sharedLoggerService().ui;
}

const QString movieType = QStringLiteral("public.movie");

// Renders an optional size for the log: 2048 gives "Optional(2048)", no value gives "nil".
QString optionalText(const std::optional<quint64> &value)
{
    return value ? QStringLiteral("Optional(") + QString::number(*value) + u')' : QStringLiteral("nil");
}

// The MIME type the database gives a file name's extension; none for an unknown one.
std::optional<QMimeType> mimeTypeOfName(const QString &name)
{
    // mimeTypesForFileName() matches the name alone, without opening the file, and returns an
    // empty list when no pattern fits, which is what lets handleFile() refuse the file. When
    // several types match, the first one counts.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    if (types.isEmpty())
        return std::nullopt;
    return types.first();
}

// A movie whose bytes could not be loaded. A load that gave neither bytes nor
// an error has no error to tell.
void logMovieLoadFailure(std::exception_ptr error)
{
    // Rethrowing is how the error's type is found out. A noData error is replaced by null, so that
    // case logs just the "path is empty" line; any other failure logs its description first and
    // then that line too, with the error attached.
    try {
        std::rethrow_exception(error);
    } catch (const ItemProviderError &providerError) {
        if (providerError.code() == ItemProviderError::Code::noData)
            error = nullptr;
    } catch (...) { }
    if (error)
        attach::log().error(
            QStringLiteral("Loading movie resulted with error: ") + describeError(error), error);
    attach::log().error(QStringLiteral("Error loading movie, path is empty"), error);
}

} // namespace

// Photo library

void AttachmentsController::handlePickerResult(const QVariant &value)
{
    // value() gives a default-constructed PickerResult for a variant of another type. Null results
    // end here, before the provider is dereferenced.
    const PickerResult result = value.value<PickerResult>();
    if (result.isNull())
        return;
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    // The movie test comes first, so an item that offers both a movie and an image goes in as a
    // video. An item of neither kind is dropped without a log line.
    if (provider->hasItemConformingTo(movieType)) {
        attach::log().debug(QStringLiteral("Picked item is UTType.movie"));
        // This catch sees what is thrown while the copy is taken and the name is worked out.
        // loadMovie() is a coroutine, so what its body throws is kept in its task and does not
        // arrive here; it logs its own load failures.
        try {
            dealWithVideo(copy(), result);
        } catch (...) {
            attach::log().error(
                QStringLiteral("Error in dealWithVideo: ") + errorText(std::current_exception()),
                std::current_exception());
        }
    } else if (provider->hasItemConformingTo(attach::imageType)) {
        attach::log().debug(QStringLiteral("Picked item is UIImage"));
        dealWithPickedImage(copy(), result);
    }
}

// Works out the name and starts loadMovie() without waiting for it. A QCoro task runs on after its
// handle is dropped, which is why loadMovie() takes its arguments by value: a reference to
// `result` could dangle once this call has returned.
void AttachmentsController::dealWithVideo(Copy self, const PickerResult &result)
{
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    // With no suggested name and no asset id, result id 7 and a picked file "clip.MOV" give
    // "movie_7.MOV": suffix() drops the dot and keeps the case. A provider without a local file
    // has an empty suffix and gives "movie_7.mp4".
    const QString base = provider->suggestedName().value_or(
        QStringLiteral("movie_") + result.assetIdentifier().value_or(QString::number(result.id())));
    const QString extension = QFileInfo(provider->fileUrl().toLocalFile()).suffix();
    const QString name = base + u'.' + (extension.isEmpty() ? QStringLiteral("mp4") : extension);
    loadMovie(std::move(self), result, name);
}

// Loads and stores the movie through loadAndStore(), then builds the attachment from the stored
// copy's url and size and passes it to send(). A failed load or store ends the step, and so does
// an empty `ready`, which means the draft went meanwhile and leaves no failure to log.
QCoro::Task<> AttachmentsController::loadMovie(Copy self, PickerResult result, QString fileName)
{
    // Lives in the coroutine frame, so the step counts as running across each co_await and until
    // whichever co_return ends it.
    const Step step(self.controller);
    const UniformType type(movieType);
    // Set once the bytes are in: a later failure is the store's, logged by it.
    bool loaded = false;
    std::optional<Ready> ready;
    try {
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(
            self, result.itemProvider(), movieType, fileName, type,
            [&loaded](const QByteArray &data) {
                // Writing through the reference is valid because the frame that owns the flag is
                // suspended, not gone, while `preparing` is awaited. Without the flag the catch
                // below would report a failed store as a failed load.
                loaded = true;
                attach::log().info(QStringLiteral("MOVIE:: ") + attach::bytesText(data.size()) + u' ');
            },
            [fileName, type](const QByteArray &data) {
                attach::log().error(storeFailureLine(data, fileName, type));
                // loadAndStore() throws a notStored() error of its own after this hook; the one
                // built here only gives the log line its description and its attached error.
                const FileSystemError failure = attach::notStored(fileName);
                attach::log().error(QStringLiteral("Error loading movie: ") + failure.localizedDescription(),
                    std::make_exception_ptr(failure));
            });
        ready = co_await std::move(preparing);
    } catch (...) {
        if (!loaded)
            logMovieLoadFailure(std::current_exception());
        co_return;
    }
    if (!ready)
        co_return;
    const Stored &stored = ready->stored;
    auto attachment = std::make_shared<VideoAttachment>(VideoAttachment::Parameters {
        .url = stored.url, .filename = fileName, .length = stored.size, .mid = ready->mid});
    attach::log().debug(QStringLiteral("Video attachment: ") + prettyPrintedJSONString(*attachment)
        + QStringLiteral(" with size: ") + optionalText(stored.size) + QStringLiteral(" bytes"));
    QCoro::Task<> handing = send(self, attachment, stored.url);
    co_await std::move(handing);
}

void AttachmentsController::dealWithPickedImage(Copy self, const PickerResult &result)
{
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    // The asset id is used as it stands, while the result id gets a prefix: asset "A1" gives
    // "A1.jpg", and with neither a suggested name nor an asset id, result id 3 gives
    // "photo_3.jpg".
    const QString base = provider->suggestedName().value_or(
        result.assetIdentifier().value_or(QStringLiteral("photo_") + QString::number(result.id())));
    const QString name = base + QStringLiteral(".jpg");
    attach::log().debug(
        QStringLiteral("File ") + name + QStringLiteral(" extension: ") + QFileInfo(name).suffix());
    loadPickedImage(std::move(self), result, name);
}

QCoro::Task<> AttachmentsController::loadPickedImage(Copy self, PickerResult result, QString fileName)
{
    const Step step(self.controller);
    std::optional<std::pair<QString, QString>> attributes;
    // The attributes serve the log line alone. A failure to read them leaves "nil" there and the
    // pick goes on.
    try {
        QCoro::Task<std::pair<QString, QString>> reading = result.fileAttributes();
        attributes = co_await std::move(reading);
    } catch (...) { }
    attach::log().debug(QStringLiteral("PHImage ") + fileName + QStringLiteral(" attributes: ")
        + (attributes ? QStringLiteral("Optional((\"") + attributes->first + QStringLiteral("\", \"")
                    + attributes->second + QStringLiteral("\"))")
                      : QStringLiteral("nil")));
    const UniformType type(attach::imageType);
    // Unlike in loadMovie(), one try block covers the load, the store and the hand-over. A failed
    // store therefore leaves two lines: the hook's in the `ui` log, then the thrown error's text
    // in the global one.
    try {
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(
            self, result.itemProvider(), attach::imageType, fileName, type,
            [](const QByteArray &data) {
                attach::log().debug(QStringLiteral("Loaded Data") + attach::bytesText(data.size())
                    + QStringLiteral(" forTypeIdentifier: ") + attach::imageType);
            },
            [](const QByteArray &) { attachUiLog().error(QStringLiteral("Failed to store image")); });
        const std::optional<Ready> ready = co_await std::move(preparing);
        // Empty when the draft went during the load or the store, so there is no message to send
        // and no error to log.
        if (!ready)
            co_return;
        const Stored &stored = ready->stored;
        attach::log().debug(QStringLiteral("Image ") + fileName
            + QStringLiteral(" stored in caches locally  with url ") + stored.url.toString() + u' ');
        auto attachment = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
            .url = stored.url, .filename = fileName, .filesize = stored.size, .mid = ready->mid});
        attach::log().debug(prettyPrintedJSONString(*attachment));
        QCoro::Task<> handing = send(self, attachment, stored.url);
        co_await std::move(handing);
    } catch (...) {
        attach::log().error(errorText(std::current_exception()), std::current_exception());
    }
}

// Files

void AttachmentsController::handleImportError(const QString &error)
{
    attach::log().error(error);
}

void AttachmentsController::handleImportResult(const QList<QUrl> &urls)
{
    // Each file gets its own copy() and its own step, started without waiting for the one before,
    // so several files can be in progress at once and a failed one does not hold back the rest.
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // Local files need no scoped access here: nothing to begin or refuse.
        attach::log().debug(url.toString(QUrl::FullyEncoded));
        const std::optional<QMimeType> mime = mimeTypeOfName(url.fileName());
        // The name's type alone decides: "clip.mp4" is video/mp4 and becomes a VideoAttachment,
        // "notes.pdf" becomes a FileAttachment. An unknown extension passes false and is then
        // refused by handleFile().
        const bool isVideo = mime && mime->name().startsWith(QLatin1String("video/"));
        handleFile(copy(), url, isVideo);
    }
}

// A failure ends the step; it is logged where the step says so (an unknown
// type, CompressionError::emptyData, is not).
QCoro::Task<> AttachmentsController::handleFile(Copy self, QUrl url, bool isVideo)
{
    const Step step(self.controller);
    attach::log().debug(QStringLiteral("Handle URL: ") + url.toString(QUrl::FullyEncoded));
    const QString name = url.fileName();
    if (!url.isLocalFile() || !mimeTypeOfName(name))
        co_return; // CompressionError::emptyData
    const UniformType type = UniformType::forFileName(name);
    const QString path = url.toLocalFile();
    // The existence test runs on a worker, which keeps disk access off the GUI thread. Its answer
    // goes into the log line alone and does not end the step.
    QFuture<bool> checking = QtConcurrent::run([path] { return QFileInfo::exists(path); });
    const bool reachable = co_await checking;
    attach::log().debug(QStringLiteral("checkResourceIsReachable(for url: ")
        + url.toString(QUrl::FullyEncoded) + QStringLiteral(": ")
        + (reachable ? QStringLiteral("Optional(true)") : QStringLiteral("Optional(false)")));
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ItemProvider> provider = ItemProvider::contentsOf(url);
        if (!provider) {
            const URLError error = attach::cannotDecodeContentData();
            attach::log().error(QStringLiteral("Catching file from url ") + url.toString()
                    + QStringLiteral(" resulted in error"),
                std::make_exception_ptr(error));
            // Caught by the handler below, so a provider that cannot be made gives two lines: the
            // one above with the url in the global log, and "Saving file resulted in error" in the
            // `ui` log.
            throw error;
        }
        // A video is loaded as the general movie type but stored under the type its name gives;
        // other files use the name's type for both. The hook for loaded bytes is left empty.
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(self, provider,
            isVideo ? movieType : type.identifier(), name, type, {}, [name, type](const QByteArray &data) {
                attach::log().error(storeFailureLine(data, name, type));
            });
        const std::optional<Ready> ready = co_await std::move(preparing);
        if (!ready)
            co_return;
        const Stored &stored = ready->stored;
        const QString &mid = ready->mid;
        std::shared_ptr<BaseAttachment> attachment;
        // Each branch logs while it still holds the concrete attachment type; send() needs just
        // the base pointer.
        if (isVideo) {
            auto video = std::make_shared<VideoAttachment>(VideoAttachment::Parameters {
                .url = stored.url, .filename = name, .length = stored.size, .mid = mid});
            attach::log().debug(QStringLiteral("Video attachment: ") + prettyPrintedJSONString(*video)
                + QStringLiteral(" with size: ") + optionalText(stored.size) + QStringLiteral(" bytes"));
            attachment = video;
        } else {
            auto file = std::make_shared<FileAttachment>(FileAttachment::Parameters {
                .url = stored.url, .mid = mid, .filename = name, .filesize = stored.size});
            attach::log().debug(QStringLiteral("FileAttachment: ") + prettyPrintedJSONString(*file)
                + QStringLiteral(" with size: ") + optionalText(file->filesize) + QStringLiteral(" bytes"));
            attachment = file;
        }
        QCoro::Task<> handing = send(self, attachment, stored.url);
        co_await std::move(handing);
    } catch (...) {
        failure = std::current_exception();
    }
    // One line covers a failed load, store or hand-over. The co_return for a draft that went
    // meanwhile skips it.
    if (failure)
        attachUiLog().error(
            QStringLiteral("Saving file resulted in error: ") + describeError(failure), failure);
}

} // namespace mivora
