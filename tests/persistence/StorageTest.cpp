/*
 * Exercises a file-backed key-value store on real temporary folders: how keys become file names
 * and back, whether memory or the file answers a load, and what a failure leaves behind. Most
 * tests share a fixture whose store works two levels below a temporary directory and takes the
 * time from a settable clock. A second Storage made from the same options starts with no values in
 * memory, so tests use one to see what is really on disk. Some tests change the umask, the
 * file-size limit or XDG_DATA_HOME, which the whole process shares.
 */
#include "persistence/Storage.h"
#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "persistence/FileSystemError.h"

#include <QSet>
#include <QTemporaryDir>

#include "support/ConsoleCapture.h"
#include "support/FailingFolderSync.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mivora;

namespace {

// Keeps only the nine permission bits and drops the file type, so that results compare directly
// with values such as 0600.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Reads the file directly, past the store and its memory, so a test sees what was really written.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The clock lambda reads `now` at each call, so a test moves time by assigning to it. Members are
// destroyed in reverse order: the store goes first, while the clock value and the directory it
// uses still exist.
class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null `storage`.
        ASSERT_TRUE(dir.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        // Neither level exists in the new directory, so building the store has to create both.
        // Some tests rely on this and put files there before the first save.
        options.folder = QStringLiteral("group/MivoraChats");
        options.clock = [this] { return now; };
        storage = std::make_unique<Storage>(options);
    }

    QString folder() const { return dir.path() + QStringLiteral("/group/MivoraChats"); }

    QTemporaryDir dir;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    std::unique_ptr<Storage> storage;
};

// The mapping must be reversible and give each key its own file. "/" becomes %2F and "%" becomes
// %25, so the key "a%2Fb" is stored as "a%252Fb" and cannot meet the file of "a/b". "." and ".."
// are encoded whole because as file names they mean folders, while "..." is an ordinary name.
TEST_F(StorageTest, KeysNameOneFileDirectlyInTheFolder)
{
    struct Case
    {
        QString key;
        // Absent for keys that the store refuses: the empty key, one with a NUL character, which
        // would end a path early, and one with a lone surrogate, which has no valid encoding.
        std::optional<QString> fileName;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a/b", "a%2Fb"},
        {"a%2Fb", "a%252Fb"},
        {"%", "%25"},
        {"/", "%2F"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"../x", "..%2Fx"},
        {"a.b", "a.b"},
        {QStringLiteral("ключ"), QStringLiteral("ключ")},
        {"", std::nullopt},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), std::nullopt},
        {QStringLiteral("a") + QChar(0xdc00), std::nullopt},
    };
    QSet<QString> savedKeys;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(Storage::fileName(c.key), c.fileName);
        if (!c.fileName) {
            EXPECT_THROW(storage->save(QByteArray("x"), c.key), StorageError);
            EXPECT_FALSE(storage->exists(c.key));
            continue;
        }
        EXPECT_EQ(Storage::key(*c.fileName), c.key);
        EXPECT_EQ(storage->fileUrl(c.key).toLocalFile(), folder() + QLatin1Char('/') + *c.fileName);
        storage->save(c.key.toUtf8(), c.key);
        savedKeys.insert(c.key);
        EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + *c.fileName), c.key.toUtf8());
    }
    // Nothing outside the folder, one file per key, and the listing gives the keys back.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"group"});
    EXPECT_EQ(QDir(dir.path() + "/group").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList {"MivoraChats"});
    QSet<QString> listed;
    for (const File &file : storage->files())
        listed.insert(file.name);
    // Two keys that shared a file would leave one of them out of the listing, so equal sets also
    // show that no names collided.
    EXPECT_EQ(listed, savedKeys);
}

TEST_F(StorageTest, NamesTheStoreDidNotMakeAreNoKeys)
{
    // Decoding must accept only what encoding produces. "%2e" has lowercase hex, "%41" encodes a
    // letter that needs no encoding, and the others are cut short or not hex. If "%41" were read
    // as "A", two files would claim one key.
    for (const char *name : {"%2e", "%41", "%", "%2", "%zz", "a%2"})
        EXPECT_FALSE(Storage::key(QString::fromUtf8(name))) << name;
    QFile foreign(folder() + QStringLiteral("/%41"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    storage->save(QByteArray("v"), "A");
    // The folder now holds both "%41" and "A", but only the second has a name the store would
    // give.
    ASSERT_EQ(storage->files().size(), 1);
    EXPECT_EQ(storage->files().front().name, QStringLiteral("A"));
}

TEST_F(StorageTest, LongKeysGetABoundedNameAndListBackInFull)
{
    // Two UTF-16 units and four UTF-8 bytes, so 70 of them take 280 bytes and pass the limit.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The limit is 255 bytes of file name, not 255 characters. 200 two-byte letters make 400
    // bytes, 100 slashes written as %2F make 300, and the last key would need 50 + 5000 * 3 =
    // 15050. Every key but the first must therefore be shortened.
    const QString keys[] = {
        QString(255, u'a'), // exactly at the limit: the key itself
        QString(256, u'a'),
        QString(300, u'a'),
        QString(300, u'a') + QStringLiteral("b"), // same first characters, another key
        QString(200, QChar(0x0436)), // two bytes each
        QString(100, u'/'), // three bytes each once encoded
        emoji.repeated(70), // a cut must not split a surrogate pair
        QString(50, u'x') + QString(5000, u'%'),
    };
    QSet<QString> names;
    for (const QString &key : keys) {
        SCOPED_TRACE(key.left(20).toStdString());
        const std::optional<QString> name = Storage::fileName(key);
        ASSERT_TRUE(name);
        EXPECT_LE(QFile::encodeName(*name).size(), 255);
        EXPECT_TRUE(name->isValidUtf16());
        names.insert(*name);
        storage->save(key.toUtf8(), key);
        EXPECT_TRUE(storage->exists(key));
    }
    EXPECT_EQ(Storage::fileName(keys[0]), keys[0]);
    // Shortening must keep names distinct, even for the keys of 256 and 300 letters, whose first
    // 256 characters are the same.
    EXPECT_EQ(names.size(), std::size(keys));

    // Read back from disk by a new store, and listed by their whole keys.
    Storage fresh(storage->options());
    QSet<QString> listed;
    for (const File &file : fresh.files())
        listed.insert(file.name);
    EXPECT_EQ(listed, QSet<QString>(std::begin(keys), std::end(keys)));
    for (const QString &key : keys)
        EXPECT_EQ(fresh.loadData(key), key.toUtf8());

    // The predicate sees the whole key in `file.name`, not the shortened name on disk, so a plain
    // comparison picks out the one key to keep.
    fresh.removeAll([&](const File &file) { return file.name != keys[1]; });
    ASSERT_EQ(fresh.files().size(), 1);
    EXPECT_EQ(fresh.files().front().name, keys[1]);
    fresh.remove(keys[1]);
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList());
    // A shortened name cannot be turned back into its key, so the full keys are recorded in
    // "%keys", and removing a value must remove its record too. No key can take that name for its
    // own file, since a percent sign in a key is written as %25.
    EXPECT_EQ(QDir(folder() + QStringLiteral("/%keys")).entryList(QDir::Files), QStringList());
}

// Plants things in the folder that the store did not write: a subfolder, a symbolic link to a file
// outside, a name that is not UTF-8 and a shortened name without its record. None may be listed as
// a key, and a removal of everything must leave the subfolder's file, the link, its target and the
// non-UTF-8 file in place.
TEST_F(StorageTest, OnlyTheStoresOwnFilesAreKeys)
{
    const QString outside = dir.path() + QStringLiteral("/outside");
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("sub/inner")));
    QFile(folder() + QStringLiteral("/sub/inner/file")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, folder() + QStringLiteral("/link")));
    // A name whose bytes are no UTF-8 text.
    const QByteArray raw = QFile::encodeName(folder()) + "/bad\xff";
    // Uses the POSIX call because the byte 0xff is not valid UTF-8 and would not survive a
    // QString. close() returns 0 only for a valid descriptor, so this one assertion covers open()
    // as well.
    ASSERT_EQ(::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    // A long key's name whose full key is not kept.
    QFile(folder() + QStringLiteral("/x%23") + QString(64, u'0')).open(QIODevice::WriteOnly);
    storage->save(QByteArray("1"), "a");
    storage->save(QByteArray("2"), "b");

    QSet<QString> listed;
    for (const File &file : storage->files())
        listed.insert(file.name);
    EXPECT_EQ(listed, QSet<QString>({"a", "b"}));
    EXPECT_EQ(storage->folderSize(), 2u);

    storage->removeAll([](const File &) { return true; });
    EXPECT_TRUE(storage->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/sub/inner/file")));
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(::access(raw.constData(), F_OK), 0);
}

// One thread saves and removes 16 rotating keys while this one lists the folder up to 300 times. A
// file may vanish after its name is read but before it is examined; that must neither throw nor
// hide the 40 files that stay.
TEST_F(StorageTest, ListingSkipsFilesRemovedMeanwhile)
{
    for (int i = 0; i < 40; ++i)
        storage->save(QByteArray("v"), QStringLiteral("keep/%1").arg(i));
    std::atomic<bool> stop = false;
    std::thread churn([&] {
        for (int i = 0; !stop; ++i) {
            const QString key = QStringLiteral("churn/%1").arg(i % 16);
            storage->save(QByteArray("x"), key);
            storage->remove(key);
        }
    });
    int kept = 0;
    // An exception that left this function would destroy a joinable std::thread, which calls
    // std::terminate. Recording it as a failure lets the thread still be stopped and joined.
    try {
        for (int round = 0; round < 300; ++round) {
            // A churn key may or may not exist at a given moment, so only the "keep/" keys have a
            // count that can be checked.
            kept = 0;
            for (const File &file : storage->files())
                kept += file.name.startsWith(QLatin1String("keep/"));
            if (kept != 40)
                break;
        }
    } catch (const std::exception &error) {
        ADD_FAILURE() << error.what();
    }
    stop = true;
    churn.join();
    EXPECT_EQ(kept, 40);
}

TEST_F(StorageTest, ALoadRacingASaveNeverKeepsTheOlderValue)
{
    // The reader has read the file when another thread saves or removes the key.
    struct Case
    {
        const char *name;
        std::function<void(Storage &)> meanwhile;
        std::optional<QByteArray> after; // absent: the load fails
    };
    const Case cases[] = {
        {"save", [](Storage &store) { store.save(QByteArray("new"), "k"); }, QByteArray("new")},
        {"remove", [](Storage &store) { store.remove("k"); }, std::nullopt},
        {"remove all", [](Storage &store) { store.removeAll(); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storage->save(QByteArray("old"), "k");
        // This store has no memory entry for "k", so the load has to read the file and run the
        // decoder passed to it.
        Storage store(storage->options());
        // The decoder runs after the file is read and before the load ends, which makes it the
        // place to slip in a change. Joining the thread inside it guarantees that the save or
        // removal is complete by then. A store that held the lock needed by those calls while
        // decoding would hang here.
        const QByteArray read
            = store.loadObject<QByteArray>("k", Storage::Expiry::never(), [&](const QByteArray &bytes) {
                  std::thread([&] { c.meanwhile(store); }).join();
                  return bytes;
              });
        // Returning the old value is correct, because the file was read before the change. Keeping
        // it in memory is not, and the next load would reveal that by answering "old".
        EXPECT_EQ(read, "old");
        if (c.after)
            EXPECT_EQ(store.loadData("k"), *c.after);
        else
            EXPECT_THROW(store.loadData("k"), FileSystemError);
    }
}

TEST_F(StorageTest, BytesReadWhileAValueIsSavedAreNeverKeptOverIt)
{
    // Saved as a list, read as bytes: the reads miss memory and read the file.
    storage->save(QStringList {QStringLiteral("0")}, "k");
    std::atomic<bool> saving = true;
    std::thread reader([&] {
        while (saving) {
            // What the reader gets does not matter here. Errors are swallowed because an exception
            // that leaves a thread's function ends the process.
            try {
                storage->loadData("k");
            } catch (...) { }
        }
    });
    for (int i = 1; i <= 300; ++i)
        storage->save(QStringList {QString::number(i)}, "k");
    saving = false;
    reader.join();
    // All saves are done, so the bytes must be those of the last one. Bytes from an earlier read,
    // kept in memory after that save, would show up here as a smaller number.
    EXPECT_EQ(JSONDecoder().decode<QStringList>(storage->loadData("k")), QStringList {QStringLiteral("300")});
}

TEST_F(StorageTest, RemoveAllWithPredicateDropsTheRightMemoryEntries)
{
    storage->save(QByteArray("1"), "thread/1");
    storage->save(QByteArray("2"), "thread/2");
    storage->save(QByteArray("3"), "keep");
    // True means delete, so a predicate that accepts nothing must leave all three files.
    storage->removeAll([](const File &) { return false; });
    EXPECT_EQ(storage->files().size(), 3);

    storage->removeAll([](const File &file) { return file.name.startsWith("thread/"); });
    EXPECT_FALSE(storage->exists("thread/1"));
    EXPECT_TRUE(storage->exists("keep"));
    // Gone from memory too: with no file left, a load fails.
    EXPECT_THROW(storage->loadData("thread/1"), FileSystemError);
    EXPECT_EQ(storage->loadData("keep"), "3");

    // A throwing predicate removes nothing.
    EXPECT_THROW(
        storage->removeAll([](const File &) -> bool { throw StorageError(StorageError::Kind::notFound); }),
        StorageError);
    EXPECT_TRUE(storage->exists("keep"));
}

// Dates the file one hour before `now` and then moves the clock around that date. With a limit of
// 60 seconds, an age of exactly 60 still loads and 61 throws, so a value expires only once its age
// exceeds the limit.
TEST_F(StorageTest, ExpiryAtTheBoundaryWithAFakeClock)
{
    storage->save(QByteArray("value"), "k");
    const QDateTime modified = now.addSecs(-3600);
    {
        // setFileTime works only on an open file, and the block closes it again before the store
        // looks at it.
        QFile file(storage->fileUrl("k").toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(storage->modificationDate("k"), modified);

    now = modified.addSecs(60);
    EXPECT_EQ(storage->loadData("k", Storage::Expiry::maxAge(60)), "value");
    now = modified.addSecs(61);
    try {
        storage->loadData("k", Storage::Expiry::maxAge(60));
        FAIL() << "no error";
    } catch (const StorageError &error) {
        // The error carries the limit that was asked for, 60, and not the actual age of 61.
        EXPECT_EQ(error, StorageError::expired(60));
    }
    // The expired file stays; without an age check the value is still there.
    EXPECT_TRUE(storage->exists("k"));
    EXPECT_EQ(storage->loadData("k", Storage::Expiry::never()), "value");
    // A file dated in the future is young.
    now = modified.addSecs(-10);
    // The age works out as -10 seconds, which is within even a limit of 0.
    EXPECT_EQ(storage->loadData("k", Storage::Expiry::maxAge(0)), "value");
}

// Deletes the file but leaves the memory entry, to show which calls look where. exists() and a
// load with an age limit go to the file, while a plain load is answered from memory.
TEST_F(StorageTest, MemoryAnswersUntilTheAgeCheckNeedsTheFile)
{
    storage->save(QByteArray("kept"), "k");
    ASSERT_TRUE(QFile::remove(storage->fileUrl("k").toLocalFile()));
    EXPECT_FALSE(storage->exists("k"));
    EXPECT_EQ(storage->loadData("k"), "kept");
    // The limit is far too long to have expired. The load fails because the age comes from the
    // file's modification date, and there is no file.
    EXPECT_THROW(storage->loadData("k", Storage::Expiry::maxAge(1e9)), FileSystemError);

    // remove() of a key without a file throws, and memory forgets the key all the same.
    EXPECT_THROW(storage->remove("k"), FileSystemError);
    EXPECT_THROW(storage->loadData("k"), FileSystemError);
}

TEST_F(StorageTest, LoadAfterSaveComesFromMemoryAndSurvivesAFreshStore)
{
    storage->save(QByteArray("first"), "k");
    // Rewritten behind the store's back: memory still answers.
    {
        QFile file(storage->fileUrl("k").toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("changed");
    }
    EXPECT_EQ(storage->loadData("k"), "first");
    Storage::Options options = storage->options();
    Storage fresh(options);
    EXPECT_EQ(fresh.loadData("k"), "changed");
}

TEST_F(StorageTest, AFailedWriteLeavesTheOldFile)
{
    storage->save(QByteArray("old"), "k");
    const QString path = storage->fileUrl("k").toLocalFile();

    // The file-size limit makes the write of the new bytes fail midway, as a full disk would.
    struct rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error that the store can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since a process may raise that again up to its hard limit,
    // as the restore below needs. The 64 KiB value then cannot fit in 1024 bytes.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        storage->save(QByteArray(64 * 1024, 'n'), "k");
    } catch (const StorageError &error) {
        threw = error.kind() == StorageError::Kind::createFile;
    }
    // Restored before the expectations, because the limit applies to every file the process
    // writes, a test report included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(fileBytes(path), "old");
    // The failed save must not have put its new bytes in memory either.
    EXPECT_EQ(storage->loadData("k"), "old");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1); // no half-written leftovers
}

// A write whose folder cannot be synced once the new file is in place has
// landed: it is reported saved, read back from memory and from disk, and
// leaves nothing else behind, for a long key's index as for its value.
TEST_F(StorageTest, AValueInPlaceIsSavedThoughItsFolderCannotBeSynced)
{
    // At 300 bytes the key is over the name limit, so saving it writes a record in "%keys" as well
    // as the value, and both writes meet the failing sync.
    const QString longKey = QString(300, u'k');
    storage->save(QByteArray("old"), "k");
    // Held in an optional so that reset() can end the failure partway through the test, before the
    // values are read back.
    std::optional<test::FailingFolderSync> failingSync;
    failingSync.emplace();
    // Gives the error text, or an empty string if the save succeeded. Both results are collected
    // while syncing fails and judged only afterwards.
    const auto failed = [&](const QByteArray &bytes, const QString &key) {
        try {
            storage->save(bytes, key);
            return std::string();
        } catch (const Error &error) {
            return error.localizedDescription().toStdString();
        }
    };
    const std::string shortFailure = failed("new", "k");
    const std::string longFailure = failed("long", longKey);
    failingSync.reset();

    EXPECT_EQ(shortFailure, "");
    EXPECT_EQ(longFailure, "");
    EXPECT_EQ(storage->loadData("k"), "new");
    EXPECT_EQ(storage->loadData(longKey), "long");
    Storage fresh(storage->options());
    EXPECT_EQ(fresh.loadData("k"), "new");
    EXPECT_EQ(fresh.loadData(longKey), "long");
    QSet<QString> listed;
    for (const File &file : fresh.files())
        listed.insert(file.name);
    EXPECT_EQ(listed, (QSet<QString> {QStringLiteral("k"), longKey}));
    // Two keys make two files. Hidden files are counted too, so a temporary file left under a
    // dotted name would be noticed. "%keys" holds one record, because only the long key needs one.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(QDir(folder() + QStringLiteral("/%keys")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(StorageTest, FolderAndFilesAreOwnerOnly)
{
    // With an empty umask nothing is masked out, so the owner-only modes below must come from the
    // store itself and not from the environment.
    const mode_t previous = umask(0);
    Storage::Options options = storage->options();
    // Needs a folder of its own, because the fixture's was created before the umask changed.
    options.folder = QStringLiteral("open/MivoraChats");
    Storage store(options);
    const QString path = dir.path() + QStringLiteral("/open/MivoraChats");
    EXPECT_EQ(modeOf(path), 0700u);
    store.save(QByteArray("v"), "k");
    EXPECT_EQ(modeOf(store.fileUrl("k").toLocalFile()), 0600u);
    // Saving over an existing key must give the same mode, whether the file is rewritten or
    // replaced.
    store.save(QByteArray("w"), "k");
    EXPECT_EQ(modeOf(store.fileUrl("k").toLocalFile()), 0600u);

    store.removeAll();
    EXPECT_TRUE(store.isEmpty());
    EXPECT_EQ(modeOf(path), 0700u);
    umask(previous);
}

TEST_F(StorageTest, FolderHelpers)
{
    EXPECT_TRUE(storage->isEmpty());
    EXPECT_EQ(storage->folderSize(), 0u);
    storage->save(QByteArray(10, 'a'), "a");
    storage->save(QByteArray(32, 'b'), "b");
    EXPECT_FALSE(storage->isEmpty());
    EXPECT_EQ(storage->folderSize(), 42u);

    const File file = storage->file("b");
    EXPECT_EQ(file.name, QStringLiteral("b"));
    EXPECT_EQ(file.size, 32u);
    EXPECT_TRUE(file.modificationDate);
    EXPECT_EQ(File::fromUrl(file.url)->size, 32u);
    // A missing file is an empty optional here, while file() on the store throws for a key that
    // has none.
    EXPECT_FALSE(File::fromUrl(QUrl::fromLocalFile(folder() + "/missing")));
    EXPECT_THROW(storage->file("missing"), FileSystemError);
}

TEST_F(StorageTest, ImagesAreStoredAsJpeg)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    storage->save(image, "img");
    // A JPEG stream begins with the bytes FF D8. The format is lossy, so the check after reloading
    // compares the size and not the pixels.
    EXPECT_TRUE(fileBytes(storage->fileUrl("img").toLocalFile()).startsWith("\xff\xd8"));
    Storage fresh(storage->options());
    EXPECT_EQ(fresh.loadImage("img").size(), QSize(8, 8));

    // A null image has nothing to encode, so it is refused at the save and not at a later load.
    EXPECT_THROW(storage->save(QImage(), "none"), StorageError);
    storage->save(QByteArray("not an image"), "text");
    // Starts with empty memory, so loadImage has to decode the bytes in the file, and those are
    // plain text.
    Storage another(storage->options());
    try {
        another.loadImage("text");
        FAIL() << "no error";
    } catch (const StorageError &error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::decodeData);
    }
}

// The folder is resolved as if the base were the root: ".." at the top leads nowhere, and "." and
// doubled slashes drop out. For "a/../../escape", "a" is entered and left, the second ".." stays
// at the base, and the result is base/escape.
TEST(StorageCreationTest, TheFolderStaysBelowTheBase)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/base");
    // Lies where "../escape" would lead if it could leave the base, and has the same name as the
    // key saved below, so a removeAll() in the wrong folder would delete it.
    const QString sentinel = dir.path() + QStringLiteral("/escape/keep");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/escape")));
    QFile(sentinel).open(QIODevice::WriteOnly);
    const std::pair<const char *, const char *> cases[] = {
        {"../escape", "/escape"},
        {"a/../../escape", "/escape"},
        {"/../../escape/", "/escape"},
        {"a/./b/..//c", "/a/c"},
    };
    for (const auto &[folder, below] : cases) {
        SCOPED_TRACE(folder);
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(base);
        options.folder = QString::fromUtf8(folder);
        Storage store(options);
        EXPECT_EQ(store.folderUrl().toLocalFile(), base + QLatin1String(below) + QLatin1Char('/'));
        store.save(QByteArray("v"), "keep");
        store.removeAll();
        EXPECT_TRUE(QFileInfo::exists(sentinel));
    }
}

// A folder that names the base itself would give the store the host's files:
// listed as keys, deleted by removeAll().
TEST(StorageCreationTest, AFolderThatIsTheBaseIsRefused)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/base");
    ASSERT_TRUE(QDir().mkpath(base));
    const QString hostFile = base + QStringLiteral("/host-settings");
    QFile(hostFile).open(QIODevice::WriteOnly);
    // Each of these resolves to the base itself. "./a/../.." enters "a" and leaves it again, and
    // the last ".." has nowhere further up to go.
    for (const char *folder : {"", ".", "..", "/", "a/..", "./a/../..", "//"}) {
        SCOPED_TRACE(folder);
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(base);
        options.folder = QString::fromUtf8(folder);
        try {
            Storage store(options);
            // Reached only if the constructor does not throw. It would then delete the host's
            // file, which the check after the block would show.
            store.removeAll();
            ADD_FAILURE() << "made a store of the base folder";
        } catch (const FileSystemError &error) {
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("couldn’t be located")))
                << error.localizedDescription().toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(hostFile));
    }
}

// The default store is built twice, each time from new default options (the
// base folder is switched when the second options are made): the second
// build's folder is the store's, unless only that build fails.
TEST(StorageCreationTest, TheDefaultStoreIsBuiltTwice)
{
    QTemporaryDir dir;
    const QString first = dir.path() + QStringLiteral("/first");
    const QString second = dir.path() + QStringLiteral("/second");
    // An ordinary file used as a base folder. Nothing can be created below it, even by a user whom
    // folder permissions would not stop.
    const QString blocker = dir.path() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        const char *name;
        QString firstBase;
        QString secondBase;
        QString kept;
    };
    const Case cases[] = {
        {"both builds succeed", first, second, second},
        {"only the second fails", first, blocker, first},
        {"only the first fails", blocker, second, second},
    };
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_DATA_HOME", QFile::encodeName(c.firstBase));
        int optionsMade = 0;
        // Counts the console lines that start with "Options:" and switches the base at the second,
        // which gives the test a point between the two builds. The capture must be in place before
        // the store is constructed.
        test::ConsoleCapture console([&](const QString &line) {
            if (line.startsWith(QLatin1String("Options:")) && ++optionsMade == 2)
                qputenv("XDG_DATA_HOME", QFile::encodeName(c.secondBase));
        });
        Storage storage;
        // The variable goes back before the checks, so they also show that the store holds on to
        // the folder it settled on.
        qputenv("XDG_DATA_HOME", previous);
        EXPECT_EQ(optionsMade, 2);
        EXPECT_TRUE(storage.folderUrl().toLocalFile().startsWith(c.kept + QLatin1Char('/')))
            << storage.folderUrl().toLocalFile().toStdString();
        storage.save(QByteArray(c.name), "k");
        EXPECT_EQ(storage.loadData("k"), QByteArray(c.name));
    }
}

// Default construction does not throw when no folder can be made. The store exists, save, load and
// listing each throw, and exists() answers false. Construction from explicit options throws at
// once, as the last lines check.
TEST(StorageCreationTest, AStoreWithoutAFolderFailsEveryOperation)
{
    QTemporaryDir dir;
    const QString blocker = dir.path() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    Storage storage;
    qputenv("XDG_DATA_HOME", previous);

    // The first failure is logged through the global logger with the error attached.
    auto global = sharedLoggerService().global.wrappedValue();
    // Finds the event by the beginning of its message; the first match decides, and it must have
    // the error level and an attached error.
    const auto logged = [&] {
        for (const LogEvent &event : global->logs()) {
            if (event.message().startsWith(QStringLiteral("Storage init Error: \"The file “")))
                return event.level() == LogLevel::error && event.hasError();
        }
        return false;
    };
    // Polled, so the event need not have reached the global logger by the time the constructor
    // returns.
    EXPECT_TRUE(test::waitUntil(logged));

    EXPECT_THROW(storage.save(QByteArray("v"), "k"), FileSystemError);
    EXPECT_THROW(storage.loadData("k"), FileSystemError);
    EXPECT_THROW(storage.files(), FileSystemError);
    EXPECT_FALSE(storage.exists("k"));

    Storage::Options options;
    options.directoryUrl = QUrl::fromLocalFile(blocker);
    EXPECT_THROW(Storage {options}, FileSystemError);
}

} // namespace
