// The local store of picked files: its folder, names, modes and failures.
#include "view/chat/AttachmentStore.h"

#include "core/Urls.h"
#include "session/SessionTestSupport.h"
#include "support/FailingFolderSync.h"
#include "support/LongNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Runs a real AttachmentStore inside a temporary folder and checks what it leaves on disk and in
// the log. A test hands store() some bytes, a name and a type, then follows the returned URL back
// to the file with storedBytes, which gives an empty array when the file cannot be opened.
// Failures are provoked from outside: a plain file in the folder's way, a write check that
// refuses, or a folder sync made to fail. A LogLines object has to exist before the call whose
// messages it is to collect.
QByteArray storedBytes(const QUrl &url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The test framework builds a new fixture for each test, so no stored file carries over from one
// test to the next.
class AttachmentStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Two levels below the temporary folder, and neither is made here: the store has to create the
    // whole path itself. The space around it lets tests notice files that land outside the root.
    QString root() const { return dir.filePath(QStringLiteral("Documents/picks")); }

    QTemporaryDir dir;
};

TEST_F(AttachmentStoreTest, twoPicksOfOneNameStayTwoIntactFiles)
{
    const AttachmentStore store(root());
    const std::optional<QUrl> first
        = store.store("first", QStringLiteral("image"), UniformType(QStringLiteral("public.image")));
    const std::optional<QUrl> second
        = store.store("second!", QStringLiteral("image"), UniformType(QStringLiteral("public.image")));
    ASSERT_TRUE(first && second);
    // The URLs must differ although both file names stay "image", so the difference has to lie in
    // the folder part of the path.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->fileName(), QStringLiteral("image"));
    EXPECT_EQ(second->fileName(), QStringLiteral("image"));
    // The two payloads differ, so a second pick that overwrote the first would show here.
    EXPECT_EQ(storedBytes(*first), QByteArray("first"));
    EXPECT_EQ(storedBytes(*second), QByteArray("second!"));
}

TEST_F(AttachmentStoreTest, unsafeAndLongNamesAreWrittenAsOneSafeComponent)
{
    struct Case
    {
        const char *name;
        QString given;
        QString extension; // kept at the end of the disk name
    };
    // 128 Cyrillic letters take two bytes each in UTF-8: 256 bytes, and 260 with the extension. In
    // characters the name has just 132, so a limit counted in characters would let it through.
    const QString long260 = QString(256, u'я').left(128) + QStringLiteral(".jpg"); // 260 bytes with ".jpg"
    const Case cases[] = {
        {"newline", QStringLiteral("evil\nname.jpg"), QStringLiteral(".jpg")},
        {"slashes", QStringLiteral("../../escape.png"), QStringLiteral(".png")},
        {"260 bytes", long260, QStringLiteral(".jpg")},
        {"long without extension", QString(300, u'a'), QString()},
    };
    // Guards the sample itself: were it shorter in bytes, the case would no longer test the limit.
    ASSERT_EQ(long260.toUtf8().size(), 260);
    const AttachmentStore store(root());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url
            = store.store("data", c.given, UniformType(QStringLiteral("public.image")));
        ASSERT_TRUE(url);
        const QString name = QFileInfo(url->toLocalFile()).fileName();
        // The limit is 255 bytes of UTF-8, the usual maximum for one path component, not 255
        // characters.
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_FALSE(name.contains(u'\n') || name.contains(u'/'));
        // An empty extension matches any name, so the case without one passes here regardless.
        EXPECT_TRUE(name.endsWith(c.extension));
        EXPECT_TRUE(store.owns(*url));
        EXPECT_EQ(storedBytes(*url), QByteArray("data"));
    }
    for (const test::LongName &name : test::longNames()) {
        SCOPED_TRACE(name.what);
        const std::optional<QUrl> url
            = store.store("data", name.name, UniformType(QStringLiteral("public.data")));
        ASSERT_TRUE(url);
        // Expects exactly the result of shortFileName, so the store and that function must go on
        // shortening names in the same way.
        EXPECT_EQ(url->fileName(), shortFileName(name.name));
        EXPECT_EQ(storedBytes(*url), QByteArray("data"));
    }
}

TEST_F(AttachmentStoreTest, aFolderThatCannotBeMadeGivesNothingAndSaysWhy)
{
    // A file where the folder should be: refused also when running as root.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QFile blocker(locked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AttachmentStore store(locked + QStringLiteral("/picks"));
    sessiontest::LogLines log;

    EXPECT_FALSE(
        store.store("data", QStringLiteral("a.pdf"), UniformType::forFileName(QStringLiteral("a.pdf"))));

    const QStringList lines = log.lines();
    // The cause and the failed save are each reported once, and no success line may appear beside
    // them.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Failed to get document URL from ")).size(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Saving file resulted in error: ")).size(), 1);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("Saving file Success: ")).isEmpty());
}

TEST_F(AttachmentStoreTest, aFailedWriteIsTriedAgainWithTheTypesExtension)
{
    struct Case
    {
        const char *name;
        QString given;
        UniformType type;
        QString retried; // the name the second write gets
    };
    // The extension is added, not exchanged: "notes.txt" stored as a PNG becomes "notes.txt.png".
    // A name that already ends in the type's extension is retried unchanged, and so is one whose
    // type has no extension to give.
    const Case cases[] = {
        {"no extension", QStringLiteral("scan"), UniformType::forFileName(QStringLiteral("x.pdf")),
            QStringLiteral("scan.pdf")},
        {"another type's extension", QStringLiteral("notes.txt"), UniformType(QStringLiteral("public.png")),
            QStringLiteral("notes.txt.png")},
        {"its own extension", QStringLiteral("photo.png"), UniformType(QStringLiteral("public.png")),
            QStringLiteral("photo.png")},
        {"a group has none", QStringLiteral("clip"), UniformType(QStringLiteral("public.movie")),
            QStringLiteral("clip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttachmentStore store(root());
        QStringList tried;
        // The name is appended before the size is compared, so the first write sees size 1 and is
        // refused, and the second sees 2 and passes.
        store.setWriteCheck([&tried](const QString &name) {
            tried.append(name);
            return tried.size() > 1;
        });
        sessiontest::LogLines log;

        const std::optional<QUrl> url = store.store("bytes", c.given, c.type);

        ASSERT_TRUE(url);
        // Comparing the whole list also proves that the given name is tried first and that there
        // is no third write.
        EXPECT_EQ(tried, QStringList({c.given, c.retried}));
        EXPECT_EQ(url->fileName(), c.retried);
        EXPECT_EQ(storedBytes(*url), QByteArray("bytes"));
        // The refused first write is logged even though the call as a whole succeeds.
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("let filePath = try filePath error: ")).size(), 1);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("Saving file Success: ")).size(), 1);
    }
}

TEST_F(AttachmentStoreTest, twoFailedWritesGiveNothingAndLeaveNoFolder)
{
    AttachmentStore store(root());
    // Refuses the retry as well, so store() runs out of attempts.
    store.setWriteCheck([](const QString &) { return false; });
    sessiontest::LogLines log;

    EXPECT_FALSE(
        store.store("bytes", QStringLiteral("scan"), UniformType::forFileName(QStringLiteral("x.pdf"))));

    // This message comes once for two refused writes, and it names "scan.pdf", the name of the
    // retry.
    const QStringList failed = log.linesStartingWith(QStringLiteral("FileManager : createFile atPath: "));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("/scan.pdf resulted in error: ")))
        << failed.first().toStdString();
    // Hidden entries and folders count too, so a leftover temporary file or an emptied folder for
    // the pick would fail the test.
    EXPECT_TRUE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A file whose folder cannot be synced once it is in place has landed: its
// URL comes from the first write, and no second copy is made.
TEST_F(AttachmentStoreTest, aFileInPlaceIsStoredThoughItsFolderCannotBeSynced)
{
    const AttachmentStore store(root());
    sessiontest::LogLines log;
    std::optional<QUrl> url;
    {
        // The block limits the sync failure to the store() call; the checks below run after this
        // object is gone.
        const test::FailingFolderSync failingSync;
        url = store.store("photo", QStringLiteral("photo.jpg"), UniformType(QStringLiteral("public.jpeg")));
    }
    QStringList files;
    // Searches all levels and hidden files, so a second copy or a temporary file left behind would
    // raise the count above one.
    QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    ASSERT_TRUE(url);
    EXPECT_EQ(files.first(), url->toLocalFile());
    EXPECT_EQ(storedBytes(*url), QByteArray("photo"));
    // Without this line in the log, the first write did not count as failed and no retry began.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("let filePath = try filePath error: ")).isEmpty());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Saving file Success: ")).size(), 1);
}

TEST_F(AttachmentStoreTest, foldersAreOwnerOnlyAndNothingLandsOutsideTheRoot)
{
    const AttachmentStore store(root());
    sessiontest::LogLines log;
    QList<QUrl> urls;
    // Two names outside ASCII and "..", which used as it stands would mean the parent folder. It
    // must still end as a file under the root.
    for (const QString &name :
        {QStringLiteral("кот.png"), QStringLiteral("Договор №5.pdf"), QStringLiteral("..")}) {
        const std::optional<QUrl> url = store.store("x", name, UniformType::forFileName(name));
        ASSERT_TRUE(url);
        urls.append(*url);
    }
    const auto folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt also reports what the current user may do as separate User flags. They are masked out so
    // that the owner, group and other bits can be compared exactly: 0700 for folders, 0600 for
    // files.
    const auto mode = [](const QString &path) {
        return QFileInfo(path).permissions()
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(mode(root()), folderMode);
    for (const QUrl &url : urls) {
        const QFileInfo file(url.toLocalFile());
        EXPECT_EQ(mode(file.absolutePath()), folderMode);
        EXPECT_EQ(mode(file.absoluteFilePath()), fileMode);
        // Each file sits in a folder of its own directly under the root, so going up twice from
        // the file gives the root.
        EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(root()).absoluteFilePath());
    }
    // The search starts at the temporary folder, above the root, so that a file that escaped the
    // root is found as well.
    QDirIterator all(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    int files = 0;
    while (all.hasNext()) {
        // The added slash keeps a sibling folder whose name merely begins like the root's from
        // passing.
        EXPECT_TRUE(all.next().startsWith(QFileInfo(root()).absoluteFilePath() + u'/'));
        ++files;
    }
    EXPECT_EQ(files, 3);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("removing existing file at: ")).isEmpty());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Saving file Success: ")).size(), 3);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Saving file in Dicectory: ")).size(), 3);
}

TEST_F(AttachmentStoreTest, discardRemovesOnlyItsOwnFiles)
{
    const AttachmentStore store(root());
    const std::optional<QUrl> stored
        = store.store("x", QStringLiteral("a.png"), UniformType(QStringLiteral("public.png")));
    ASSERT_TRUE(stored);
    const QString outside = dir.filePath(QStringLiteral("keep.png"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Writing directly into the root works because the store() call above has already created that
    // folder.
    const QString atRoot = root() + QStringLiteral("/loose.png");
    QFile loose(atRoot);
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();

    struct Case
    {
        const char *name;
        QUrl url;
        bool removed;
    };
    // Apart from the last, each must be refused. "climbing out" begins with the root's own path
    // and leaves it through its dots, so comparing the start of the text would not be enough.
    // "loose.png" is under the root but not in a folder made for a pick.
    const Case cases[] = {
        {"outside the root", QUrl::fromLocalFile(outside), false},
        {"the root's own file", QUrl::fromLocalFile(atRoot), false},
        {"climbing out", QUrl::fromLocalFile(root() + QStringLiteral("/x/../../keep.png")), false},
        {"not a file", QUrl(QStringLiteral("https://example.org/a.png")), false},
        {"a stored file", *stored, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.discard(c.url), c.removed);
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(atRoot));
    EXPECT_FALSE(QFile::exists(stored->toLocalFile()));
    // Discarding a file also removes the folder that was made for it, so no empty folders pile up
    // under the root.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(stored->toLocalFile()).absolutePath()));
}

} // namespace
