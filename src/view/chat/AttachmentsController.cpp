#include "view/chat/AttachmentsController.h"

#include "attachments/DataUnits.h"
#include "core/Bundle.h"
#include "core/Urls.h"
#include "json/EncodableConveniences.h"
#include "logging/SUILoggerService.h"
#include "media/Camera.h"
#include "media/Shareable.h"
#include "network/ClientError.h"
#include "network/URLError.h"
#include "persistence/FileSystemError.h"
#include "ui/Images.h"
#include "view/chat/ChatDraft.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

ChatLogger &attachLog()
{
    return *sharedLoggerService().global;
}

ChatLogger &attachUiLog()
{
    return *sharedLoggerService().ui;
}

const QString imageType = QStringLiteral("public.image");
const QString movieType = QStringLiteral("public.movie");

QString bytesText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" bytes");
}

QString optionalText(const std::optional<quint64> &value)
{
    return value ? QStringLiteral("Optional(") + QString::number(*value) + u')' : QStringLiteral("nil");
}

QString imageDescription(const QImage &image)
{
    return QStringLiteral("QImage(%1x%2)").arg(image.width()).arg(image.height());
}

// The MIME type the database gives a file name's extension; none for an unknown one.
std::optional<QMimeType> mimeTypeOfName(const QString &name)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    if (types.isEmpty())
        return std::nullopt;
    return types.first();
}

URLError cannotDecodeContentData()
{
    return URLError(QNetworkReply::UnknownContentError, QStringLiteral("cannot decode raw data"));
}

FileSystemError notStored(const QString &name)
{
    return FileSystemError(name, QStringLiteral("stored"), QStringLiteral("the file could not be written"));
}

// A movie whose bytes could not be loaded. A load that gave neither bytes nor
// an error has no error to tell.
void logMovieLoadFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ItemProviderError &providerError) {
        if (providerError.code() == ItemProviderError::Code::noData)
            error = nullptr;
    } catch (...) {
    }
    if (error)
        attachLog().error(QStringLiteral("Loading movie resulted with error: ") + errorText(error), error);
    attachLog().error(QStringLiteral("Error loading movie, path is empty"), error);
}

} // namespace

// Counts one running step while it lives.
class AttachmentsController::Step
{
public:
    explicit Step(AttachmentsController *controller)
        : m_controller(controller)
    {
        controller->stepStarted();
    }
    ~Step()
    {
        if (m_controller)
            m_controller->stepEnded();
    }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    QPointer<AttachmentsController> m_controller;
};

AttachmentsController::AttachmentsController(QObject *parent)
    : QObject(parent)
    , m_imageProvider([](const QImage &image) { return shareable::itemProvider(image); })
{ }

AttachmentsController::~AttachmentsController() = default;

void AttachmentsController::setDraft(ChatDraft *draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void AttachmentsController::setIsPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    emit isPresentedChanged();
}

void AttachmentsController::setShowPhotoPicker(bool show)
{
    if (m_showPhotoPicker == show)
        return;
    m_showPhotoPicker = show;
    emit showPhotoPickerChanged();
}

void AttachmentsController::setShowCamera(bool show)
{
    if (m_showCamera == show)
        return;
    m_showCamera = show;
    emit showCameraChanged();
}

void AttachmentsController::setShowFilePicker(bool show)
{
    if (m_showFilePicker == show)
        return;
    m_showFilePicker = show;
    emit showFilePickerChanged();
}

void AttachmentsController::stepStarted()
{
    ++m_running;
    emit runningStepsChanged();
}

void AttachmentsController::stepEnded()
{
    --m_running;
    emit runningStepsChanged();
}

QStringList AttachmentsController::nameFilters()
{
    const QMimeDatabase db;
    const auto filter = [&](const QString &title, const QStringList &mimeNames) {
        QStringList globs;
        for (const QString &name : mimeNames) {
            for (const QString &glob : db.mimeTypeForName(name).globPatterns()) {
                if (!globs.contains(glob))
                    globs.append(glob);
            }
        }
        return title + QStringLiteral(" (") + globs.join(u' ') + u')';
    };
    QStringList images;
    for (const QMimeType &type : db.allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("image/")))
            images.append(type.name());
    }
    images.sort();
    return {
        filter(QStringLiteral("GIF"), {QStringLiteral("image/gif")}),
        filter(QStringLiteral("JPEG"), {QStringLiteral("image/jpeg")}),
        filter(QStringLiteral("PNG"), {QStringLiteral("image/png")}),
        filter(QStringLiteral("Text"), {QStringLiteral("text/plain")}),
        filter(QStringLiteral("Images"), images),
        filter(QStringLiteral("SVG"), {QStringLiteral("image/svg+xml")}),
        filter(QStringLiteral("XML"), {QStringLiteral("application/xml")}),
        filter(QStringLiteral("TIFF"), {QStringLiteral("image/tiff")}),
        filter(QStringLiteral("PDF"), {QStringLiteral("application/pdf")}),
    };
}

QString AttachmentsController::photoLibraryTitle()
{
    return Bundle::framework().localizedString(QStringLiteral("attach_photo_library"));
}

QString AttachmentsController::cameraTitle()
{
    return Bundle::framework().localizedString(QStringLiteral("attach_camera"));
}

QString AttachmentsController::fileTitle()
{
    return Bundle::framework().localizedString(QStringLiteral("attach_file"));
}

std::optional<QString> AttachmentsController::draftId() const
{
    if (!m_draft)
        return std::nullopt;
    return m_draft->idText();
}

QCoro::Task<> AttachmentsController::send(std::shared_ptr<BaseAttachment> attachment, QUrl url)
{
    if (m_onSend) {
        QCoro::Task<> handing = m_onSend(std::move(attachment), std::move(url));
        co_await std::move(handing);
        co_return;
    }
    const QPointer<ChatDraft> draft = m_draft;
    if (!draft)
        co_return;
    const AttachmentStore store = m_store;
    QCoro::Task<bool> sending = draft->sendAttachment(std::move(attachment), url);
    const bool uploaded = co_await std::move(sending);
    // The server has the file now: the stored copy goes.
    if (uploaded)
        QThreadPool::globalInstance()->start([store, url] { store.discard(url); });
}

QFuture<std::optional<AttachmentsController::Stored>> AttachmentsController::storeData(
    const QByteArray &data, const QString &name, const UniformType &type) const
{
    return QtConcurrent::run([store = m_store, data, name, type]() -> std::optional<Stored> {
        const std::optional<QUrl> url = store.store(data, name, type);
        if (!url)
            return std::nullopt;
        return Stored {*url, urls::fileSize(*url)};
    });
}

QString AttachmentsController::storeFailureLine(const QByteArray &data, const QString &name, const UniformType &type)
{
    return QStringLiteral("ERROR store(data: ") + bytesText(data.size()) + QStringLiteral(", lastPathComponent: ")
        + name + QStringLiteral(", type: ") + type.identifier() + QStringLiteral(", in:")
        + QStringLiteral("documentDirectory");
}

QCoro::Task<std::optional<AttachmentsController::Ready>> AttachmentsController::loadAndStore(
    std::shared_ptr<const ItemProvider> provider, QString typeIdentifier, QString name, UniformType type,
    DataHook loaded, DataHook storeFailed)
{
    const QPointer<AttachmentsController> self(this);
    QCoro::Task<QByteArray> loading = itemLoading::loadDataRepresentation(std::move(provider), typeIdentifier);
    const QByteArray data = co_await std::move(loading);
    if (!self)
        co_return std::nullopt;
    if (loaded)
        loaded(data);
    QFuture<std::optional<Stored>> storing = storeData(data, name, type);
    const std::optional<Stored> stored = co_await storing;
    if (!self)
        co_return std::nullopt;
    if (!stored) {
        if (storeFailed)
            storeFailed(data);
        throw notStored(name);
    }
    const std::optional<QString> mid = draftId();
    if (!mid)
        co_return std::nullopt;
    co_return Ready {*stored, *mid};
}

// Menu

void AttachmentsController::choosePhotoLibrary()
{
    setIsPresented(false);
    checkPhotoLibraryAccess();
}

QCoro::QmlTask AttachmentsController::chooseCamera()
{
    return checkCameraAccess();
}

void AttachmentsController::chooseFile()
{
    setIsPresented(false);
    setShowFilePicker(true);
}

QCoro::Task<> AttachmentsController::checkPhotoLibraryAccess()
{
    const std::shared_ptr<const PhotoLibrary> library = m_library ? m_library : PhotoLibrary::shared();
    switch (library->authorizationStatus()) {
    case PhotoAuthorizationStatus::notDetermined:
        attachLog().debug(QStringLiteral("Photo library access not determined."));
        break;
    case PhotoAuthorizationStatus::authorized:
        break;
    case PhotoAuthorizationStatus::restricted:
    case PhotoAuthorizationStatus::denied:
    case PhotoAuthorizationStatus::limited:
        attachLog().debug(QStringLiteral("Photo library access not determined."));
        // Asked again: the answer is the library's status, and the picker opens either way.
        library->authorizationStatus();
        break;
    }
    setShowPhotoPicker(true);
    co_return;
}

QCoro::Task<> AttachmentsController::checkCameraAccess()
{
    const QPointer<AttachmentsController> self(this);
    const std::shared_ptr<CameraBackend> camera = m_camera ? m_camera : keys::cameraBackend()();
    QCoro::Task<bool> asking = camera->requestAccess();
    co_await std::move(asking);
    if (!self)
        co_return;
    if (camera->authorizationStatus() == CameraAuthorizationStatus::authorized) {
        setShowCamera(true);
        co_return;
    }
    attachLog().error(QStringLiteral("Camera access not determined."),
        std::make_exception_ptr(CameraError(CameraError::Code::missingVideoOutput)));
    setIsPresented(false);
}

// Camera

void AttachmentsController::handleCapturedPhoto(const QVariant &value)
{
    const QImage image = value.value<QImage>();
    if (image.isNull())
        return;
    setShowCamera(false);
    dealWithCapturedImage(image);
}

QCoro::Task<> AttachmentsController::dealWithCapturedImage(QImage image)
{
    const QPointer<AttachmentsController> self(this);
    const Step step(this);
    const ImageProviderMaker maker = m_imageProvider;
    QFuture<QString> sizing = QtConcurrent::run(
        [image] { return getSizeString(image, DataUnits::megabyte, images::jpg); });
    const QString size = co_await sizing;
    const QString sizeLine = QStringLiteral("Picked image with size: ") + size + QStringLiteral("MB");
    // Once when the photo arrives, once when its step starts.
    attachLog().debug(sizeLine);
    attachLog().debug(sizeLine);

    QFuture<std::shared_ptr<ItemProvider>> making = QtConcurrent::run([maker, image] { return maker(image); });
    const std::shared_ptr<ItemProvider> provider = co_await making;
    std::optional<QString> suggested = provider ? provider->suggestedName() : std::nullopt;
    const QString name = QStringLiteral("capture_") + suggested.value_or(QString::number(image.cacheKey()))
        + QStringLiteral(".jpg");
    const UniformType type(imageType);
    try {
        if (!provider) {
            const URLError error = cannotDecodeContentData();
            attachLog().error(QStringLiteral("Catching data from image ") + imageDescription(image)
                    + QStringLiteral(" resulted in error"),
                std::make_exception_ptr(error));
            throw error;
        }
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(provider, imageType, name, type, {},
            [name, type](const QByteArray &data) { attachLog().error(storeFailureLine(data, name, type)); });
        const std::optional<Ready> ready = co_await std::move(preparing);
        if (!self || !ready)
            co_return;
        const Stored &stored = ready->stored;
        auto attachment = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
            .url = stored.url, .filename = name, .filesize = stored.size, .mid = ready->mid});
        attachLog().debug(QStringLiteral("Picked attachment: ") + prettyPrintedJSONString(*attachment));
        QCoro::Task<> handing = send(attachment, stored.url);
        co_await std::move(handing);
    } catch (...) {
        attachLog().error(QStringLiteral("Compression error: ") + errorText(std::current_exception()));
    }
}

// Photo library

void AttachmentsController::handlePickerResult(const QVariant &value)
{
    const PickerResult result = value.value<PickerResult>();
    if (result.isNull())
        return;
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    if (provider->hasItemConformingTo(movieType)) {
        attachLog().debug(QStringLiteral("Picked item is UTType.movie"));
        try {
            dealWithVideo(result);
        } catch (...) {
            attachLog().error(QStringLiteral("Error in dealWithVideo: ") + errorText(std::current_exception()),
                std::current_exception());
        }
    } else if (provider->hasItemConformingTo(imageType)) {
        attachLog().debug(QStringLiteral("Picked item is UIImage"));
        dealWithPickedImage(result);
    }
}

void AttachmentsController::dealWithVideo(const PickerResult &result)
{
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    const QString base = provider->suggestedName().value_or(
        QStringLiteral("movie_") + result.assetIdentifier().value_or(QString::number(result.id())));
    const QString extension = QFileInfo(provider->fileUrl().toLocalFile()).suffix();
    const QString name = base + u'.' + (extension.isEmpty() ? QStringLiteral("mp4") : extension);
    loadMovie(result, name);
}

QCoro::Task<> AttachmentsController::loadMovie(PickerResult result, QString fileName)
{
    const QPointer<AttachmentsController> self(this);
    const Step step(this);
    const UniformType type(movieType);
    // Set once the bytes are in: a later failure is the store's, logged by it.
    bool loaded = false;
    std::optional<Ready> ready;
    try {
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(result.itemProvider(), movieType, fileName, type,
            [&loaded](const QByteArray &data) {
                loaded = true;
                attachLog().info(QStringLiteral("MOVIE:: ") + bytesText(data.size()) + u' ');
            },
            [fileName, type](const QByteArray &data) {
                attachLog().error(storeFailureLine(data, fileName, type));
                const FileSystemError failure = notStored(fileName);
                attachLog().error(QStringLiteral("Error loading movie: ") + failure.localizedDescription(),
                    std::make_exception_ptr(failure));
            });
        ready = co_await std::move(preparing);
    } catch (...) {
        if (self && !loaded)
            logMovieLoadFailure(std::current_exception());
        co_return;
    }
    if (!self || !ready)
        co_return;
    const Stored &stored = ready->stored;
    auto attachment = std::make_shared<VideoAttachment>(VideoAttachment::Parameters {
        .url = stored.url, .filename = fileName, .length = stored.size, .mid = ready->mid});
    attachLog().debug(QStringLiteral("Video attachment: ") + prettyPrintedJSONString(*attachment)
        + QStringLiteral(" with size: ") + optionalText(stored.size) + QStringLiteral(" bytes"));
    QCoro::Task<> handing = send(attachment, stored.url);
    co_await std::move(handing);
}

void AttachmentsController::dealWithPickedImage(const PickerResult &result)
{
    const std::shared_ptr<ItemProvider> &provider = result.itemProvider();
    const QString base = provider->suggestedName().value_or(
        result.assetIdentifier().value_or(QStringLiteral("photo_") + QString::number(result.id())));
    const QString name = base + QStringLiteral(".jpg");
    attachLog().debug(QStringLiteral("File ") + name + QStringLiteral(" extension: ") + QFileInfo(name).suffix());
    loadPickedImage(result, name);
}

QCoro::Task<> AttachmentsController::loadPickedImage(PickerResult result, QString fileName)
{
    const QPointer<AttachmentsController> self(this);
    const Step step(this);
    std::optional<std::pair<QString, QString>> attributes;
    try {
        QCoro::Task<std::pair<QString, QString>> reading = result.fileAttributes();
        attributes = co_await std::move(reading);
    } catch (...) {
    }
    if (!self)
        co_return;
    attachLog().debug(QStringLiteral("PHImage ") + fileName + QStringLiteral(" attributes: ")
        + (attributes ? QStringLiteral("Optional((\"") + attributes->first + QStringLiteral("\", \"")
                    + attributes->second + QStringLiteral("\"))")
                      : QStringLiteral("nil")));
    const UniformType type(imageType);
    try {
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(result.itemProvider(), imageType, fileName, type,
            [](const QByteArray &data) {
                attachLog().debug(QStringLiteral("Loaded Data") + bytesText(data.size())
                    + QStringLiteral(" forTypeIdentifier: ") + imageType);
            },
            [](const QByteArray &) { attachUiLog().error(QStringLiteral("Failed to store image")); });
        const std::optional<Ready> ready = co_await std::move(preparing);
        if (!self || !ready)
            co_return;
        const Stored &stored = ready->stored;
        attachLog().debug(QStringLiteral("Image ") + fileName + QStringLiteral(" stored in caches locally  with url ")
            + stored.url.toString() + u' ');
        auto attachment = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
            .url = stored.url, .filename = fileName, .filesize = stored.size, .mid = ready->mid});
        attachLog().debug(prettyPrintedJSONString(*attachment));
        QCoro::Task<> handing = send(attachment, stored.url);
        co_await std::move(handing);
    } catch (...) {
        if (self)
            attachLog().error(errorText(std::current_exception()), std::current_exception());
    }
}

// Files

void AttachmentsController::handleImportError(const QString &error)
{
    attachLog().error(error);
}

void AttachmentsController::handleImportResult(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // Local files need no scoped access here: nothing to begin or refuse.
        attachLog().debug(url.toString(QUrl::FullyEncoded));
        const std::optional<QMimeType> mime = mimeTypeOfName(url.fileName());
        const bool isVideo = mime && mime->name().startsWith(QLatin1String("video/"));
        handleFile(url, isVideo);
    }
}

// A failure ends the step; it is logged where the step says so (an unknown
// type, CompressionError::emptyData, is not).
QCoro::Task<> AttachmentsController::handleFile(QUrl url, bool isVideo)
{
    const QPointer<AttachmentsController> self(this);
    const Step step(this);
    attachLog().debug(QStringLiteral("Handle URL: ") + url.toString(QUrl::FullyEncoded));
    const QString name = url.fileName();
    if (!url.isLocalFile() || !mimeTypeOfName(name))
        co_return; // CompressionError::emptyData
    const UniformType type = UniformType::forFileName(name);
    const QString path = url.toLocalFile();
    QFuture<bool> checking = QtConcurrent::run([path] { return QFileInfo::exists(path); });
    const bool reachable = co_await checking;
    if (!self)
        co_return;
    attachLog().debug(QStringLiteral("checkResourceIsReachable(for url: ") + url.toString(QUrl::FullyEncoded)
        + QStringLiteral(": ") + (reachable ? QStringLiteral("Optional(true)") : QStringLiteral("Optional(false)")));
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ItemProvider> provider = ItemProvider::contentsOf(url);
        if (!provider) {
            const URLError error = cannotDecodeContentData();
            attachLog().error(QStringLiteral("Catching file from url ") + url.toString()
                    + QStringLiteral(" resulted in error"),
                std::make_exception_ptr(error));
            throw error;
        }
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(provider,
            isVideo ? movieType : type.identifier(), name, type, {},
            [name, type](const QByteArray &data) { attachLog().error(storeFailureLine(data, name, type)); });
        const std::optional<Ready> ready = co_await std::move(preparing);
        if (!self || !ready)
            co_return;
        const Stored &stored = ready->stored;
        const QString &mid = ready->mid;
        std::shared_ptr<BaseAttachment> attachment;
        if (isVideo) {
            auto video = std::make_shared<VideoAttachment>(
                VideoAttachment::Parameters {.url = stored.url, .filename = name, .length = stored.size, .mid = mid});
            attachLog().debug(QStringLiteral("Video attachment: ") + prettyPrintedJSONString(*video)
                + QStringLiteral(" with size: ") + optionalText(stored.size) + QStringLiteral(" bytes"));
            attachment = video;
        } else {
            auto file = std::make_shared<FileAttachment>(
                FileAttachment::Parameters {.url = stored.url, .mid = mid, .filename = name, .filesize = stored.size});
            attachLog().debug(QStringLiteral("FileAttachment: ") + prettyPrintedJSONString(*file)
                + QStringLiteral(" with size: ") + optionalText(file->filesize) + QStringLiteral(" bytes"));
            attachment = file;
        }
        QCoro::Task<> handing = send(attachment, stored.url);
        co_await std::move(handing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        attachUiLog().error(QStringLiteral("Saving file resulted in error: ") + errorText(failure), failure);
}

} // namespace mivora

#include "moc_AttachmentsController.cpp"
