/*
 * Collects the images and videos below a set of root folders into one sorted list. scan() asks
 * roots() for the folders, walks each with the recursive scanFolder, which appends to a shared
 * list, and sorts once at the end. fetchAssets() does the same on a pool thread with a copy of the
 * library. The shared library stores no roots and looks up the user's folders on every call.
 */
#include "platform/picker/PhotoLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace mivora {

namespace {

// Whether `path` (canonical) is `root` or lies inside it.
bool liesWithin(const QString &path, const QString &root)
{
    // The slash keeps a sibling with a longer name out: "/u/Pictures2/a.jpg" starts with
    // "/u/Pictures" but not with "/u/Pictures/". A root that already ends in a slash, such as "/",
    // does not get a second one.
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// `canonicalRoot` stays the same through the recursion, because links are checked against the root
// and not against the current folder. `prefix` grows by one name per level and becomes the asset's
// relative path.
void scanFolder(const QString &folder, const QString &canonicalRoot, const QString &prefix,
    const QMimeDatabase &mimeTypes, QList<PhotoAsset> &into)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isHidden() || entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QString relative = prefix + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            // A link may stay inside its root; folders behind links are not walked.
            const QString target = entry.canonicalFilePath();
            // canonicalFilePath() is empty for a broken link. A link to a file within the root
            // passes and is listed under its own path, so the file can appear twice, once by each
            // name.
            if (target.isEmpty() || !liesWithin(target, canonicalRoot) || QFileInfo(target).isDir())
                continue;
        } else if (entry.isDir()) {
            scanFolder(entry.filePath(), canonicalRoot, relative, mimeTypes, into);
            continue;
        }
        if (!entry.isFile() || !entry.isReadable())
            continue;
        const QMimeType type = mimeTypes.mimeTypeForFile(entry);
        const QString name = type.name();
        if (!name.startsWith(QLatin1String("image/")) && !name.startsWith(QLatin1String("video/")))
            continue;
        into.append(PhotoAsset {entry.absoluteFilePath(), relative, name, entry.lastModified(), entry.size()});
    }
}

} // namespace

PhotoLibrary::PhotoLibrary(QStringList roots, PhotoAuthorizationStatus status)
    : m_roots(std::move(roots))
    , m_status(status)
{ }

std::shared_ptr<const PhotoLibrary> PhotoLibrary::shared()
{
    static const std::shared_ptr<const PhotoLibrary> library = [] {
        auto made = std::make_shared<PhotoLibrary>(QStringList());
        // Set while the object is still non-const and unshared; afterwards it is reached only
        // through a pointer to const.
        made->m_userFolders = true;
        return std::shared_ptr<const PhotoLibrary>(std::move(made));
    }();
    return library;
}

QStringList PhotoLibrary::roots() const
{
    if (!m_userFolders)
        return m_roots;
    QStringList roots;
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        // An unset folder falls back to the home folder: not a photo library.
        if (!path.isEmpty() && path != QDir::homePath() && QFileInfo(path).isDir() && !roots.contains(path))
            roots.append(path);
    }
    return roots;
}

QFuture<QList<PhotoAsset>> PhotoLibrary::fetchAssets() const
{
    // The lambda works on a copy, so the library may be destroyed before the scan finishes.
    return QtConcurrent::run([library = *this] { return library.scan(); });
}

QList<PhotoAsset> PhotoLibrary::scan() const
{
    QMimeDatabase mimeTypes;
    QList<PhotoAsset> assets;
    for (const QString &root : roots()) {
        const QFileInfo info(root);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !info.isDir())
            continue;
        // Walking from the canonical path makes the comparison in liesWithin valid when the root
        // itself is a link. The prefix then takes the target's name: a root "/u/Pics" linked to
        // "/data/Photos" gives "Photos/a.jpg".
        scanFolder(canonical, canonical, QDir(canonical).dirName(), mimeTypes, assets);
    }
    // The path breaks ties between equal times, so the order does not depend on the order of the
    // roots or of the walk.
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset &a, const PhotoAsset &b) {
        if (a.lastModified != b.lastModified)
            return a.lastModified > b.lastModified;
        return a.relativePath < b.relativePath;
    });
    return assets;
}

} // namespace mivora
