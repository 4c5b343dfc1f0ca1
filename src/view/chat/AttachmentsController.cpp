/*
 * Drives the attachment menu: it holds the flags that open the photo picker, camera and file
 * dialog, and turns a captured photo into an attachment that is sent. handleCapturedPhoto() takes
 * a Copy of the hooks, store and draft and starts dealWithCapturedImage(), which builds an item
 * provider, has loadAndStore() write its data to the store, and passes the result to send(). The
 * steps work from that Copy, not from the controller's members. Image sizing, provider making and
 * file work run on pool threads, with the coroutines waiting for those whose result they need.
 */
#include "view/chat/AttachmentsController.h"
#include "view/chat/AttachmentsController_p.h"

#include "attachments/DataUnits.h"
#include "core/Bundle.h"
#include "core/MainThread.h"
#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "media/Camera.h"
#include "media/Shareable.h"
#include "network/ClientError.h"
#include "network/URLError.h"
#include "persistence/FileSystemError.h"
#include "ui/Images.h"
#include "view/chat/ChatDraft.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "json/EncodableConveniences.h"

#include <QFileInfo>
#include <QDir>
#include <QStandardPaths>
#include <QCoro/QCoroFuture>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

QString imageDescription(const QImage &image)
{
    return QStringLiteral("QImage(%1x%2)").arg(image.width()).arg(image.height());
}

// The server's copy is the picked file: the picked file becomes the
// downloader's copy of it, and its emptied folder goes.
QCoro::Task<> keepAsDownloaded(AttachmentStore store, AttachData uploaded, QUrl picked)
{
    // A file outside the store's subfolders belongs to someone else and is neither handed over nor
    // removed.
    if (!store.owns(picked))
        co_return;
    QCoro::Task<std::optional<DownloadedFile>> keeping
        = AttachmentEntry::downloader()->keepOwnCopy(std::move(uploaded), picked);
    const std::optional<DownloadedFile> kept = co_await std::move(keeping);
    // When the downloader kept nothing, the picked file is left in place here.
    if (kept)
        QThreadPool::globalInstance()->start([store, picked] { store.discard(picked); });
}

} // namespace

// dealWithCapturedImage() calls this maker on a pool thread, so a replacement must not rely on the
// GUI thread.
AttachmentsController::AttachmentsController(QObject *parent)
    : QObject(parent)
    , m_imageProvider([](const QImage &image) { return shareable::itemProvider(image); })
{ }

AttachmentsController::~AttachmentsController() = default;

ChatDraft *AttachmentsController::draft() const
{
    return m_draft;
}

void AttachmentsController::setDraft(ChatDraft *draft)
{
    // An unchanged value emits nothing, so a binding that writes the same value back ends here.
    // The flag setters below follow the same rule.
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
    // A count, not a flag, since steps can overlap. Each start needs exactly one stepEnded(), or
    // the count never returns to zero.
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
            // A MIME name the database does not know yields no patterns, which leaves that filter
            // with empty brackets. Types can share a pattern, hence the check for duplicates.
            for (const QString &glob : db.mimeTypeForName(name).globPatterns()) {
                if (!globs.contains(glob))
                    globs.append(glob);
            }
        }
        return title + QStringLiteral(" (") + globs.join(u' ') + u')';
    };
    const auto globsOf = [](const QString &filter) {
        // Undoes what `filter` built: "PNG (*.png)" gives "*.png)" after the first bracket, then
        // "*.png" once the last character is dropped. This works only while titles contain no
        // opening bracket.
        return filter.section(u'(', 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    };
    QStringList images;
    for (const QMimeType &type : db.allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("image/")))
            images.append(type.name());
    }
    // Makes the order of the image patterns independent of the order in which the database lists
    // its types.
    images.sort();
    QStringList filters {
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
    // Joins the patterns of the filters above, each once: one found under both PNG and Images
    // appears a single time. The joined filter is put in front only after the loop, so it is not
    // part of its own input.
    QStringList all;
    for (const QString &one : std::as_const(filters)) {
        for (const QString &glob : globsOf(one)) {
            if (!all.contains(glob))
                all.append(glob);
        }
    }
    filters.prepend(QStringLiteral("All supported files (") + all.join(u' ') + u')');
    return filters;
}

QUrl AttachmentsController::fileDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() can name a folder that does not exist, so it is checked before use, with
    // the home folder as the fallback.
    const QString folder = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QUrl::fromLocalFile(folder);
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

AttachmentsController::Copy AttachmentsController::copy()
{
    Copy made {.controller = this,
        .onSend = m_onSend,
        .store = m_store,
        .imageProvider = m_imageProvider,
        .draft = m_draft,
        .keptDraft = nullptr};
    if (m_draft) {
        // lock() gives nothing for a draft that no shared_ptr owns; the copy then carries only
        // `draft` and does not keep it alive. Otherwise the hold sits in the deleter's captured
        // `shared`. When the last copy of keptDraft goes, the deleter passes that hold to the
        // posted function instead of dropping it on the spot.
        if (std::shared_ptr<ChatDraft> shared = m_draft->weak_from_this().lock()) {
            // Let go on a later turn: the last hold ends the draft and its chat,
            // which must not happen inside whatever finished the step.
            made.keptDraft
                = std::shared_ptr<ChatDraft>(shared.get(), [shared](ChatDraft *) { runOnMain([shared] {}); });
        }
    }
    return made;
}

QCoro::Task<> AttachmentsController::send(Copy self, std::shared_ptr<BaseAttachment> attachment, QUrl url)
{
    // A set onSend replaces the draft's route entirely, and the stored file is then not discarded
    // here.
    if (self.onSend) {
        QCoro::Task<> handing = self.onSend(std::move(attachment), std::move(url));
        co_await std::move(handing);
        co_return;
    }
    const QPointer<ChatDraft> draft = self.draft;
    if (!draft)
        co_return;
    const AttachmentStore store = self.store;
    QCoro::Task<bool> sending = draft->sendAttachment(std::move(attachment), url,
        [store](AttachData uploaded, QUrl picked) { return keepAsDownloaded(store, std::move(uploaded), picked); });
    // A false result leaves the stored file on disk. After a true one, keepAsDownloaded() may
    // already have cleared it; the later discard then finds nothing and its result is ignored.
    const bool uploaded = co_await std::move(sending);
    // The server has the file now: the stored copy goes.
    if (uploaded)
        QThreadPool::globalInstance()->start([store, url] { store.discard(url); });
}

QFuture<std::optional<AttachmentsController::Stored>> AttachmentsController::storeData(
    const AttachmentStore &store, const QByteArray &data, const QString &name, const UniformType &type)
{
    // Everything is captured by value because the caller's references may be gone when the pool
    // runs this. The size is read from the written file on the same worker, keeping that disk
    // access off the caller's thread too.
    return QtConcurrent::run([store, data, name, type]() -> std::optional<Stored> {
        const std::optional<QUrl> url = store.store(data, name, type);
        if (!url)
            return std::nullopt;
        return Stored {*url, urls::fileSize(*url)};
    });
}

QString AttachmentsController::storeFailureLine(
    const QByteArray &data, const QString &name, const UniformType &type)
{
    return QStringLiteral("ERROR store(data: ") + attach::bytesText(data.size())
        + QStringLiteral(", lastPathComponent: ") + name + QStringLiteral(", type: ") + type.identifier()
        + QStringLiteral(", in:") + QStringLiteral("documentDirectory");
}

// Ends in one of three ways: a Ready with the file and the draft's id, nothing when there is no
// draft, or an exception when loading or storing fails. Either hook may be empty; storeFailed runs
// before the exception is thrown.
QCoro::Task<std::optional<AttachmentsController::Ready>> AttachmentsController::loadAndStore(Copy self,
    std::shared_ptr<const ItemProvider> provider, QString typeIdentifier, QString name, UniformType type,
    DataHook loaded, DataHook storeFailed)
{
    QCoro::Task<QByteArray> loading
        = itemLoading::loadDataRepresentation(std::move(provider), typeIdentifier);
    const QByteArray data = co_await std::move(loading);
    if (loaded)
        loaded(data);
    QFuture<std::optional<Stored>> storing = storeData(self.store, data, name, type);
    const std::optional<Stored> stored = co_await storing;
    if (!stored) {
        if (storeFailed)
            storeFailed(data);
        throw attach::notStored(name);
    }
    // Checked only after the file is written. It applies with onSend set as well: without a draft
    // the caller gets nothing, so send() is not reached.
    if (!self.draft) {
        // No message to go in: the file would stay for nobody.
        QThreadPool::globalInstance()->start([store = self.store, url = stored->url] { store.discard(url); });
        co_return std::nullopt;
    }
    co_return Ready {*stored, self.draft->idText()};
}

// Menu

void AttachmentsController::choosePhotoLibrary()
{
    setIsPresented(false);
    checkPhotoLibraryAccess();
}

QCoro::QmlTask AttachmentsController::chooseCamera()
{
    // Unlike the other two choices, this leaves isPresented as it is; checkCameraAccess() clears
    // it only when access is not granted.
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
    // No status stops the picker: each case only decides what is logged, then control reaches
    // setShowPhotoPicker(). Nothing is awaited, so the flag is already set when the call returns.
    switch (library->authorizationStatus()) {
    case PhotoAuthorizationStatus::notDetermined:
        attach::log().debug(QStringLiteral("Photo library access not determined."));
        break;
    case PhotoAuthorizationStatus::authorized:
        break;
    case PhotoAuthorizationStatus::restricted:
    case PhotoAuthorizationStatus::denied:
    case PhotoAuthorizationStatus::limited:
        attach::log().debug(QStringLiteral("Photo library access not determined."));
        // Asked again: the answer is the library's status, and the picker opens either way.
        library->authorizationStatus();
        break;
    }
    setShowPhotoPicker(true);
    co_return;
}

QCoro::Task<> AttachmentsController::checkCameraAccess()
{
    // The controller can be destroyed while the user is being asked, so this is tested before any
    // member is touched again. `camera` is a shared hold in the coroutine's frame and outlives the
    // wait.
    const QPointer<AttachmentsController> self(this);
    const std::shared_ptr<CameraBackend> camera = m_camera ? m_camera : keys::cameraBackend()();
    QCoro::Task<bool> asking = camera->requestAccess();
    co_await std::move(asking);
    if (!self)
        co_return;
    // The result of requestAccess() is not used; the status read afterwards decides.
    if (camera->authorizationStatus() == CameraAuthorizationStatus::authorized) {
        setShowCamera(true);
        co_return;
    }
    attach::log().error(QStringLiteral("Camera access not determined."),
        std::make_exception_ptr(CameraError(CameraError::Code::missingVideoOutput)));
    setIsPresented(false);
}

// Camera

void AttachmentsController::handleCapturedPhoto(const QVariant &value)
{
    // A value that holds no image converts to a null one and is ignored, with the camera left
    // open.
    const QImage image = value.value<QImage>();
    if (image.isNull())
        return;
    setShowCamera(false);
    // The returned task is not kept; the coroutine goes on by itself, with `image` and the Copy
    // held by value in its frame.
    dealWithCapturedImage(copy(), image);
}

QCoro::Task<> AttachmentsController::dealWithCapturedImage(Copy self, QImage image)
{
    // Lives until the coroutine ends, so the step also covers the early returns and the waits for
    // storing and sending.
    const Step step(self.controller);
    const ImageProviderMaker maker = self.imageProvider;
    // The size is only logged; nothing later depends on it.
    QFuture<QString> sizing
        = QtConcurrent::run([image] { return getSizeString(image, DataUnits::megabyte, images::jpg); });
    const QString size = co_await sizing;
    const QString sizeLine = QStringLiteral("Picked image with size: ") + size + QStringLiteral("MB");
    // Once when the photo arrives, once when its step starts.
    attach::log().debug(sizeLine);
    attach::log().debug(sizeLine);

    QFuture<std::shared_ptr<ItemProvider>> making
        = QtConcurrent::run([maker, image] { return maker(image); });
    const std::shared_ptr<ItemProvider> provider = co_await making;
    std::optional<QString> suggested = provider ? provider->suggestedName() : std::nullopt;
    // A suggested name "IMG_1" gives "capture_IMG_1.jpg". Without a suggestion, or without a
    // provider, the image's cache key stands in, which tells different images of this process
    // apart.
    const QString name = QStringLiteral("capture_") + suggested.value_or(QString::number(image.cacheKey()))
        + QStringLiteral(".jpg");
    const UniformType type(attach::imageType);
    try {
        // A missing provider is thrown as a decoding error, so it takes the same way out as a
        // failed load or store: the catch below.
        if (!provider) {
            const URLError error = attach::cannotDecodeContentData();
            attach::log().error(QStringLiteral("Catching data from image ") + imageDescription(image)
                    + QStringLiteral(" resulted in error"),
                std::make_exception_ptr(error));
            throw error;
        }
        QCoro::Task<std::optional<Ready>> preparing = loadAndStore(
            self, provider, attach::imageType, name, type, {}, [name, type](const QByteArray &data) {
                attach::log().error(storeFailureLine(data, name, type));
            });
        const std::optional<Ready> ready = co_await std::move(preparing);
        // loadAndStore() has already arranged the removal of the file, so there is nothing left to
        // undo.
        if (!ready)
            co_return;
        const Stored &stored = ready->stored;
        // The attachment carries the uncut `name`, while the URL ends in the name diskName() made
        // of it; the two can differ.
        auto attachment = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
            .url = stored.url, .filename = name, .filesize = stored.size, .mid = ready->mid});
        attach::log().debug(QStringLiteral("Picked attachment: ") + prettyPrintedJSONString(*attachment));
        QCoro::Task<> handing = send(self, attachment, stored.url);
        // Awaited inside the try, so a failure while sending is caught as well.
        co_await std::move(handing);
    } catch (...) {
        // The last stop for errors from this block: they are logged and go no further, since
        // handleCapturedPhoto() does not wait for the task.
        attach::log().error(QStringLiteral("Compression error: ") + errorText(std::current_exception()));
    }
}

} // namespace mivora

#include "moc_AttachmentsController.cpp"
