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

// `bytes` decoded so that the picture covers `box` (aspect kept; a side of 0
// follows the other), never larger than it is; null when they are no picture.
QImage decodeCovering(const QByteArray &bytes, const QSize &box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    QSize scaled;
    if (full.isValid() && !full.isEmpty() && (box.width() > 0 || box.height() > 0)) {
        const qreal scale = std::max(box.width() > 0 ? qreal(box.width()) / full.width() : 0.0,
            box.height() > 0 ? qreal(box.height()) / full.height() : 0.0);
        if (scale < 1)
            scaled = QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale)));
    }
    return images::readScaled(reader, scaled, decodeCapMiB);
}

} // namespace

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
    ++m_decoding;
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
    if (const QByteArray *body = keptBodies().object(m_source.toString(QUrl::FullyEncoded)))
        return decode(*body);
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
        const QByteArray &body = response->value;
        keptBodies().insert(self->m_source.toString(QUrl::FullyEncoded), new QByteArray(body),
            qMax(1, int(body.size() / 1024)));
        if (!self->showKept())
            self->decode(body);
    });
}

void RemoteImage::decode(const QByteArray &body)
{
    if (m_image.isNull())
        finish(Status::Loading);
    const quint64 generation = m_generation;
    const quint64 decoding = ++m_decoding;
    const QSize box = m_sourceSize;
    const QString key = keyOf(m_source, box);
    // The picture is kept even when this item is gone by then.
    whenReady(QtConcurrent::run([body, box] { return decodeCovering(body, box); }),
        QCoreApplication::instance(),
        [self = QPointer(this), generation, decoding, key](const QImage &image) {
            if (!image.isNull())
                keptPictures().insert(key, new QImage(image), qMax(1, int(image.sizeInBytes() / 1024)));
            if (self && self->m_generation == generation && self->m_decoding == decoding)
                self->finish(image.isNull() ? Status::Error : Status::Ready, image);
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
