// FileWriter where the file system refuses locks or a tidy holds a fresh name,
// what a synced write syncs, and what its sweep of dead temporaries may take.
#include "persistence/FileWriter.h"
#include "FilesIn.h"
#include "core/LoggingCategories.h"
#include "persistence/FileSystemError.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace mivora;

namespace filewritertest {

// Lock calls that fail as some file systems and racing tidies make them fail.
int refusedLock(int, int)
{
    errno = ENOLCK;
    return -1;
}
int busyLock(int, int)
{
    errno = EWOULDBLOCK;
    return -1;
}
// Busy for the first three calls, then the system's.
int busyLocks = 0;
int busyThriceLock(int fd, int operation)
{
    return ++busyLocks <= 3 ? busyLock(fd, operation) : ::flock(fd, operation);
}

struct LockCase
{
    const char *name;
    int (*lock)(int, int);
    // The error of a write with named temporaries; none: written.
    int namedError;
};

const LockCase lockCases[] = {
    {"refused", refusedLock, 0},
    {"busy thrice", busyThriceLock, 0},
    // Each name is given up: the write fails saying why. An unnamed
    // temporary is nobody else's: its lock cannot be busy, only refused.
    {"always busy", busyLock, EWOULDBLOCK},
};

// One sync call: of the folder or of the file, and whether the target then held the new bytes.
struct SyncCall
{
    bool folder;
    bool targetNew;
    bool operator==(const SyncCall &) const = default;
};
std::vector<SyncCall> syncCalls;
QString syncedTarget;
QByteArray newBytes;
int folderSyncError = 0;

int recordingSync(int fd)
{
    struct stat info = {};
    ::fstat(fd, &info);
    QFile target(syncedTarget);
    const bool targetNew = target.open(QIODevice::ReadOnly) && target.readAll() == newBytes;
    syncCalls.push_back({S_ISDIR(info.st_mode), targetNew});
    if (S_ISDIR(info.st_mode) && folderSyncError != 0) {
        errno = folderSyncError;
        return -1;
    }
    return ::fsync(fd);
}

// The files in `folder`, "name: bytes" a line.
std::string listing(const QString &folder)
{
    const QMap<QString, QByteArray> files = test::filesIn({folder});
    std::string lines;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        lines += QFileInfo(it.key()).fileName().toStdString() + ": " + it.value().toStdString() + "\n";
    return lines;
}

// The write's error: 0 when it was written.
int writeError(const QString &path, const QByteArray &bytes, FileWriter::Sync sync = FileWriter::Sync::toDisk)
{
    try {
        FileWriter::writeFile(path, bytes, sync);
        return 0;
    } catch (const FileSystemError &error) {
        return error.code().value();
    }
}

// Whether the write's file and name are on the disk; nothing when it failed.
std::optional<bool> synced(
    const QString &path, const QByteArray &bytes, FileWriter::Sync sync = FileWriter::Sync::toDisk)
{
    try {
        return FileWriter::writeFile(path, bytes, sync);
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

// The warnings of the file store while it lives (GUI thread; not nested).
struct WarningLog
{
    WarningLog()
    {
        active = this;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (type == QtWarningMsg && qstrcmp(context.category, lcStorage().categoryName()) == 0)
                    active->lines.append(text);
                else
                    active->previous(type, context, text);
            });
    }
    ~WarningLog() { qInstallMessageHandler(previous); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    static inline WarningLog *active = nullptr;
    QtMessageHandler previous = nullptr;
    QStringList lines;
};

// While it lives, this thread meets the files' modes as any user does: root
// gives up the capabilities that pass over them (and takes them back after).
class FileModesApply
{
public:
    FileModesApply()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
        EXPECT_TRUE(m_lowered) << std::strerror(errno);
    }
    ~FileModesApply()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesApply(const FileModesApply &) = delete;
    FileModesApply &operator=(const FileModesApply &) = delete;

private:
    __user_cap_header_struct m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};

class FileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        FileWriter::useSystemCalls({});
        FileWriter::useNamedTemporaries(false);
    }

    // The files of a fresh folder below the test's (a folder a writer has not tidied yet).
    QString freshFolder()
    {
        const QString folder = dir.filePath(QString::number(++folders));
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    QTemporaryDir dir;
    int folders = 0;
};

} // namespace filewritertest

using namespace filewritertest;

// Where locks are refused a write goes on without one; a name a tidy holds
// is unlinked before the next is tried. Nothing is left but the file.
TEST_F(FileWriterTest, WritesWhereLocksFailLeaveOnlyTheFile)
{
    for (const LockCase &lockCase : lockCases) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(lockCase.name) + (named ? ", named" : ", unnamed"));
            const QString folder = freshFolder();
            const QString path = folder + QStringLiteral("/file");
            ASSERT_EQ(writeError(path, "old"), 0);
            FileWriter::useNamedTemporaries(named);
            FileWriter::useSystemCalls({.lock = lockCase.lock});
            busyLocks = 0;
            const int expected = named ? lockCase.namedError : 0;
            EXPECT_EQ(writeError(path, "new"), expected) << std::strerror(expected);
            // A second write in the folder, and one of a folder it has not tidied yet.
            EXPECT_EQ(writeError(path, "new"), expected);
            const QString other = freshFolder() + QStringLiteral("/file");
            EXPECT_EQ(writeError(other, "other"), expected);
            FileWriter::useSystemCalls({});
            FileWriter::useNamedTemporaries(false);
            EXPECT_EQ(listing(folder), expected ? "file: old\n" : "file: new\n");
            EXPECT_EQ(listing(QFileInfo(other).path()), expected ? "" : "file: other\n");
        }
    }
}

// A synced write syncs the file before the rename and the folder after it;
// an unsynced one syncs nothing. A folder sync that fails undoes nothing: the
// write is done, and said to be not synced, in its result and in the log.
TEST_F(FileWriterTest, ASyncedWriteSyncsItsFolderAfterTheRename)
{
    FileWriter::useSystemCalls({.sync = recordingSync});
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        FileWriter::useNamedTemporaries(named);
        syncedTarget = freshFolder() + QStringLiteral("/file");
        newBytes = "new";
        folderSyncError = 0;
        syncCalls.clear();
        EXPECT_EQ(synced(syncedTarget, newBytes), true);
        EXPECT_EQ(syncCalls, (std::vector<SyncCall> {{false, false}, {true, true}}));

        syncCalls.clear();
        newBytes = "unsynced";
        EXPECT_EQ(synced(syncedTarget, newBytes, FileWriter::Sync::none), false);
        EXPECT_TRUE(syncCalls.empty());

        folderSyncError = EIO;
        newBytes = "kept in place";
        const WarningLog log;
        EXPECT_EQ(synced(syncedTarget, newBytes), false);
        EXPECT_EQ(listing(QFileInfo(syncedTarget).path()), "file: kept in place\n");
        EXPECT_EQ(log.lines,
            QStringList {QStringLiteral("“file” is saved, but its folder could not be synced (Input/output "
                                        "error): a power cut may undo it")});
    }
}

// A folder that cannot be opened to sync it (write-only: -wx) takes the file,
// which is then not said to be synced.
TEST_F(FileWriterTest, AWriteOnlyFolderTakesTheFileUnsynced)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        FileWriter::useNamedTemporaries(named);
        const QString folder = freshFolder();
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
        std::optional<bool> result;
        {
            const FileModesApply modes;
            result = synced(folder + QStringLiteral("/file"), "written");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        EXPECT_EQ(result, false);
        EXPECT_EQ(listing(folder), "file: written\n");
    }
}

// The sweep takes what has a temporary's name: no file the library writes
// has one. A document given such a name is saved under a safe one.
TEST_F(FileWriterTest, NoFileWrittenIsTakenForADeadTemporary)
{
    const QString folder = freshFolder();
    const QString temporaryName = QStringLiteral(".abcdef%part");
    const QUrl saved
        = AttachmentDownloader::saveToDocuments("document", temporaryName, QUrl::fromLocalFile(folder));
    EXPECT_FALSE(FileWriter::isTemporaryName(saved.fileName())) << saved.toString().toStdString();
    EXPECT_EQ(writeError(folder + u'/' + temporaryName, "written"), EINVAL);
    EXPECT_EQ(FileWriter::removeLeftovers(folder), 0);
    EXPECT_EQ(listing(folder), saved.fileName().toStdString() + ": document\n");
}

// A process remembers the folders it tidied, but only so many: one written
// long ago is tidied again on its next write, the last written is not.
TEST_F(FileWriterTest, TheTidiedFoldersRememberedAreBounded)
{
    const QString first = freshFolder();
    ASSERT_EQ(writeError(first + QStringLiteral("/file"), "1"), 0);
    QString last;
    for (int i = 0; i < 100; ++i) {
        last = freshFolder();
        ASSERT_EQ(writeError(last + QStringLiteral("/file"), "2", FileWriter::Sync::none), 0);
    }
    for (const QString &folder : {first, last}) {
        ASSERT_TRUE(QFile(folder + QStringLiteral("/.AAAAAA%part")).open(QIODevice::WriteOnly));
        ASSERT_EQ(writeError(folder + QStringLiteral("/file"), "3"), 0);
    }
    EXPECT_FALSE(QFile::exists(first + QStringLiteral("/.AAAAAA%part")))
        << "the folder written long ago is tidied";
    EXPECT_TRUE(QFile::exists(last + QStringLiteral("/.AAAAAA%part"))) << "the last folder written is not";
}
