#include "media/Shareable.h"

#include "core/Uuid.h"
#include "media/ImageRenderer.h"
#include "network/PrivateFolder.h"
#include "persistence/FileWriter.h"
#include "ui/Images.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QQuickItem>
#include <QThreadPool>

#include <mutex>

namespace mivora::shareable {

namespace {

constexpr qreal jpegQuality = 0.8;

// The folder, made private; on the first call in the process, the leftovers of
// earlier runs are removed on a worker. Throws FileSystemError.
QString preparedFolder()
{
    const QString folder = folderPath();
    makePrivateFolder(temporaryFolderPath());
    makePrivateFolder(folder);
    static std::once_flag purged;
    std::call_once(purged, [] {
        const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-1);
        QThreadPool::globalInstance()->start([cutoff] { purgeLeftovers(cutoff); });
    });
    return folder;
}

// A new file's path: a fresh UUID with `extension`.
QString newFilePath(const QString &folder, const QString &extension)
{
    return folder + u'/' + uuidString() + u'.' + extension;
}

// A provider owning a new file of `data`; nothing when it cannot be written.
std::shared_ptr<ItemProvider> fileProvider(const QString &extension, const QByteArray &data)
{
    try {
        const QString path = newFilePath(preparedFolder(), extension);
        // A file to hand over, not to keep: not synced.
        FileWriter::writeFile(path, data, FileWriter::Sync::none);
        return ItemProvider::contentsOf(QUrl::fromLocalFile(path), ItemProvider::Ownership::owned);
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::shared_ptr<ItemProvider> jpegProvider(const QImage &image)
{
    const std::optional<QByteArray> data = images::jpg(image, jpegQuality);
    return data ? fileProvider(QStringLiteral("jpg"), *data) : nullptr;
}

} // namespace

QString pathExtensionTXT(const QString &)
{
    return QStringLiteral("txt");
}

std::shared_ptr<ItemProvider> itemProvider(const QString &text)
{
    return fileProvider(pathExtensionTXT(text), text.toUtf8());
}

QString pathExtension(const QUrl &url)
{
    return QFileInfo(url.path()).suffix();
}

std::shared_ptr<ItemProvider> itemProvider(const QUrl &url)
{
    return ItemProvider::contentsOf(url);
}

QString pathExtension(const QImage &)
{
    return QStringLiteral("jpg");
}

std::shared_ptr<ItemProvider> itemProvider(const QImage &image)
{
    return jpegProvider(image);
}

QString pathExtension(QQuickItem *)
{
    return QStringLiteral("jpg");
}

std::shared_ptr<ItemProvider> itemProvider(QQuickItem *view)
{
    return jpegProvider(ImageRenderer(view).uiImage());
}

QString folderPath()
{
    return temporaryFolderPath() + QStringLiteral("/ItemProviders");
}

void purgeLeftovers(const QDateTime &cutoff)
{
    QDirIterator files(folderPath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (files.hasNext()) {
        files.next();
        if (files.fileInfo().lastModified() < cutoff)
            QFile::remove(files.filePath());
    }
}

} // namespace mivora::shareable
