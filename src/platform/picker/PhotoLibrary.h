#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace mivora {

// One picture or video of a photo library.
struct MIVORA_EXPORT PhotoAsset
{
    QString filePath; // absolute
    // The path from the library's root, led by the root folder's own name
    // ("Pictures/2024/a.jpg"); unique within a library.
    QString relativePath;
    QString mimeType;
    QDateTime lastModified;
    qint64 size = 0;

    bool isImage() const { return mimeType.startsWith(QLatin1String("image/")); }
    bool isVideo() const { return mimeType.startsWith(QLatin1String("video/")); }
    bool operator==(const PhotoAsset &) const = default;
};

// Whether the program may read the user's photos.
enum class PhotoAuthorizationStatus { notDetermined, restricted, denied, authorized, limited };

// The pictures and videos under a few root folders, found by a recursive scan:
// newest first (then by path), typed by the MIME database (by name and
// content), only images and videos. Hidden files and folders, unreadable files
// and links leading out of their root are left out; links to folders are not
// followed. Immutable; any thread.
class MIVORA_EXPORT PhotoLibrary
{
public:
    explicit PhotoLibrary(QStringList roots,
        PhotoAuthorizationStatus status = PhotoAuthorizationStatus::authorized);

    // The user's pictures and videos folders: the ones that exist when it is
    // read or scanned (a folder made later is found then).
    static std::shared_ptr<const PhotoLibrary> shared();

    QStringList roots() const;
    // Always authorised for the user's own folders; a library made with
    // another status reports that.
    PhotoAuthorizationStatus authorizationStatus() const { return m_status; }

    // The scan, on a worker thread of the global pool.
    QFuture<QList<PhotoAsset>> fetchAssets() const;
    // The same scan on the caller's thread.
    QList<PhotoAsset> scan() const;

private:
    QStringList m_roots;
    PhotoAuthorizationStatus m_status;
    bool m_userFolders = false;
};

} // namespace mivora
