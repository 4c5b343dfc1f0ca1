/*
 * Writes picked bytes below one root folder and later recognises and removes them by the shape of
 * their path. store() gets the root from documentDirectory(), which creates it and has it tidied
 * on its first use, then calls write() once or twice, each time with a new folder. Failures end as
 * a log line and an empty result, not as an exception. No list of stored files is kept, so
 * discard() relies on owns(), which looks only at the path.
 */
#include "view/chat/AttachmentStore.h"

#include "core/Urls.h"
#include "core/Uuid.h"
#include "logging/SUILoggerService.h"
#include "network/ClientError.h"
#include "network/PrivateFolder.h"
#include "persistence/FileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace mivora {

namespace {

ChatLogger &storeLog()
{
    return *sharedLoggerService().global;
}

// Each file has a folder of its own: on the root's first use in the process,
// what writers killed while writing left is removed, then their folders, and
// folders left empty a while ago. A folder with a write under way, held by its
// writer, stays however long the write takes.
void tidyOnce(const QString &root)
{
    // Guards only the set of roots already seen. The root is entered before the scan and the scan
    // runs unlocked, so a second thread storing at the same time goes straight on instead of
    // waiting.
    static std::mutex mutex;
    static QSet<QString> tidied;
    {
        std::lock_guard lock(mutex);
        if (tidied.contains(root))
            return;
        tidied.insert(root);
    }
    // A folder is made just before its file: a minute old, an empty one is no new one's.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        const bool removed = FileWriter::removeLeftovers(folder) > 0;
        // Removing a leftover can renew the folder's modification time, so a folder just cleared
        // goes by `removed`, not by age. One with nothing to clear must be over 60 seconds old: at
        // 30 it stays, at 90 it goes.
        if (removed || folders.fileInfo().lastModified() < settled)
            FileWriter::removeFolder(folder);
    }
}

} // namespace

AttachmentStore::AttachmentStore(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
    // A root such as "./" cleans to "."; it is treated like an empty root, which
    // documentDirectory() refuses.
    if (m_root == QLatin1String("."))
        m_root.clear();
}

QString AttachmentStore::defaultRoot()
{
    const QUrl documents = urls::documents();
    if (documents.isEmpty())
        return {};
    return QDir(documents.toLocalFile()).filePath(QStringLiteral("picks"));
}

QString AttachmentStore::diskName(const QString &name)
{
    return shortFileName(safeFileName(name));
}

QString AttachmentStore::nameConforming(const QString &name, const UniformType &type)
{
    // The extension is added, never swapped: "notes.txt" stored as a PDF becomes "notes.txt.pdf".
    // A type without a preferred extension leaves the name alone.
    const QString extension = type.preferredFilenameExtension();
    if (extension.isEmpty() || UniformType::forFileName(name).conformsTo(type))
        return name;
    return name + u'.' + extension;
}

std::optional<QString> AttachmentStore::documentDirectory(const QString &key) const
{
    if (m_root.isEmpty()) {
        storeLog().error(QStringLiteral("Failed to get document URL from ") + QStringLiteral("documentDirectory"));
        return std::nullopt;
    }
    try {
        makePrivateFolder(m_root);
        // Runs after the root exists and before the caller makes its own folder in it. An
        // exception from either call ends as an empty result here.
        tidyOnce(m_root);
    } catch (...) {
        storeLog().error(QStringLiteral("Failed to get document URL from ") + QUrl::fromLocalFile(m_root).toString(),
            std::current_exception());
        return std::nullopt;
    }
    storeLog().debug(QStringLiteral("Document URL: ") + QUrl::fromLocalFile(m_root + u'/').toString()
        + QStringLiteral(" for key: ") + key);
    return m_root;
}

std::optional<QUrl> AttachmentStore::write(
    const QString &directory, const QString &name, const QByteArray &data, QString *failure) const
{
    // Asked before the folder is made, so a refusal leaves nothing on disk.
    if (m_writeCheck && !m_writeCheck(name)) {
        *failure = QStringLiteral("The file system refused the name");
        return std::nullopt;
    }
    const QString folder = directory + u'/' + uuidString();
    const QString path = folder + u'/' + name;
    try {
        makePrivateFolder(folder);
        // Held from the start: a tidy-up spares a folder under a minute old, and a held one of any age.
        const FileWriter::FolderHold hold(folder);
        FileWriter::writeFile(path, data);
        return QUrl::fromLocalFile(path);
    } catch (...) {
        *failure = errorText(std::current_exception());
        // rmdir takes only an empty folder, so it clears up after a failed write without deleting
        // any content.
        QDir().rmdir(folder);
        return std::nullopt;
    }
}

std::optional<QUrl> AttachmentStore::store(
    const QByteArray &data, const QString &lastPathComponent, const UniformType &type) const
{
    const QString &key = lastPathComponent;
    const QString typeExtension = type.preferredFilenameExtension();
    const QString shownExtension = typeExtension.isEmpty() ? QFileInfo(key).suffix() : typeExtension;
    storeLog().info(QStringLiteral("Saving file with key: ") + key + QStringLiteral(" and type: ") + type.identifier());
    const std::optional<QString> directory = documentDirectory(key);
    if (!directory) {
        storeLog().error(QStringLiteral("Saving file resulted in error: ") + QStringLiteral("nil"));
        return std::nullopt;
    }
    storeLog().info(QStringLiteral("Saving file in Dicectory: ") + QUrl::fromLocalFile(*directory + u'/').toString()
        + QStringLiteral(" with type: ") + shownExtension);

    const auto succeeded = [&](const QUrl &url) {
        const std::optional<QString> size = urls::fileSizeString(url);
        storeLog().success(QStringLiteral("Saving file Success: ") + url.toLocalFile() + QStringLiteral(" with size: ")
            + size.value_or(QStringLiteral("! Unknown")) + QStringLiteral(" and type: ")
            + (typeExtension.isEmpty() ? QStringLiteral("None") : typeExtension));
        return url;
    };

    QString failure;
    if (const std::optional<QUrl> url = write(*directory, diskName(key), data, &failure))
        return succeeded(*url);
    storeLog().error(QStringLiteral("let filePath = try filePath error: ") + failure);

    // One more try, in a fresh subfolder, named as the type calls for.
    const QString retryName = nameConforming(key, type);
    // The extension is added before diskName() shortens the name, so the length limit covers it
    // too. A name that already conforms is tried again unchanged, and `failure` now holds the
    // second reason.
    if (const std::optional<QUrl> url = write(*directory, diskName(retryName), data, &failure))
        return succeeded(*url);
    storeLog().error(QStringLiteral("FileManager : createFile atPath: ")
        + QUrl::fromLocalFile(*directory + u'/' + diskName(retryName)).toString()
        + QStringLiteral(" resulted in error: ") + failure);
    return std::nullopt;
}

bool AttachmentStore::owns(const QUrl &url) const
{
    if (m_root.isEmpty() || !url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    const QString folder = QDir::cleanPath(file.absolutePath());
    // The file must lie exactly one folder below the root. With root /d/picks, /d/picks/u1/a.jpg
    // passes; /d/picks/a.jpg and /d/picks/u1/x/a.jpg do not. The paths are compared as text, and
    // the file need not exist.
    return QDir::cleanPath(QFileInfo(folder).absolutePath()) == QDir::cleanPath(QFileInfo(m_root).absoluteFilePath())
        && QFileInfo(folder).fileName() != QLatin1String("..") && !file.fileName().isEmpty();
}

bool AttachmentStore::discard(const QUrl &url) const
{
    if (!owns(url))
        return false;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    // Only the file's removal decides the result, so a second call returns false. The folder is
    // tried either way, which also clears one whose file has already been moved out.
    const bool removed = QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
    return removed;
}

} // namespace mivora
