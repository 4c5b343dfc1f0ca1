#include "ui/RemoteImage.h"

#include "core/Futures.h"
#include "core/Urls.h"
#include "network/DataLoader.h"
#include "network/NetworkService.h"
#include "ui/Images.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QNetworkReply>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

namespace mivora {

namespace {

// The largest bitmap one picture's decode may make, in MiB.
constexpr int decodeCapMiB = 64;
// What the decoded pictures kept may take, in KiB.
constexpr int keptKiB = 16 * 1024;
// What the fetched bodies kept to decode again may take together, every item's,
// in KiB: the least lately used go first, and a larger body is not kept.
constexpr int keptBodiesKiB = 16 * 1024;
// How many items may fetch or decode at once: each holds its body meanwhile.
constexpr int turnCount = 4;
// How long a source the server failed (an error status, or no picture) stays
// failed for every item without a GET, and how many such sources are kept.
constexpr std::chrono::seconds failureKept {30};
constexpr int failuresKept = 256;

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

// Sources the server failed lately, by URL, with when that ends; GUI thread.
QCache<QString, QDeadlineTimer> &failedSources()
{
    static QCache<QString, QDeadlineTimer> failed(failuresKept);
    return failed;
}

void rememberFailure(const QString &key)
{
    failedSources().insert(key, new QDeadlineTimer(failureKept));
}

bool failedLately(const QString &key)
{
    const QDeadlineTimer *until = failedSources().object(key);
    if (!until)
        return false;
    if (!until->hasExpired())
        return true;
    failedSources().remove(key);
    return false;
}

QString bodyKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString keyOf(const QUrl &url, const QSize &box)
{
    return QStringLiteral("%1x%2 ").arg(box.width()).arg(box.height()) + bodyKey(url);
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

// The turns to fetch or decode, shared by every item, on the GUI thread.
struct Turns
{
    int taken = 0;
    // In the order they asked; an entry whose item left the line is skipped.
    std::deque<QPointer<RemoteImage>> waiting;
};

Turns &turns()
{
    static Turns line;
    return line;
}

} // namespace

// A decode on a worker, of one body for one size of the source.
struct RemoteImage::Decode
{
    std::mutex mutex;
    // The size decoded at: a newer size replaces it until the worker starts.
    QSize box;
    // Until the worker takes it, and again once it has decoded.
    QByteArray body;
    bool started = false;
    // A newer size came once the worker had started: its picture is not used.
    bool overtaken = false;
    // Of no more use (another source, a kept picture shown): it does not start,
    // and its body goes.
    bool dropped = false;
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
    m_shownSize = QSize();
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
    dropDecode();
    m_fetchFailed = false;
    m_waitingForTurn = false;
    giveBackTurn();
}

void RemoteImage::dropDecode()
{
    if (!m_decode)
        return;
    {
        std::lock_guard lock(m_decode->mutex);
        m_decode->dropped = true;
        m_decode->body = QByteArray();
    }
    m_decode.reset();
}

bool RemoteImage::takeTurn()
{
    if (m_hasTurn)
        return true;
    Turns &line = turns();
    if (line.taken < turnCount) {
        ++line.taken;
        m_hasTurn = true;
        return true;
    }
    if (!m_waitingForTurn) {
        m_waitingForTurn = true;
        line.waiting.emplace_back(this);
    }
    return false;
}

void RemoteImage::giveBackTurn()
{
    if (!m_hasTurn)
        return;
    m_hasTurn = false;
    Turns &line = turns();
    --line.taken;
    while (!line.waiting.empty()) {
        const QPointer<RemoteImage> next = line.waiting.front();
        line.waiting.pop_front();
        if (!next || !next->m_waitingForTurn)
            continue;
        next->m_waitingForTurn = false;
        next->m_hasTurn = true;
        ++line.taken;
        // Later: this may run inside an item's destruction or a completion.
        QMetaObject::invokeMethod(
            next.data(),
            [item = next.data(), generation = next->m_generation] {
                if (item->m_generation == generation && item->m_hasTurn
                    && (item->m_status == Status::Loading || item->m_status == Status::Ready))
                    item->load();
                item->giveBackTurnIfIdle();
            },
            Qt::QueuedConnection);
        return;
    }
}

void RemoteImage::giveBackTurnIfIdle()
{
    if (m_hasTurn && !m_task && !m_decode)
        giveBackTurn();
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
    dropDecode();
    m_shownSize = m_sourceSize;
    finish(Status::Ready, *kept);
    giveBackTurnIfIdle();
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
    if (!m_image.isNull() && m_shownSize == m_sourceSize) {
        // Back at the size shown: a decode for another one is of no use.
        dropDecode();
        return giveBackTurnIfIdle();
    }
    if (showKept() || m_task)
        return; // a GET under way decodes at the size asked when its body comes
    if (m_decode) {
        // One decode at a time: one not started yet decodes at this size; one
        // started gives way, and this size is decoded once it has ended.
        std::lock_guard lock(m_decode->mutex);
        if (!m_decode->started)
            m_decode->box = m_sourceSize;
        else
            m_decode->overtaken = m_decode->box != m_sourceSize;
        return;
    }
    const QByteArray *kept = keptBodies().object(bodyKey(m_source));
    const QByteArray body = kept ? *kept : QByteArray();
    if (body.isNull() && m_fetchFailed)
        return giveBackTurnIfIdle(); // the picture shown stays at its size
    if (body.isNull() && m_image.isNull() && failedLately(bodyKey(m_source))) {
        finish(Status::Error);
        return giveBackTurnIfIdle();
    }
    if (!takeTurn()) {
        if (m_image.isNull())
            finish(Status::Loading);
        return; // load() runs again when the turn comes
    }
    if (body.isNull())
        fetch();
    else
        decode(body);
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
        if (status < 200 || status > 299) {
            if (status > 0)
                rememberFailure(bodyKey(self->m_source));
            if (self->m_image.isNull())
                self->finish(Status::Error);
            else
                self->m_fetchFailed = true; // a new size's GET: the picture shown stays
            return self->giveBackTurnIfIdle();
        }
        const QByteArray body = response->value;
        keptBodies().insert(bodyKey(self->m_source), new QByteArray(body), qMax(1, int(body.size() / 1024)));
        if (!self->m_image.isNull() && self->m_shownSize == self->m_sourceSize)
            return self->giveBackTurnIfIdle();
        if (!self->showKept())
            self->decode(body);
    });
}

void RemoteImage::decode(const QByteArray &body)
{
    if (m_image.isNull())
        finish(Status::Loading);
    auto job = std::make_shared<Decode>();
    job->box = m_sourceSize;
    job->body = body;
    m_decode = job;
    whenReady(QtConcurrent::run([job] {
        QByteArray bytes;
        QSize box;
        {
            std::lock_guard lock(job->mutex);
            if (job->dropped)
                return QImage();
            job->started = true;
            bytes = std::exchange(job->body, QByteArray());
            box = job->box;
        }
        const QImage image = decodeCovering(bytes, box);
        std::lock_guard lock(job->mutex);
        if (!job->dropped)
            job->body = bytes; // for a size that overtakes it before the result is taken
        return image;
    }),
        this, [this, job](const QImage &image) {
            if (m_decode != job)
                return; // dropped
            m_decode.reset();
            QByteArray body;
            QSize box;
            bool overtaken = false;
            {
                std::lock_guard lock(job->mutex);
                body = std::exchange(job->body, QByteArray());
                box = job->box;
                overtaken = job->overtaken;
            }
            if (overtaken) {
                if (!showKept())
                    decode(body);
                return;
            }
            if (image.isNull()) {
                // No picture: nothing of it is kept, but that it failed.
                keptBodies().remove(bodyKey(m_source));
                rememberFailure(bodyKey(m_source));
                finish(Status::Error);
                return giveBackTurnIfIdle();
            }
            keptPictures().insert(keyOf(m_source, box), new QImage(image), qMax(1, int(image.sizeInBytes() / 1024)));
            m_shownSize = box;
            finish(Status::Ready, image);
            giveBackTurnIfIdle();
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
