#include "media/PhotoPicker.h"

#include "ui/Images.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QRunnable>
#include <QStandardPaths>
#include <QThreadPool>

namespace mivora {

namespace {

const char thumbnailProviderId[] = "mivorapicker";
// The largest bitmap a thumbnail decode may make, in MiB.
constexpr int thumbnailCapMiB = 64;

// A square thumbnail of a still: the centred square of the picture, decoded
// straight at the asked size.
QImage decodeThumbnail(const QString &path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Without a usable side or a size known from the header there is no scale to compute, so the
    // picture is read with no target size, still under the memory cap.
    if (side <= 0 || !full.isValid() || full.isEmpty())
        return images::readScaled(reader, {}, thumbnailCapMiB);
    // The shorter edge is brought to the asked side and the longer one overhangs: 4000 x 3000 at
    // side 200 gives 267 x 200, from which the 200 x 200 square is taken. The qMax below keeps
    // rounding from making an edge shorter than the square.
    const qreal scale = qreal(side) / qMin(full.width(), full.height());
    const QSize scaled(qMax(side, qRound(full.width() * scale)), qMax(side, qRound(full.height() * scale)));
    return images::readScaled(reader, scaled, thumbnailCapMiB, QSize(side, side));
}

class ThumbnailResponse : public QQuickImageResponse, public QRunnable
{
public:
    ThumbnailResponse(QString path, int side)
        : m_path(std::move(path))
        , m_side(side)
    {
        // The image reader deletes the response once it is done with it. With auto-deletion on,
        // the pool would delete the same object after run().
        setAutoDelete(false);
    }
    // finished() is emitted on the response's own thread (the engine's image
    // reader): emitted from the pool before the reader has connected to it, it
    // would be lost and the response never deleted.
    void run() override
    {
        m_image = decodeThumbnail(m_path, m_side);
        // m_image must be complete before this is posted, because textureFactory() reads it on
        // another thread after finished() arrives.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }
    // A file that does not decode gives no picture (an empty one to the
    // Image, which would warn of an error): the cell shows its failed look.
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    QString m_path;
    int m_side;
    QImage m_image;
};

// image://mivorapicker/<percent-encoded file URL>: thumbnails decoded on the
// global pool, never on the GUI thread.
class ThumbnailProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        // Undoes thumbnailSource(): percent-decoding first gives back the file URL, then the URL
        // gives the path.
        const QString path = QUrl(QUrl::fromPercentEncoding(id.toUtf8())).toLocalFile();
        // A request may set just one dimension, so the larger one is the side: (200, 0) gives 200.
        // With neither set the side is not positive, and decodeThumbnail() reads without a target
        // size.
        const int side = qMax(requestedSize.width(), requestedSize.height());
        auto *response = new ThumbnailResponse(path, side);
        QThreadPool::globalInstance()->start(response);
        return response;
    }
};

QString thumbnailSource(const QString &path)
{
    return QStringLiteral("image://") + QLatin1String(thumbnailProviderId) + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromLocalFile(path).toString()));
}

} // namespace

PhotoPickerFilter PhotoPickerFilter::images()
{
    PhotoPickerFilter filter;
    filter.m_images = true;
    return filter;
}

PhotoPickerFilter PhotoPickerFilter::videos()
{
    PhotoPickerFilter filter;
    filter.m_videos = true;
    return filter;
}

// The union of the given filters. An empty list gives a filter that matches nothing, unlike an
// absent filter in the configuration, which lets every asset through.
PhotoPickerFilter PhotoPickerFilter::anyOf(const QList<PhotoPickerFilter> &filters)
{
    PhotoPickerFilter any;
    for (const PhotoPickerFilter &each : filters) {
        any.m_images = any.m_images || each.m_images;
        any.m_videos = any.m_videos || each.m_videos;
    }
    return any;
}

bool PhotoPickerFilter::matches(const PhotoAsset &asset) const
{
    return (m_images && asset.isImage()) || (m_videos && asset.isVideo());
}

ValueBinding<QList<PickerResult>> selectionList(const ValueBinding<std::optional<PickerResult>> &item)
{
    // Both closures hold their own copy of the binding, so the list form does not depend on the
    // caller's `item` staying in scope.
    return ValueBinding<QList<PickerResult>>(
        [item] {
            const std::optional<PickerResult> value = item.value();
            return value ? QList<PickerResult> {*value} : QList<PickerResult> {};
        },
        [item](const QList<PickerResult> &list) {
            item.setValue(list.isEmpty() ? std::nullopt : std::optional<PickerResult>(list.first()));
        });
}

PhotoPickerModel::PhotoPickerModel(PhotoPickerConfiguration configuration, QObject *parent)
    : QAbstractListModel(parent)
    , m_configuration(std::move(configuration))
{
    // Nothing can be connected to the model yet, so the flag is cleared without a signal.
    if (!m_configuration.library) {
        m_loading = false;
        return;
    }
    auto *watcher = new QFutureWatcher<QList<PhotoAsset>>(this);
    // The watcher is a child of the model, so closing the picker during a scan destroys it and
    // this handler does not run. The handler reads m_configuration because the constructor's
    // parameter has been moved from.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        QList<PhotoAsset> assets = watcher->result();
        watcher->deleteLater();
        if (m_configuration.filter) {
            assets.removeIf(
                [this](const PhotoAsset &asset) { return !m_configuration.filter->matches(asset); });
        }
        beginResetModel();
        m_assets = std::move(assets);
        endResetModel();
        // Cleared after the reset, so a handler of loadingChanged already finds the rows in place.
        m_loading = false;
        emit loadingChanged();
    });
    // Set after the connection is made, so that the end of the fetch cannot be missed.
    watcher->setFuture(m_configuration.library->fetchAssets());
}

PhotoPickerModel::~PhotoPickerModel() = default;

QStringList PhotoPickerModel::folders() const
{
    QStringList folders = m_configuration.library ? m_configuration.library->roots() : QStringList();
    if (folders.isEmpty()) {
        folders << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                << QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        // writableLocation() gives an empty string for a location it cannot determine; such
        // entries are dropped.
        folders.removeAll(QString());
    }
    for (QString &folder : folders)
        folder = QDir::toNativeSeparators(folder);
    return folders;
}

int PhotoPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_assets.size());
}

QVariant PhotoPickerModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which makes the unchecked use of the row
    // below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PhotoAsset &asset = m_assets.at(index.row());
    switch (role) {
    case FileUrlRole:
        return QUrl::fromLocalFile(asset.filePath);
    case Qt::DisplayRole:
    case FileNameRole:
        return QFileInfo(asset.filePath).fileName();
    case IsVideoRole:
        return asset.isVideo();
    case SelectionNumberRole:
        // indexOf() gives -1 for an unselected row, so adding 1 yields 0 for it and 1 for the
        // first chosen.
        return static_cast<int>(m_selected.indexOf(index.row()) + 1);
    case ThumbnailRole:
        return asset.isVideo() ? QString() : thumbnailSource(asset.filePath);
    default:
        return {};
    }
}

QHash<int, QByteArray> PhotoPickerModel::roleNames() const
{
    return {{FileUrlRole, "fileUrl"}, {FileNameRole, "fileName"}, {IsVideoRole, "isVideo"},
        {SelectionNumberRole, "selectionNumber"}, {ThumbnailRole, "thumbnail"}};
}

void PhotoPickerModel::toggle(int row)
{
    // Before the assets arrive the list is empty and every row is refused. The list is filled
    // once, so row numbers kept in m_selected stay valid.
    if (m_finished || row < 0 || row >= m_assets.size())
        return;
    const qsizetype at = m_selected.indexOf(row);
    if (at >= 0) {
        // Copied before the removal, since the removed row and those chosen after it all change
        // number. With 7, 2, 5 selected, toggling 2 leaves 7, 5: row 2 goes to 0, row 5 from 3 to
        // 2, and row 7 needs no update.
        const QList<int> renumbered = m_selected.mid(at);
        m_selected.remove(at);
        for (const int each : renumbered)
            emit dataChanged(index(each), index(each), {SelectionNumberRole});
        emit selectionChanged();
        return;
    }
    // Read after the deselection branch, so a chosen row can still be released when the limit is
    // reached. A limit of 0 passes both checks below.
    const int limit = m_configuration.selectionLimit;
    if (limit == 1) {
        finish({row});
        return;
    }
    if (limit > 0 && m_selected.size() >= limit)
        return;
    m_selected.append(row);
    emit dataChanged(index(row), index(row), {SelectionNumberRole});
    emit selectionChanged();
}

void PhotoPickerModel::add()
{
    finish(m_selected);
}

void PhotoPickerModel::cancel()
{
    finish({});
}

void PhotoPickerModel::dismiss()
{
    if (m_finished)
        return;
    m_finished = true;
    emit dismissed();
}

void PhotoPickerModel::finish(const QList<int> &rows)
{
    if (m_finished)
        return;
    // Set before the signal: the controller's handler closes the picker, which calls dismiss() on
    // this same model, and that call must return without reporting a second end.
    m_finished = true;
    QList<PickerResult> results;
    for (const int row : rows)
        results.append(
            PickerResult::forAsset(m_assets.at(row), m_configuration.preferredAssetRepresentationMode));
    emit finished(results);
}

PhotoPickerController::PhotoPickerController(QObject *parent)
    : QObject(parent)
{ }

PhotoPickerController::~PhotoPickerController() = default;

void PhotoPickerController::classBegin()
{
    QQmlEngine *engine = qmlEngine(this);
    // There is no engine for an object made outside QML. One provider serves all controllers of an
    // engine, which takes ownership of it. classBegin() runs before QML sets the properties, so
    // the provider is there before `isPresented` can open a model.
    if (engine && !engine->imageProvider(QLatin1String(thumbnailProviderId)))
        engine->addImageProvider(QLatin1String(thumbnailProviderId), new ThumbnailProvider);
}

void PhotoPickerController::setConfiguration(PhotoPickerConfiguration configuration)
{
    m_configuration = std::move(configuration);
    emit configurationChanged();
}

void PhotoPickerController::setIsPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    if (presented) {
        auto *model = new PhotoPickerModel(m_configuration, this);
        connect(model, &PhotoPickerModel::finished, this, [this, model](const QList<PickerResult> &results) {
            // A model that has already been replaced or closed must not change the current
            // presentation. `results` belongs to the model's finish() call, which is still
            // running, so it outlives close(). Cancel arrives here too, with an empty list that
            // clears the selection.
            if (model != m_model)
                return;
            close();
            setSelection(results);
        });
        connect(model, &PhotoPickerModel::dismissed, this, [this, model] {
            if (model == m_model)
                close();
        });
        m_model = model;
    } else if (m_model) {
        // Closed from outside: a dismissal.
        PhotoPickerModel *model = m_model;
        // Cleared before dismiss(), so the dismissed handler sees a different model and does not
        // close again. Deletion is deferred because this may run inside a signal of that very
        // model.
        m_model = nullptr;
        model->dismiss();
        model->deleteLater();
    }
    emit isPresentedChanged();
    emit modelChanged();
}

void PhotoPickerController::close()
{
    setIsPresented(false);
}

void PhotoPickerController::setSelection(const QList<PickerResult> &selection)
{
    m_selection = selection;
    emit selectionChanged();
}

QVariantList PhotoPickerController::selectionList() const
{
    QVariantList list;
    for (const PickerResult &result : m_selection)
        list.append(QVariant::fromValue(result));
    return list;
}

void PhotoPickerController::setSelectionList(const QVariantList &list)
{
    QList<PickerResult> selection;
    for (const QVariant &each : list) {
        // Entries of another type are skipped, so the stored selection can be shorter than the
        // list written from QML.
        if (each.canConvert<PickerResult>())
            selection.append(each.value<PickerResult>());
    }
    setSelection(selection);
}

QVariant PhotoPickerController::item() const
{
    return m_selection.isEmpty() ? QVariant() : QVariant::fromValue(m_selection.first());
}

void PhotoPickerController::setMaxSelectionCount(int count)
{
    // Negative counts become 0, which means no limit.
    m_configuration.selectionLimit = qMax(0, count);
    emit configurationChanged();
}

void PhotoPickerController::setFilter(Filter filter)
{
    m_filter = filter;
    switch (filter) {
    case Filter::all:
        m_configuration.filter.reset();
        break;
    case Filter::images:
        m_configuration.filter = PhotoPickerFilter::images();
        break;
    case Filter::videos:
        m_configuration.filter = PhotoPickerFilter::videos();
        break;
    }
    emit configurationChanged();
}

PhotoPickerController::Mode PhotoPickerController::mode() const
{
    // The cast goes by number, here and in setMode(), so both enums must keep the same modes in
    // the same order.
    return static_cast<Mode>(m_configuration.preferredAssetRepresentationMode);
}

void PhotoPickerController::setMode(Mode mode)
{
    m_configuration.preferredAssetRepresentationMode = static_cast<PickerAssetRepresentationMode>(mode);
    emit configurationChanged();
}

void PhotoPickerController::setLibraryRoots(const QStringList &roots)
{
    m_roots = roots;
    // A model that is already open holds its own shared pointer, so replacing the library here
    // does not take it away from that model.
    m_configuration.library
        = roots.isEmpty() ? PhotoLibrary::shared() : std::make_shared<const PhotoLibrary>(roots);
    emit configurationChanged();
}

} // namespace mivora

#include "moc_PhotoPicker.cpp"
