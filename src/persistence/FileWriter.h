#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace mivora {

// The one way the library writes a file: whole or not at all. The bytes go to
// a new owner-only (0600) temporary file in the target's folder, each write is
// checked to its last byte, and commit() syncs it (unless asked not to),
// closes it and moves it over the target. Any failure (a full disk included)
// throws FileSystemError naming the target and removes the temporary: the
// file at the target, if any, stays as it was. A writer destroyed before its
// commit() removes its temporary.
//
// The temporary has no name where the file system allows it (O_TMPFILE): a
// process killed while writing leaves nothing. commit() links it in as a
// hidden name that is no key of the file store (".XXXXXX%part") and renames
// that over the target. Elsewhere the temporary is such a name from the start.
// A writer holds a lock on its temporary until the rename, and the first
// writer of a folder in a process (among the last folders written) removes the
// temporaries nobody holds: those of writers killed before their commit. Where
// the file system refuses locks, a writer writes without one and the folder is
// not swept. No target may have a temporary's name. One thread at a time, any
// thread.
class MIVORA_EXPORT FileWriter
{
public:
    enum class Sync {
        // commit() returns once the bytes are on the disk, and the new name
        // too where the folder could be synced after the rename: files kept
        // for good. A folder that cannot be synced (a failed fsync, or one
        // that cannot be opened to sync it, as a write-only one) does not
        // undo the write: the file is in place and reads back; only a power
        // cut may still undo the rename. commit() then returns false and
        // says so in the log.
        toDisk,
        // The system writes the bytes back when it likes: temporary files, and
        // writes on the GUI thread, where a sync may take tens of milliseconds.
        none,
    };

    // Opens the temporary; the target's folder must exist. Throws FileSystemError.
    explicit FileWriter(QString path, Sync sync = Sync::toDisk);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // The target.
    const QString &path() const { return m_path; }

    // Appends all of `bytes`. Throws FileSystemError; the writer is then spent.
    void write(QByteArrayView bytes);
    // Puts the file in place of the target. Throws FileSystemError, and then
    // the target is as it was. Returns whether the file and its name are on
    // the disk: false for Sync::none and where the folder was not synced.
    bool commit();

    // Replaces the file at `path` with `bytes` in one step, as commit() does.
    static bool writeFile(const QString &path, QByteArrayView bytes, Sync sync = Sync::toDisk);

    // Removes the temporaries in `folder` that no live writer holds; how many.
    static int removeLeftovers(const QString &folder);
    // Whether `fileName` has the form of a temporary's name, which no target may have.
    static bool isTemporaryName(QStringView fileName);

    // Held by a caller while it writes into a folder it made for that (a
    // shared lock on the folder): removeFolder() leaves a held folder alone.
    // Holds nothing where the file system refuses locks.
    class MIVORA_EXPORT FolderHold
    {
    public:
        explicit FolderHold(const QString &folder);
        ~FolderHold();
        FolderHold(const FolderHold &) = delete;
        FolderHold &operator=(const FolderHold &) = delete;

    private:
        int m_fd = -1;
    };
    // Removes the empty `folder` unless a FolderHold holds it, or locks are
    // refused there (a hold cannot be seen); whether it was removed.
    static bool removeFolder(const QString &folder);

    // For tests: named temporaries from the start, as where the file system has no unnamed ones.
    static void useNamedTemporaries(bool named);
    // For tests: the calls that lock (as flock()) and sync (as fsync()) files
    // and folders; a null one is the system's.
    struct SystemCalls
    {
        int (*lock)(int fd, int operation) = nullptr;
        int (*sync)(int fd) = nullptr;
    };
    static void useSystemCalls(SystemCalls calls);

private:
    [[noreturn]] void fail(const QString &action, int error);
    void discard();

    QString m_path;
    Sync m_sync;
    // The target's folder.
    QByteArray m_folder;
    // The temporary's name, once it has one.
    QByteArray m_temporary;
    // Writes; closed by commit() to see its error.
    int m_fd = -1;
    // The same file, holding the lock until the rename.
    int m_held = -1;
};

} // namespace mivora
