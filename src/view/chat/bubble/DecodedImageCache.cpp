#include "view/chat/bubble/DecodedImageCache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

// Decoding stops above this many MiB (a hostile or broken picture).
constexpr int decodeAllocationLimit = 128;
// Header sizes kept (a few bytes each).
constexpr int keptSizes = 4096;
// The shared cache: a screenful of pictures many times over.
constexpr qsizetype sharedBytes = 96 * 1024 * 1024;

} // namespace

DecodedImageCache::FileKey DecodedImageCache::FileKey::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {path};
    return {path, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

DecodedImageCache::DecodedImageCache(qsizetype maxBytes, Decoder decoder)
    : m_decoder(decoder ? std::move(decoder) : Decoder(&DecodedImageCache::decodeCovering))
    , m_pictures(maxBytes)
    , m_sizes(keptSizes)
{ }

DecodedImageCache::~DecodedImageCache()
{
    QList<QFuture<void>> running;
    {
        QMutexLocker locker(&m_lock);
        for (const auto &decoding : std::as_const(m_decoding))
            running.append(decoding->work);
        for (const auto &reading : std::as_const(m_reading))
            running.append(reading->work);
    }
    for (QFuture<void> &work : running)
        work.waitForFinished();
}

DecodedImageCache &DecodedImageCache::shared()
{
    static DecodedImageCache cache(sharedBytes);
    return cache;
}

QImage DecodedImageCache::decodeCovering(const QString &path, const QSize &box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(decodeAllocationLimit);
    const QSize full = reader.size();
    if (box.isValid() && !box.isEmpty() && full.isValid() && !full.isEmpty()) {
        const QSize covering = full.scaled(box, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < full.width())
            reader.setScaledSize(covering);
    }
    return reader.read();
}

template<class T, class Key, class Work, class Keep>
QFuture<T> DecodedImageCache::join(
    QHash<Key, std::shared_ptr<Running<T>>> &running, const Key &key, Work work, Keep keep)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    if (const std::shared_ptr<Running<T>> joined = running.value(key)) {
        joined->waiting.append(std::move(promise));
        return future;
    }
    auto started = std::make_shared<Running<T>>();
    started->waiting.append(std::move(promise));
    running.insert(key, started);
    // The lock is held until the work is entered as running, so it leaves after.
    started->work = QtConcurrent::run([this, &running, key, work = std::move(work), keep = std::move(keep)] {
        const T value = work();
        std::shared_ptr<Running<T>> done;
        {
            QMutexLocker locker(&m_lock);
            keep(value);
            done = running.take(key);
        }
        for (const std::shared_ptr<QPromise<T>> &waiting : std::as_const(done->waiting)) {
            waiting->addResult(value);
            waiting->finish();
        }
    });
    return future;
}

QFuture<QImage> DecodedImageCache::picture(const QString &path, const QSize &box)
{
    const PictureKey key {FileKey::of(path), box};
    QMutexLocker locker(&m_lock);
    if (const QImage *kept = m_pictures.object(key))
        return QtFuture::makeReadyFuture(*kept);
    return join(
        m_decoding, key, [this, key] { return m_decoder(key.file.path, key.box); },
        [this, key](const QImage &image) {
            if (!image.isNull())
                m_pictures.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
        });
}

QImage DecodedImageCache::kept(const QString &path, const QSize &box)
{
    const PictureKey key {FileKey::of(path), box};
    QMutexLocker locker(&m_lock);
    const QImage *kept = m_pictures.object(key);
    return kept ? *kept : QImage();
}

QFuture<QSize> DecodedImageCache::pictureSize(const QString &path)
{
    const FileKey key = FileKey::of(path);
    QMutexLocker locker(&m_lock);
    if (const QSize *known = m_sizes.object(key))
        return QtFuture::makeReadyFuture(*known);
    return join(
        m_reading, key,
        [key] {
            QImageReader reader(key.path);
            reader.setAutoTransform(true);
            return reader.size();
        },
        [this, key](const QSize &size) {
            if (size.isValid())
                m_sizes.insert(key, new QSize(size));
        });
}

qsizetype DecodedImageCache::maxBytes() const
{
    QMutexLocker locker(&m_lock);
    return m_pictures.maxCost();
}

qsizetype DecodedImageCache::bytes() const
{
    QMutexLocker locker(&m_lock);
    return m_pictures.totalCost();
}

void DecodedImageCache::clear()
{
    QMutexLocker locker(&m_lock);
    m_pictures.clear();
    m_sizes.clear();
}

} // namespace mivora
