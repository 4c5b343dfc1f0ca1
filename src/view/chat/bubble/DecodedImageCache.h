#pragma once

#include "core/Export.h"

#include <QCache>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPromise>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace mivora {

// Pictures of local files decoded at a size, kept up to a number of bytes (least
// recently used go first), so a row made again shows its picture without decoding
// it again. A picture is found by its file (path, length and modification time: a
// replaced file is decoded anew) and the box asked for. One decode per picture at a
// time: who asks while it runs gets the same result. Files are looked at and
// decoded on workers only; what is known at once (kept(), knownSize()) is
// found by the file as it was last looked at. Any thread.
class MIVORA_EXPORT DecodedImageCache
{
public:
    // Decodes the picture at a path for a box (pixels); null when it cannot.
    using Decoder = std::function<QImage(const QString &path, const QSize &box)>;

    // A file's length and modification time (ms since the epoch); length -1 when
    // it does not exist.
    using Stamper = std::function<std::pair<qint64, qint64>(const QString &path)>;

    // Without a decoder, decodeCovering(); without a stamper, the file system's.
    explicit DecodedImageCache(qsizetype maxBytes, Decoder decoder = {}, Stamper stamper = {});
    // Waits for the decodes still running.
    ~DecodedImageCache();
    DecodedImageCache(const DecodedImageCache &) = delete;
    DecodedImageCache &operator=(const DecodedImageCache &) = delete;

    // The one the attachment rows share.
    static DecodedImageCache &shared();

    // The picture at `path` decoded straight at the least size that covers `box`
    // (never larger than the picture), upright, under an allocation limit; null
    // when it cannot be read. Any thread; it blocks.
    static QImage decodeCovering(const QString &path, const QSize &box);

    // The picture for `box`: the file is looked at on a worker, then the kept
    // picture is given, or the running or a new decode's. A null image when the
    // file cannot be decoded (not kept).
    QFuture<QImage> picture(const QString &path, const QSize &box);
    // The picture for `box` kept for the file as last looked at; else null, and
    // nothing starts. Touches no file.
    QImage kept(const QString &path, const QSize &box);
    // The size the file's header gives (upright), looked at and read on a worker;
    // invalid when it is no picture.
    QFuture<QSize> pictureSize(const QString &path);
    // The header's size known for the file as last looked at; else invalid.
    // Touches no file.
    QSize knownSize(const QString &path);

    qsizetype maxBytes() const;
    // The bytes of the pictures kept.
    qsizetype bytes() const;
    void clear();

private:
    struct FileKey
    {
        QString path;
        qint64 length = -1;
        qint64 modified = 0; // ms since the epoch

        bool operator==(const FileKey &) const = default;
        friend size_t qHash(const FileKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.path, key.length, key.modified);
        }
    };
    struct PictureKey
    {
        FileKey file;
        QSize box;

        bool operator==(const PictureKey &) const = default;
        friend size_t qHash(const PictureKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.file, key.box.width(), key.box.height());
        }
    };

    // A read or decode under way and who waits for it: each asker has a future of
    // its own (a future takes one continuation).
    template<class T> struct Running
    {
        QFuture<void> work;
        QList<std::shared_ptr<QPromise<T>>> waiting;
    };
    // A future of the running `work` for `key`, started unless it runs; `keep`
    // stores its value under the lock. Called under the lock.
    template<class T, class Key, class Work, class Keep>
    QFuture<T> join(QHash<Key, std::shared_ptr<Running<T>>> &running, const Key &key, Work work, Keep keep);

    // The key of the file at `path` now, remembered as its last known one. On a worker.
    FileKey look(const QString &path);

    const Decoder m_decoder;
    const Stamper m_stamper;
    mutable QMutex m_lock;
    QCache<PictureKey, QImage> m_pictures;
    QCache<FileKey, QSize> m_sizes;
    // Each path's key as last looked at.
    QCache<QString, FileKey> m_known;
    QHash<PictureKey, std::shared_ptr<Running<QImage>>> m_decoding;
    QHash<FileKey, std::shared_ptr<Running<QSize>>> m_reading;
};

} // namespace mivora
