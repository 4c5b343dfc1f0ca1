#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "media/PickedItem.h"
#include "platform/camera/CameraBackend.h"
#include "platform/picker/ItemProvider.h"
#include "platform/picker/PhotoLibrary.h"
#include "platform/picker/UniformType.h"
#include "view/chat/AttachmentStore.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <exception>
#include <memory>
#include <optional>

namespace mivora {

class ChatDraft;

// The chat screen's attach flow behind AttachmentsImporter: the attach menu
// (`isPresented`, the composer's flag) with its three sources, the access
// checks, the flags that show the photo picker, the camera screen and the file
// dialog, and the turning of what was picked into a stored file
// (AttachmentStore) and an attachment whose mid is the draft's id, handed to
// `onSend` (by default the draft's sendAttachment(): once the upload is
// answered, the stored file becomes the attachment downloader's copy of the
// server's URL, so the user's own file is not fetched back; when it cannot,
// it is removed once the message is sent).
//
// Names: a camera shot "capture_" + the image provider's suggested name (else
// the image's id) + ".jpg"; a library still its suggested name (else the
// asset's id, else "photo_" + the result's id) + ".jpg", its bytes as loaded;
// a library movie its suggested name (else "movie_" + asset id or result id)
// + "." + the picked file's extension (else "mp4"); an imported file its own
// name. Files of an extension the MIME database does not know are refused.
//
// GUI thread; file work runs on workers and `onSend` is called on the GUI
// thread. Each step (a pick's load, store and hand-over) works on a copy of
// the controller's seams and draft taken when it starts, and keeps a shared
// draft (ChatScreenController's) and the chat it sends into alive until it
// ends: a step runs to its end when the controller, or the screen, goes
// meanwhile. A file stored for a draft that went meanwhile is removed.
class MIVORA_EXPORT AttachmentsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::ChatDraft *draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool isPresented READ isPresented WRITE setIsPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(bool showPhotoPicker READ showPhotoPicker WRITE setShowPhotoPicker NOTIFY showPhotoPickerChanged)
    Q_PROPERTY(bool showCamera READ showCamera WRITE setShowCamera NOTIFY showCameraChanged)
    Q_PROPERTY(bool showFilePicker READ showFilePicker WRITE setShowFilePicker NOTIFY showFilePickerChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QUrl fileDialogFolder READ fileDialogFolder CONSTANT)
    Q_PROPERTY(QString photoLibraryTitle READ photoLibraryTitle CONSTANT)
    Q_PROPERTY(QString cameraTitle READ cameraTitle CONSTANT)
    Q_PROPERTY(QString fileTitle READ fileTitle CONSTANT)
    // Steps (loads, stores, hand-overs) still running.
    Q_PROPERTY(int runningSteps READ runningSteps NOTIFY runningStepsChanged)

public:
    explicit AttachmentsController(QObject *parent = nullptr);
    ~AttachmentsController() override;

    ChatDraft *draft() const;
    void setDraft(ChatDraft *draft);
    bool isPresented() const { return m_isPresented; }
    void setIsPresented(bool presented);
    bool showPhotoPicker() const { return m_showPhotoPicker; }
    void setShowPhotoPicker(bool show);
    bool showCamera() const { return m_showCamera; }
    void setShowCamera(bool show);
    bool showFilePicker() const { return m_showFilePicker; }
    void setShowFilePicker(bool show);
    int runningSteps() const { return m_running; }

    // The file dialog's filters: first every allowed type at once, then GIF,
    // JPEG, PNG, text, images, SVG, XML, TIFF, PDF.
    static QStringList nameFilters();
    // Where the file dialog opens: the user's documents folder when it exists,
    // else the home folder.
    static QUrl fileDialogFolder();
    static QString photoLibraryTitle();
    static QString cameraTitle();
    static QString fileTitle();

    // Seams (tests, hosts). The attachment and its stored file go here.
    using OnSend = std::function<QCoro::Task<>(std::shared_ptr<BaseAttachment> attachment, QUrl localUrl)>;
    void setOnSend(OnSend onSend) { m_onSend = std::move(onSend); }
    // Whose status the library action reads; PhotoLibrary::shared() by default.
    void setPhotoLibrary(std::shared_ptr<const PhotoLibrary> library) { m_library = std::move(library); }
    // The camera asked for access; the container's (keys::cameraBackend) by default.
    void setCameraBackend(std::shared_ptr<CameraBackend> backend) { m_camera = std::move(backend); }
    void setStore(AttachmentStore store) { m_store = std::move(store); }
    const AttachmentStore &store() const { return m_store; }
    // Makes a camera shot's item provider (on a worker); the JPEG provider by default.
    using ImageProviderMaker = std::function<std::shared_ptr<ItemProvider>(const QImage &image)>;
    void setImageProviderMaker(ImageProviderMaker maker) { m_imageProvider = std::move(maker); }

    // Menu actions.
    Q_INVOKABLE void choosePhotoLibrary();
    // The camera action (an AsyncButton's): asks for access, then shows the
    // camera or closes the menu.
    Q_INVOKABLE QCoro::QmlTask chooseCamera();
    Q_INVOKABLE void chooseFile();

    // What the pickers deliver: a camera image (QImage), a photo picker's
    // item (PickerResult), the file dialog's files or its error text.
    Q_INVOKABLE void handleCapturedPhoto(const QVariant &image);
    Q_INVOKABLE void handlePickerResult(const QVariant &result);
    Q_INVOKABLE void handleImportResult(const QList<QUrl> &urls);
    Q_INVOKABLE void handleImportError(const QString &error);

    QCoro::Task<> checkPhotoLibraryAccess();
    QCoro::Task<> checkCameraAccess();

Q_SIGNALS:
    void draftChanged();
    void isPresentedChanged();
    void showPhotoPickerChanged();
    void showCameraChanged();
    void showFilePickerChanged();
    void runningStepsChanged();

private:
    struct Stored
    {
        QUrl url;
        std::optional<quint64> size;
    };
    class Step;

    // What a step works with, taken from the controller when it starts.
    struct Copy
    {
        QPointer<AttachmentsController> controller; // counts the step while it is there
        OnSend onSend;
        AttachmentStore store;
        ImageProviderMaker imageProvider;
        QPointer<ChatDraft> draft;
        // The draft kept while the step runs; null for a draft nobody shares.
        std::shared_ptr<ChatDraft> keptDraft;
    };
    Copy copy();

    // A picked item's stored file and the mid of the message it goes in.
    struct Ready
    {
        Stored stored;
        QString mid;
    };
    using DataHook = std::function<void(const QByteArray &data)>;

    static QCoro::Task<> dealWithCapturedImage(Copy self, QImage image);
    static void dealWithVideo(Copy self, const PickerResult &result);
    static QCoro::Task<> loadMovie(Copy self, PickerResult result, QString fileName);
    static void dealWithPickedImage(Copy self, const PickerResult &result);
    static QCoro::Task<> loadPickedImage(Copy self, PickerResult result, QString fileName);
    static QCoro::Task<> handleFile(Copy self, QUrl url, bool isVideo);

    // The run of every pick's step: loads `provider`'s bytes as
    // `typeIdentifier` (`loaded` sees them), stores them as `name` of `type` and
    // reads the draft's mid. Nothing when the draft went meanwhile (its stored
    // file removed). Throws the load's error, or notStored(name) once
    // `storeFailed` has logged a failed store.
    static QCoro::Task<std::optional<Ready>> loadAndStore(Copy self,
        std::shared_ptr<const ItemProvider> provider, QString typeIdentifier, QString name, UniformType type,
        DataHook loaded, DataHook storeFailed);
    // The store's work on a worker.
    static QFuture<std::optional<Stored>> storeData(
        const AttachmentStore &store, const QByteArray &data, const QString &name, const UniformType &type);
    // The "ERROR store(data: ..." line.
    static QString storeFailureLine(const QByteArray &data, const QString &name, const UniformType &type);
    static QCoro::Task<> send(Copy self, std::shared_ptr<BaseAttachment> attachment, QUrl url);
    void stepStarted();
    void stepEnded();

    QPointer<ChatDraft> m_draft;
    bool m_isPresented = false;
    bool m_showPhotoPicker = false;
    bool m_showCamera = false;
    bool m_showFilePicker = false;
    int m_running = 0;
    OnSend m_onSend;
    std::shared_ptr<const PhotoLibrary> m_library;
    std::shared_ptr<CameraBackend> m_camera;
    AttachmentStore m_store;
    ImageProviderMaker m_imageProvider;
};

} // namespace mivora
