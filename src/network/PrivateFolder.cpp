/*
 * Makes a folder or adopts an existing one, then checks owner and mode through one open
 * descriptor, so the entry checked is the entry changed. Failures surface as FileSystemError
 * naming the step: created, opened or protected. The temporary folder's path is only computed
 * here.
 */
#include "network/PrivateFolder.h"

#include "core/Urls.h"
#include "persistence/FileSystemError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivora {

void makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (native.isEmpty())
        throw FileSystemError(path, QStringLiteral("created"), QStringLiteral("no folder"));
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    if (!QDir().mkpath(parent))
        throw FileSystemError(
            parent, QStringLiteral("created"), std::error_code(errno, std::generic_category()));
    // EEXIST passes because the entry may already be the wanted folder; if it is a file or a link,
    // the open below refuses it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FileSystemError(
            path, QStringLiteral("created"), std::error_code(errno, std::generic_category()));

    // Checked and protected through one descriptor of the folder itself, never through a link.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        throw FileSystemError(
            path, QStringLiteral("opened"), std::error_code(errno, std::generic_category()));
    struct stat status
    {
    };
    // The error is kept here because close() may overwrite errno, and the descriptor must be
    // closed before the throw. Mode 0755, for example, is narrowed to 0700; another owner gives
    // EPERM.
    int failure = 0;
    if (::fstat(folder, &status) != 0)
        failure = errno;
    else if (status.st_uid != ::geteuid())
        failure = EPERM;
    else if ((status.st_mode & 07777) != 0700 && ::fchmod(folder, 0700) != 0)
        failure = errno;
    ::close(folder);
    if (failure)
        throw FileSystemError(
            path, QStringLiteral("protected"), std::error_code(failure, std::generic_category()));
}

QString temporaryFolderPath()
{
    return QDir::cleanPath(urls::temporary().toLocalFile());
}

} // namespace mivora
