// A process killed while it writes a file leaves nothing behind but the file
// it was replacing, in every folder the library writes: the writes run in a
// child process of this test program, killed (SIGKILL) while its temporary is
// open. Where the temporary has a name, the next use of the folder removes
// those of killed writers and keeps those of live ones. Where the file system
// refuses locks, every write goes through and leaves nothing either; and the
// attachment folder's tidy-up leaves a write that another process holds open.
#include "FilesIn.h"
#include "persistence/FileWriter.h"
#include "persistence/Storage.h"
#include "session/CachingService.h"
#include "session/SessionTestSupport.h"
#include "support/ChildProcess.h"
#include "support/Wait.h"
#include "view/chat/AttachmentStore.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mivora;
using namespace sessiontest;

namespace {

// The child's orders: "<kind> <base folder> <bytes> <fill> <named>".
const char *const orderVariable = "MIVORA_KILLED_WRITER";
constexpr qsizetype largeWrite = 50 * 1024 * 1024;

// A folder the library writes to, and its write.
struct Kind
{
    const char *name;
    // The folder watched, below `base`.
    const char *folder;
    void (*write)(const QString &base, qsizetype bytes, char fill);
};

Storage::Options storeOptions(const QString &base, const QString &folder)
{
    Storage::Options options;
    options.directoryUrl = QUrl::fromLocalFile(base);
    options.folder = folder;
    return options;
}

const Kind kinds[] = {
    {"store", "Store",
        [](const QString &base, qsizetype bytes, char fill) {
            Storage(storeOptions(base, QStringLiteral("Store")))
                .save(QByteArray(bytes, fill), QStringLiteral("value"));
        }},
    {"chat cache", "Chats",
        [](const QString &base, qsizetype bytes, char fill) {
            CachingService cache(std::make_shared<Storage>(storeOptions(base, QStringLiteral("Chats"))));
            CachingService::Messages list;
            for (int i = 0; i < 10; ++i)
                list.append(message(
                    {.mid = QString::number(i), .text = QString(bytes / 10, QChar(fill)), .seconds = i}));
            cache.save(list, QStringLiteral("thread-1"), CachingService::userScope(QStringLiteral("user-1")));
        }},
    {"attachment folder", "picks",
        [](const QString &base, qsizetype bytes, char fill) {
            AttachmentStore(base + QStringLiteral("/picks"))
                .store(QByteArray(bytes, fill), QStringLiteral("pick.bin"),
                    UniformType(QStringLiteral("public.data")));
        }},
    {"downloaded copy", "Documents",
        [](const QString &base, qsizetype bytes, char fill) {
            AttachmentDownloader::saveToDocuments(QByteArray(bytes, fill), QStringLiteral("file.bin"),
                QUrl::fromLocalFile(base + QStringLiteral("/Documents/digest")));
        }},
};

QStringList namesIn(const QString &folder)
{
    return test::filesIn({folder}).keys();
}

void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.name;
}

bool isTemporary(const QString &link)
{
    static const QRegularExpression named(QStringLiteral("/\\.[A-Za-z0-9]{6}%part$"));
    static const QRegularExpression unnamed(QStringLiteral("/#\\d+ \\(deleted\\)$"));
    return named.match(link).hasMatch() || unnamed.match(link).hasMatch();
}

// One write of a kind in a child process of this program.
class ChildWriter
{
public:
    ChildWriter(const Kind &kind, const QString &base, qsizetype bytes, char fill, bool named)
        : m_watched(base + u'/' + QLatin1String(kind.folder) + u'/')
    {
        QProcessEnvironment environment = test::childEnvironment(QStringLiteral("KilledWriterChild.writes"));
        environment.insert(QLatin1String(orderVariable),
            QStringLiteral("%1\t%2\t%3\t%4\t%5")
                .arg(QLatin1String(kind.name), base)
                .arg(bytes)
                .arg(QChar(fill))
                .arg(named ? 1 : 0));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=KilledWriterChild.writes"), QStringLiteral("--gtest_color=no")});
    }
    ~ChildWriter()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished();
        }
    }

    bool finished() { return m_process.waitForFinished(120'000) && m_process.exitCode() == 0; }
    QByteArray output() { return m_process.readAll(); }

    // Stops the child while a temporary below the watched folder is open with
    // bytes in it; false when it ended first.
    bool stopMidWrite()
    {
        const pid_t pid = pid_t(m_process.processId());
        QDeadlineTimer deadline(std::chrono::seconds(120));
        while (!deadline.hasExpired() && !m_process.waitForFinished(0)) {
            if (writing(pid).isEmpty())
                continue;
            ::kill(pid, SIGSTOP);
            if (mivora::test::waitUntil([&] { return stopped(pid); }, std::chrono::seconds(5))) {
                m_temporary = writing(pid);
                if (!m_temporary.isEmpty())
                    return true;
            }
            ::kill(pid, SIGCONT);
        }
        return false;
    }
    // The temporary the child was stopped writing ("(deleted)" when it has no name).
    const QString &temporary() const { return m_temporary; }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    // The temporary below the watched folder open for writing with bytes in
    // it; empty when none. A tidy-up opens other writers' temporaries to read.
    QString writing(pid_t pid) const
    {
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
        for (const QString &fd :
            QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QByteArray path = QFile::encodeName(fds + fd);
            char target[4096];
            const ssize_t length = ::readlink(path.constData(), target, sizeof(target));
            struct stat info = {};
            if (length > 0 && ::stat(path.constData(), &info) == 0 && info.st_size > 0
                && openForWriting(pid, fd)) {
                const QString link = QFile::decodeName(QByteArray(target, length));
                if (link.startsWith(m_watched) && isTemporary(link))
                    return link;
            }
        }
        return {};
    }
    static bool openForWriting(pid_t pid, const QString &fd)
    {
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            return false;
        static const QRegularExpression flags(QStringLiteral("^flags:\\s+([0-7]+)$"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = flags.match(QString::fromLatin1(info.readAll()));
        return match.hasMatch() && (match.captured(1).toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY;
    }
    static bool stopped(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    }

    QString m_watched;
    QProcess m_process;
    QString m_temporary;
};

class KilledWriter : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        FileWriter::useNamedTemporaries(false);
        FileWriter::useSystemCalls({});
    }

    QString watched() const { return dir.filePath(QLatin1String(GetParam().folder)); }

    // The old file, written by a process of its own.
    void writeOld(bool named)
    {
        ChildWriter old(GetParam(), dir.path(), 1024, 'o', named);
        ASSERT_TRUE(old.finished()) << old.output().toStdString();
    }

    // A child stopped in the middle of a large write; retried should it end first.
    std::unique_ptr<ChildWriter> stoppedWriter(bool named)
    {
        for (int tries = 0; tries < 5; ++tries) {
            auto child = std::make_unique<ChildWriter>(GetParam(), dir.path(), largeWrite, 'n', named);
            if (child->stopMidWrite())
                return child;
            child.reset();
            // It replaced the old file: written again.
            writeOld(named);
        }
        ADD_FAILURE() << "no child was caught in the middle of its write";
        return nullptr;
    }

    QTemporaryDir dir;
};

} // namespace

// The child's side: one write as ordered.
TEST(KilledWriterChild, writes)
{
    const QStringList order = qEnvironmentVariable(orderVariable).split(u'\t');
    if (order.size() != 5)
        return;
    FileWriter::useNamedTemporaries(order[4] == u"1");
    for (const Kind &kind : kinds) {
        if (order[0] == QLatin1String(kind.name))
            kind.write(order[1], order[2].toLongLong(), order[3].at(0).toLatin1());
    }
}

TEST_P(KilledWriter, leavesOnlyTheOldFile)
{
    writeOld(false);
    const QMap<QString, QByteArray> before = test::filesIn({watched()});
    const std::unique_ptr<ChildWriter> child = stoppedWriter(false);
    ASSERT_TRUE(child);
    child->kill();
    EXPECT_EQ(namesIn(watched()), before.keys());
    EXPECT_TRUE(test::filesIn({watched()}) == before) << "the old file changed";
}

TEST_P(KilledWriter, namedTemporariesOfKilledWritersGoOnTheNextUse)
{
    writeOld(true);
    // Both stopped mid-write before one is killed: the other's first use found it held.
    const std::unique_ptr<ChildWriter> killed = stoppedWriter(true);
    ASSERT_TRUE(killed);
    const std::unique_ptr<ChildWriter> live = stoppedWriter(true);
    ASSERT_TRUE(live);
    killed->kill();
    ASSERT_TRUE(QFileInfo::exists(killed->temporary())) << "the killed writer's temporary";
    ASSERT_TRUE(QFileInfo::exists(live->temporary())) << "the live writer's temporary";
    ASSERT_NE(killed->temporary(), live->temporary());

    // The first use of the folder in this process.
    FileWriter::useNamedTemporaries(true);
    GetParam().write(dir.path(), 1024, 'u');
    const QStringList after = namesIn(watched());
    EXPECT_FALSE(after.contains(killed->temporary())) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(live->temporary())) << after.join(u'\n').toStdString();
}

// The attachment folder's tidy-up (its first use in a process) leaves the
// folder of a write that another process holds open, however old the folder.
class AttachmentTidyUp : public KilledWriter
{ };

TEST_P(AttachmentTidyUp, leavesTheFolderOfAWriteUnderWay)
{
    const std::unique_ptr<ChildWriter> child = stoppedWriter(false);
    ASSERT_TRUE(child);
    const QString folder = QFileInfo(child->temporary()).path();
    ASSERT_NE(folder, watched());
    // Made two minutes ago, as by a write that runs long.
    const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), old, 0), 0);
    GetParam().write(dir.path(), 1024, 'u');
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "the held folder was removed";
    child->resume();
    ASSERT_TRUE(child->finished()) << child->output().toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/pick.bin")).size(), largeWrite);
}

// Where the file system refuses locks, every folder is written as anywhere
// else, and no temporary stays.
TEST_P(KilledWriter, writesWhereLocksAreRefusedLeaveNoTemporary)
{
    const auto refused = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    FileWriter::useSystemCalls({.lock = refused});
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        FileWriter::useNamedTemporaries(named);
        for (const char fill : {'a', 'b'}) {
            try {
                GetParam().write(dir.path(), 1024, fill);
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    FileWriter::useSystemCalls({});
    const QMap<QString, QByteArray> files = test::filesIn({watched()});
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_FALSE(isTemporary(it.key())) << it.key().toStdString();
    // The last write is there (each pick has a file of its own).
    EXPECT_TRUE(std::any_of(files.cbegin(), files.cend(), [](const QByteArray &bytes) {
        return bytes.contains(QByteArray(100, 'b'));
    }));
}

INSTANTIATE_TEST_SUITE_P(Picks, AttachmentTidyUp, ::testing::Values(kinds[2]),
    [](const ::testing::TestParamInfo<Kind> &) { return std::string("attachment_folder"); });

INSTANTIATE_TEST_SUITE_P(
    Folders, KilledWriter, ::testing::ValuesIn(kinds), [](const ::testing::TestParamInfo<Kind> &info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });
