/*
 * Decodes pictures and reads their sizes on worker threads, keeping both under a key of path, file
 * length and modification time, so a file whose length or time changed misses its old entry.
 * picture() and pictureSize() go through join() to start work or share work already running;
 * kept() and knownSize() answer at once from what earlier looks found. m_lock guards the caches
 * and the tables of running work, and is free while files are read and waiters are answered.
 */
#include "view/chat/bubble/DecodedImageCache.h"

#include "ui/Images.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

// No decode makes a bitmap above this many MiB (a hostile or broken picture).
constexpr int decodeCapMiB = 128;
// Header sizes kept (a few bytes each).
constexpr int keptSizes = 4096;
// The shared cache: a screenful of pictures many times over.
constexpr qsizetype sharedBytes = 96 * 1024 * 1024;

} // namespace

DecodedImageCache::DecodedImageCache(qsizetype maxBytes, Decoder decoder, Stamper stamper)
    : m_decoder(decoder ? std::move(decoder) : Decoder(&DecodedImageCache::decodeCovering))
    , m_stamper(stamper ? std::move(stamper) : Stamper([](const QString &path) {
        const QFileInfo info(path);
        return info.exists() ? std::pair(info.size(), info.lastModified().toMSecsSinceEpoch())
                             : std::pair(qint64(-1), qint64(0));
    }))
    , m_pictures(maxBytes)
    , m_sizes(keptSizes)
    , m_known(keptSizes)
{ }

// Records the key as the latest for its path, which is where kept() and knownSize() find it. The
// stamper runs before the lock is taken, so slow storage does not block other users; the caller
// must not hold m_lock.
DecodedImageCache::FileKey DecodedImageCache::look(const QString &path)
{
    const auto [length, modified] = m_stamper(path);
    const FileKey key = length < 0 ? FileKey {path} : FileKey {path, length, modified};
    QMutexLocker locker(&m_lock);
    m_known.insert(path, new FileKey(key));
    return key;
}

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
    // The wait happens with the lock released, because the running work needs it to finish, and it
    // keeps that work from using a destroyed cache.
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
    return images::readCovering(reader, box.isEmpty() ? QSize() : box, decodeCapMiB);
}

// The caller must hold m_lock. A request for a key already running adds just its promise to the
// waiting list; the first one starts the work. Three overlapping requests for one path and box
// thus cost one decode and finish three futures.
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
            // Removing the entry under the lock closes the waiting list: a later request starts
            // its own work, so no promise is added once the answers go out.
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
    // Who asks for a path and box while it is looked at or decoded joins in.
    const PictureKey asked {FileKey {path}, box};
    QMutexLocker locker(&m_lock);
    return join(
        m_decoding, asked,
        [this, path, box] {
            const PictureKey key {look(path), box};
            {
                QMutexLocker kept(&m_lock);
                // Copied under the lock, since another thread may evict the entry once it is
                // released; QImage shares its pixels, so the copy is cheap.
                if (const QImage *image = m_pictures.object(key))
                    return *image;
            }
            const QImage image = m_decoder(path, box);
            if (!image.isNull()) {
                QMutexLocker keeping(&m_lock);
                // The cost is the bitmap's size in bytes: a 1000 by 500 picture at 4 bytes a pixel
                // counts 2,000,000, so the shared 96 MiB holds 50 of them. An image above the
                // whole budget is still returned but not kept.
                m_pictures.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
            }
            return image;
        },
        [](const QImage &) {});
}

// Does not touch the disk: the key comes from the last look, so a file changed since then still
// gives its older picture until it is looked at again.
QImage DecodedImageCache::kept(const QString &path, const QSize &box)
{
    QMutexLocker locker(&m_lock);
    const FileKey *known = m_known.object(path);
    const QImage *kept = known ? m_pictures.object(PictureKey {*known, box}) : nullptr;
    return kept ? *kept : QImage();
}

QFuture<QSize> DecodedImageCache::pictureSize(const QString &path)
{
    const FileKey asked {path};
    QMutexLocker locker(&m_lock);
    return join(
        m_reading, asked,
        [this, path] {
            const FileKey key = look(path);
            {
                QMutexLocker known(&m_lock);
                if (const QSize *size = m_sizes.object(key))
                    return *size;
            }
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // A failed read is not kept, so the next request tries the file again.
            if (size.isValid()) {
                QMutexLocker keeping(&m_lock);
                m_sizes.insert(key, new QSize(size));
            }
            return size;
        },
        [](const QSize &) {});
}

QSize DecodedImageCache::knownSize(const QString &path)
{
    QMutexLocker locker(&m_lock);
    const FileKey *known = m_known.object(path);
    const QSize *size = known ? m_sizes.object(*known) : nullptr;
    return size ? *size : QSize();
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

// Running work is not stopped: it still answers its waiters and may enter its result after the
// clear.
void DecodedImageCache::clear()
{
    QMutexLocker locker(&m_lock);
    m_pictures.clear();
    m_sizes.clear();
    m_known.clear();
}

} // namespace mivora
