#include "ui/RemoteImage.h"

#include "core/Futures.h"
#include "core/Urls.h"
#include "network/DataLoader.h"
#include "network/NetworkService.h"
#include "ui/Images.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkReply>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace mivora {

namespace {

// The largest bitmap one picture's decode may make, in MiB.
constexpr int decodeCapMiB = 64;
// What the decoded pictures kept may take, in KiB.
constexpr int keptKiB = 16 * 1024;
// What the fetched bodies kept may take, in KiB: a body larger is not kept.
constexpr int keptBodiesKiB = 8 * 1024;

// The loader of every picture, on the GUI thread.
DataLoader *pictureLoader()
{
    static QPointer<DataLoader> loader;
    if (!loader) {
        loader = new DataLoader(NetworkService::downloadSession(), QCoreApplication::instance());
        // A body larger than the largest bitmap allowed is no picture shown here.
        loader->maxDataSize = qint64(decodeCapMiB) * 1024 * 1024;
    }
    return loader;
}

// Decoded pictures by URL and size, on the GUI thread.
QCache<QString, QImage> &keptPictures()
{
    static QCache<QString, QImage> kept(keptKiB);
    return kept;
}

// Fetched bodies by URL, on the GUI thread.
QCache<QString, QByteArray> &keptBodies()
{
    static QCache<QString, QByteArray> kept(keptBodiesKiB);
    return kept;
}

QString keyOf(const QUrl &url, const QSize &box)
{
    return QStringLiteral("%1x%2 ").arg(box.width()).arg(box.height()) + url.toString(QUrl::FullyEncoded);
}

// `bytes` decoded so that the picture covers `box`; null when they are no picture.
QImage decodeCovering(const QByteArray &bytes, const QSize &box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return images::readCovering(reader, box, decodeCapMiB);
}

} // namespace

// A decode on a worker, for one size of the source.
struct RemoteImage::Decode
{
    QSize box;
    // Set once a newer size or source is asked for: not started then, and its
    // picture neither kept nor shown.
    std::atomic_bool superseded = false;
};

RemoteImage::RemoteImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

RemoteImage::~RemoteImage()
{
    stop();
}

void RemoteImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (!isComponentComplete())
        return;
    // Another picture: nothing of the last one stays.
    stop();
    m_image = QImage();
    update();
    load();
}

void RemoteImage::setSourceSize(const QSize &size)
{
    if (size == m_sourceSize)
        return;
    m_sourceSize = size;
    Q_EMIT sourceSizeChanged();
    // The picture shown stays until the one of the new size is ready.
    if (isComponentComplete() && (m_status == Status::Loading || m_status == Status::Ready))
        load();
}

void RemoteImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RemoteImage::stop()
{
    ++m_generation;
    // Deleting the reply ends its transfer, and its completion sees the
    // generation gone by. Not abort(): when the transfer's own error is
    // already on its way, Qt reports a second one and warns.
    if (m_task)
        m_task->deleteLater();
    m_task = nullptr;
    m_body = QByteArray();
    supersede();
    m_decode.reset();
}

void RemoteImage::supersede()
{
    if (m_decode)
        m_decode->superseded = true;
}

void RemoteImage::finish(Status status, const QImage &image)
{
    m_image = image;
    update();
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

bool RemoteImage::showKept()
{
    const QImage *kept = keptPictures().object(keyOf(m_source, m_sourceSize));
    if (!kept)
        return false;
    supersede();
    finish(Status::Ready, *kept);
    return true;
}

void RemoteImage::load()
{
    if (m_source.isEmpty()) {
        stop();
        return finish(Status::Null);
    }
    if (!urls::isWebUrl(m_source)) {
        stop();
        return finish(Status::Error);
    }
    if (showKept() || m_task)
        return; // a GET under way decodes at the size asked when its body comes
    if (m_body.isNull()) {
        if (const QByteArray *body = keptBodies().object(m_source.toString(QUrl::FullyEncoded)))
            m_body = *body;
    }
    if (!m_body.isNull())
        return decode();
    fetch();
}

void RemoteImage::fetch()
{
    if (m_image.isNull())
        finish(Status::Loading);
    const quint64 generation = m_generation;
    QNetworkRequest request(m_source);
    m_task = pictureLoader()->dataTask(request, [self = QPointer(this), generation](DataResult result) {
        if (!self || self->m_generation != generation)
            return;
        self->m_task = nullptr;
        const auto *response = std::get_if<Response<QByteArray>>(&result);
        const int status = response ? response->statusCode().value_or(0) : 0;
        if (status < 200 || status > 299)
            return self->finish(Status::Error);
        // Kept by this item whatever its size, so that no new size fetches it again.
        self->m_body = response->value;
        keptBodies().insert(self->m_source.toString(QUrl::FullyEncoded), new QByteArray(self->m_body),
            qMax(1, int(self->m_body.size() / 1024)));
        if (!self->showKept())
            self->decode();
    });
}

void RemoteImage::decode()
{
    if (m_image.isNull())
        finish(Status::Loading);
    // One decode at a time: the one running gives way, and the size asked
    // last is decoded once it has ended.
    if (m_decode) {
        if (m_decode->box != m_sourceSize)
            supersede();
        return;
    }
    auto decode = std::make_shared<Decode>();
    decode->box = m_sourceSize;
    m_decode = decode;
    const QString key = keyOf(m_source, m_sourceSize);
    whenReady(QtConcurrent::run([body = m_body, decode] {
        return decode->superseded ? QImage() : decodeCovering(body, decode->box);
    }),
        this, [this, decode, key](const QImage &image) {
            if (m_decode != decode)
                return; // another source
            m_decode.reset();
            if (decode->superseded) {
                if (m_status == Status::Loading || m_status == Status::Ready)
                    load();
                return;
            }
            if (!image.isNull())
                keptPictures().insert(key, new QImage(image), qMax(1, int(image.sizeInBytes() / 1024)));
            finish(image.isNull() ? Status::Error : Status::Ready, image);
        });
}

void RemoteImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Fills the item, cropped in the middle.
    const QSizeF covered = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const qreal scale = covered.width() / m_image.width();
    const QRectF shown((covered.width() - width()) / 2 / scale, (covered.height() - height()) / 2 / scale,
        width() / scale, height() / scale);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image, shown);
}

} // namespace mivora

#include "moc_RemoteImage.cpp"
