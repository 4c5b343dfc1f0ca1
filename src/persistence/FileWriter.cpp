#include "persistence/FileWriter.h"

#include "core/LoggingCategories.h"
#include "persistence/FileSystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mivora {

namespace {

const QString writtenAction = QStringLiteral("written");
const QString savedAction = QStringLiteral("saved");
// A temporary's name: "." and six characters, then this.
constexpr char partSuffix[] = "%part";
constexpr size_t randomLength = 6;
constexpr size_t temporaryNameLength = 1 + randomLength + sizeof(partSuffix) - 1;
// Tries at a fresh name before the last error is reported.
constexpr int nameTries = 32;
// The folders a process remembers as tidied: those written last.
constexpr size_t tidiedFolders = 64;

std::atomic<bool> namedOnly {false};
std::atomic<int (*)(int, int)> lockCall {nullptr};
std::atomic<int (*)(int)> syncCall {nullptr};

std::error_code systemError(int error)
{
    return {error, std::generic_category()};
}

bool hasTemporaryForm(const char *name)
{
    return std::strlen(name) == temporaryNameLength && name[0] == '.'
        && std::strcmp(name + 1 + randomLength, partSuffix) == 0;
}

enum class Locked { yes, busy, refused };

// Locks `fd` as flock() does. Busy: another holds it (LOCK_NB); refused: the
// file system does not lock (ENOLCK on NFS without its lock service, for one).
Locked lockFile(int fd, int operation)
{
    const auto call = lockCall.load(std::memory_order_relaxed);
    while ((call ? call : ::flock)(fd, operation) != 0) {
        if (errno == EWOULDBLOCK)
            return Locked::busy;
        if (errno != EINTR)
            return Locked::refused;
    }
    return Locked::yes;
}

// fsync(); a file system that cannot sync (EINVAL) keeps the bytes all the same.
bool syncFile(int fd)
{
    const auto call = syncCall.load(std::memory_order_relaxed);
    return (call ? call : ::fsync)(fd) == 0 || errno == EINVAL;
}

// Syncs `folder` after a rename in it, so that the new name outlasts a power
// cut; the error, 0 when done.
int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = syncFile(fd) ? 0 : errno;
    ::close(fd);
    return error;
}

// Whether `name` in `folder` is the file open as `fd`.
bool namesFile(int folder, const char *name, int fd)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(named.st_mode) && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A free temporary path in `folder`, for an unnamed file linked in.
QByteArray randomTemporaryPath(const QByteArray &folder)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray path = folder + "/.";
    for (size_t i = 0; i < randomLength; ++i)
        path += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return path + partSuffix;
}

// Removes the temporaries of writers that are gone from `folder`: a writer
// holds a lock on its temporary from before it has a name until it is renamed.
// Where locks are refused a live writer holds none: nothing is removed.
int removeDeadTemporaries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    int removed = 0;
    const int folderFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!hasTemporaryForm(entry->d_name))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: a live writer's. Renamed meanwhile: the name is no longer this file.
        const Locked locked = lockFile(fd, LOCK_EX | LOCK_NB);
        if (locked == Locked::yes && namesFile(folderFd, entry->d_name, fd)
            && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
        if (locked == Locked::refused)
            break;
    }
    ::closedir(dir);
    return removed;
}

// The dead writers' temporaries of `folder` removed, on its first use in the
// process; a folder not written for a while counts as unused again.
void tidyFolderOnce(const QByteArray &folder)
{
    static std::mutex mutex;
    // The written last at the end.
    static std::vector<QByteArray> tidied;
    {
        std::lock_guard lock(mutex);
        const auto found = std::find(tidied.begin(), tidied.end(), folder);
        if (found != tidied.end()) {
            std::rotate(found, found + 1, tidied.end());
            return;
        }
        if (tidied.size() == tidiedFolders)
            tidied.erase(tidied.begin());
        tidied.push_back(folder);
    }
    removeDeadTemporaries(folder);
}

// An unnamed file in `folder` (0600), locked unless locks are refused there;
// -1 where the file system has none.
int openUnnamed(const QByteArray &folder)
{
    // Linking it in goes through /proc (linkat with AT_EMPTY_PATH needs a privilege).
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable || namedOnly.load(std::memory_order_relaxed))
        return -1;
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Nobody else reaches it before its link: a lock not taken is refused.
    if (fd >= 0)
        lockFile(fd, LOCK_EX);
    return fd;
}

} // namespace

FileWriter::FileWriter(QString path, Sync sync)
    : m_path(std::move(path))
    , m_sync(sync)
    , m_folder(QFile::encodeName(QFileInfo(m_path).path()))
{
    // The sweep would take it for a dead writer's temporary.
    if (isTemporaryName(QFileInfo(m_path).fileName()))
        throw FileSystemError(m_path, QStringLiteral("created"), systemError(EINVAL));
    tidyFolderOnce(m_folder);
    m_fd = openUnnamed(m_folder);
    if (m_fd < 0) {
        // Named ".XXXXXX%part" (mode 0600), then locked where locks are not
        // refused. A name that a tidy of another writer holds, or removed
        // before the lock, is given up (unlinked while it is still ours).
        int error = 0;
        for (int tries = 0; m_fd < 0 && tries < nameTries; ++tries) {
            QByteArray name = m_folder + "/.XXXXXX" + partSuffix;
            const int fd = ::mkostemps(name.data(), sizeof(partSuffix) - 1, O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                break;
            }
            const Locked locked = lockFile(fd, LOCK_EX | LOCK_NB);
            const bool ours = namesFile(AT_FDCWD, name.constData(), fd);
            if (ours && locked != Locked::busy) {
                m_fd = fd;
                m_temporary = name;
                break;
            }
            if (ours)
                ::unlink(name.constData());
            ::close(fd);
            error = ours ? EWOULDBLOCK : ENOENT;
        }
        if (m_fd < 0)
            throw FileSystemError(m_path, QStringLiteral("created"), systemError(error));
    }
    // The lock lives as long as the description: this one keeps it past the
    // close that commit() checks.
    m_held = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_held < 0) {
        const int error = errno;
        discard();
        throw FileSystemError(m_path, QStringLiteral("created"), systemError(error));
    }
}

FileWriter::~FileWriter()
{
    discard();
}

void FileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The name goes while the lock is still held.
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    if (m_held >= 0)
        ::close(m_held);
    m_held = -1;
}

void FileWriter::fail(const QString &action, int error)
{
    discard();
    throw FileSystemError(m_path, action, systemError(error));
}

void FileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        fail(writtenAction, EBADF);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    // A short write is followed by one that says why it stopped (no space, too large).
    while (left > 0) {
        const ssize_t count = ::write(m_fd, data, size_t(left));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(writtenAction, errno);
        }
        data += count;
        left -= count;
    }
}

bool FileWriter::commit()
{
    if (m_fd < 0)
        fail(writtenAction, EBADF);
    if (m_sync == Sync::toDisk && !syncFile(m_fd))
        fail(writtenAction, errno);
    // Some file systems report a failed write-back only here. EINTR leaves the descriptor closed.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 && errno != EINTR)
        fail(writtenAction, errno);
    if (m_temporary.isEmpty()) {
        // The unnamed file gets a temporary name (a link cannot replace a file),
        // still locked, so that only a crash in the next step leaves it.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_held);
        int error = EEXIST;
        for (int tries = 0; error == EEXIST && tries < nameTries; ++tries) {
            const QByteArray name = randomTemporaryPath(m_folder);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary = name;
                error = 0;
            } else {
                error = errno;
            }
        }
        if (error != 0)
            fail(savedAction, error);
    }
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        fail(savedAction, errno);
    m_temporary.clear();
    discard();
    if (m_sync == Sync::none)
        return false;
    // The new file is in place and its bytes on the disk: a failure now is no
    // lost write, only a name that a power cut may take back.
    if (const int error = syncFolder(m_folder)) {
        qCWarning(lcStorage).noquote()
            << QStringLiteral(
                   "“%1” is saved, but its folder could not be synced (%2): a power cut may undo it")
                   .arg(QFileInfo(m_path).fileName(), QString::fromStdString(systemError(error).message()));
        return false;
    }
    return true;
}

bool FileWriter::writeFile(const QString &path, QByteArrayView bytes, Sync sync)
{
    FileWriter writer(path, sync);
    writer.write(bytes);
    return writer.commit();
}

void FileWriter::useNamedTemporaries(bool named)
{
    namedOnly.store(named, std::memory_order_relaxed);
}

void FileWriter::useSystemCalls(SystemCalls calls)
{
    lockCall.store(calls.lock, std::memory_order_relaxed);
    syncCall.store(calls.sync, std::memory_order_relaxed);
}

bool FileWriter::isTemporaryName(QStringView fileName)
{
    const QByteArray name = QFile::encodeName(fileName.toString());
    return !name.contains('\0') && hasTemporaryForm(name.constData());
}

FileWriter::FolderHold::FolderHold(const QString &folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd >= 0 && lockFile(m_fd, LOCK_SH | LOCK_NB) != Locked::yes) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileWriter::FolderHold::~FolderHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileWriter::removeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held while removed: no hold is taken in between.
    const bool removed = lockFile(fd, LOCK_EX | LOCK_NB) == Locked::yes && ::rmdir(path.constData()) == 0;
    ::close(fd);
    return removed;
}

int FileWriter::removeLeftovers(const QString &folder)
{
    return removeDeadTemporaries(QFile::encodeName(folder));
}

} // namespace mivora
