/*
 * Runs the message cache against a store in a temporary folder and checks both what it returns and
 * what lands on disk. A thread becomes held in memory through load, or through a preload that
 * finds an empty list; saving alone does not do it. Holding decides how a save behaves: an unheld
 * thread is written whole, while a held one is compared first and refused with an error when
 * nothing changed. To see the file and not the cache's memory, the tests read it through a second
 * store built from the same options.
 */
#include "session/CachingService.h"

#include "SessionTestSupport.h"
#include "persistence/FileSystemError.h"
#include "persistence/Storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <type_traits>

#include <gtest/gtest.h>

using namespace mivora;
using namespace sessiontest;

namespace {

// A store whose emptying fails.
class FailingStorage : public Storage
{
public:
    using Storage::Storage;
    // Throws before anything is deleted, with a kind the test can recognise as this failure.
    void removeAll() override { throw StorageError(StorageError::Kind::createFile); }
};

class CachingServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a missing
        // folder.
        ASSERT_TRUE(dir.isValid());
        store = std::make_shared<Storage>(options());
        cache = std::make_shared<CachingService>(store);
    }

    // Each store built from these options works on the same folder, which lets a test open the
    // files independently of the cache.
    Storage::Options options() const
    {
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("MivoraChats");
        return options;
    }
    QString folder() const { return dir.path() + QStringLiteral("/MivoraChats"); }
    // Gives empty bytes for a missing file as well as for an empty one, so a caller that must tell
    // them apart needs a further check.
    QByteArray fileOf(const QString &threadId) const
    {
        QFile file(store->fileUrl(threadId).toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The thread's file as a fresh store reads it.
    QStringList storedMids(const QString &threadId) const
    {
        return mids(Storage(options()).load<CachingService::Messages>(threadId));
    }
    // Runs `body` and gives the StorageError it threw.
    template<class F> std::optional<StorageError::Kind> storageErrorOf(F body)
    {
        // Gives nothing both when `body` succeeds and when it throws another type. Comparing the
        // result with a kind therefore fails in either case.
        try {
            body();
        } catch (const StorageError &error) {
            return error.kind();
        } catch (...) {
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Declared first and so destroyed last: the fixture lets go of its cache and store before the
    // folder is deleted.
    QTemporaryDir dir;
    std::shared_ptr<Storage> store;
    std::shared_ptr<CachingService> cache;
    const QString thread = QStringLiteral("thread-1");
};

} // namespace

TEST_F(CachingServiceTest, AThreadNotHeldIsWrittenWhole)
{
    LogLines keychain(sharedLoggerService().keychain.wrappedValue());
    cache->save({}, thread);
    EXPECT_EQ(QJsonDocument::fromJson(fileOf(thread)).array().size(), 0);
    // The size check above would also pass for a missing file, whose null document yields an empty
    // array. This one proves that "[]" was written.
    EXPECT_TRUE(QJsonDocument::fromJson(fileOf(thread)).isArray());

    cache->save({message({.mid = "a", .text = "1"}), message({.mid = "b", .text = "2"})}, thread);
    EXPECT_EQ(storedMids(thread), (QStringList {"a", "b"}));
    // Saving never makes the thread held.
    EXPECT_FALSE(cache->holds(thread));
    const QStringList lines = keychain.lines();
    // Two saves and two whole writes: the second did not compare either, although a file was
    // already there.
    EXPECT_EQ(lines.count(QStringLiteral("Saving upd chat for thread: thread-1 ")), 2);
    EXPECT_EQ(
        lines.count(QStringLiteral("Local chat data for thread: thread-1 saved with without difference")), 2);
}

TEST_F(CachingServiceTest, AHeldThreadIsWrittenOnlyWhenItChanged)
{
    const CachingService::Messages first = {message({.mid = "a", .text = "1"})};
    cache->save(first, thread);
    // Loading is what makes the thread held, so the saves below are compared with this list.
    const CachingService::Messages loaded = cache->load(thread);
    ASSERT_TRUE(cache->holds(thread));
    LogLines global;
    LogLines keychain(sharedLoggerService().keychain.wrappedValue());

    // Handing back exactly what load gave is no change, and the cache answers with an error
    // instead of a silent return.
    EXPECT_EQ(storageErrorOf([&] { cache->save(loaded, thread); }), StorageError::Kind::nonmutated);
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("Save Chat error ")),
        QStringList {"Save Chat error nonmutated"})
        << "the error's textual form: its case";

    const CachingService::Messages longer
        = {message({.mid = "a", .text = "1"}), message({.mid = "b", .text = "2"})};
    cache->save(longer, thread);
    EXPECT_EQ(storedMids(thread), (QStringList {"a", "b"}));
    const QStringList saved = keychain.linesStartingWith(
        QStringLiteral("Local chat data for thread: thread-1 saved with difference "));
    // Stops the test before saved[0] is read from an empty list.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].contains(QStringLiteral("\"b\""))) << saved[0].toStdString();
    // The file holds the longer list already: saving it again changes nothing.
    EXPECT_EQ(storageErrorOf([&] { cache->save(longer, thread); }), StorageError::Kind::nonmutated);
    EXPECT_EQ(storedMids(thread), (QStringList {"a", "b"}));

    // The held list follows what was written: going back to the first list writes it.
    cache->save(first, thread);
    EXPECT_EQ(storedMids(thread), QStringList {"a"});
    // A change inside a message (same mid and direction) is a change too.
    const CachingService::Messages edited = {message({.mid = "a", .text = "edited"})};
    // The mid is still "a", so a comparison by mid alone would miss this change and refuse the
    // save.
    cache->save(edited, thread);
    EXPECT_EQ(Storage(options()).load<CachingService::Messages>(thread)[0]->text, u"edited");
}

TEST_F(CachingServiceTest, LoadHandsOutCopies)
{
    cache->save({message({.mid = "a", .text = "1"})}, thread);
    const CachingService::Messages first = cache->load(thread);
    ASSERT_EQ(first.size(), 1);
    // The list holds pointers, so copying just the list would let this write reach the held
    // message. The next load must give another object with the text still "1".
    first[0]->text = QStringLiteral("changed by the caller");
    const CachingService::Messages second = cache->load(thread);
    EXPECT_NE(second[0].get(), first[0].get());
    EXPECT_EQ(second[0]->text, u"1");

    // Unlike preload, load throws when there is no file, and the failed attempt must not leave the
    // thread held.
    EXPECT_ANY_THROW(cache->load(QStringLiteral("no-such-thread")));
    EXPECT_FALSE(cache->holds(QStringLiteral("no-such-thread")));
}

TEST_F(CachingServiceTest, Preload)
{
    LogLines global;
    // A file with an empty array: the not-found line, an empty list, then held empty.
    cache->save({}, QStringLiteral("empty"));
    EXPECT_TRUE(cache->preload(QStringLiteral("empty")).isEmpty());
    // The thread may become held only after preload has returned, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return cache->holds(QStringLiteral("empty")); }));
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("preload Error description: \"")),
        QStringList {"preload Error description: \"The operation couldn’t be completed. "
                     "(MivoraChatSDK.StorageError error 2.)"})
        << "the error's localised description";

    // No file: an empty list and nothing held.
    EXPECT_TRUE(cache->preload(QStringLiteral("missing")).isEmpty());
    // Since holding can come late, an immediate check could pass too early. The pause gives a
    // wrong hold time to show.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(cache->holds(QStringLiteral("missing")));

    // A stored list: read, logged, not held.
    cache->save({message({.mid = "a", .text = "1"})}, thread);
    EXPECT_EQ(mids(cache->preload(thread)), QStringList {"a"});
    EXPECT_EQ(global.lines().count(QStringLiteral("Local chat data for thread: thread-1 loaded")), 1);
    EXPECT_FALSE(cache->holds(thread));
}

TEST_F(CachingServiceTest, ALongListIsReadInOrderAndFailsWhole)
{
    // Long enough to be decoded in slices on the thread pool.
    CachingService::Messages list;
    QStringList expected;
    // Each mid is its own index, so slices joined in the wrong order would show up in the
    // comparison.
    for (int i = 0; i < 2500; ++i) {
        list.append(message({.mid = QString::number(i), .text = "t", .seconds = i}));
        expected.append(QString::number(i));
    }
    cache->save(list, thread);
    EXPECT_EQ(mids(cache->preload(thread)), expected);

    // One record that does not read fails the list: the preload gives nothing.
    QByteArray bytes = fileOf(thread);
    // The pattern is 12 characters long, the length given to replace below. Record 1800 of 2500
    // lies well inside the list, so many good records come before and after it.
    const qsizetype at = bytes.indexOf("\"mid\":\"1800\"");
    ASSERT_GT(at, 0);
    bytes.replace(at, 12, "\"mid\":18000");
    QFile file(store->fileUrl(thread).toLocalFile());
    // Opening for writing alone truncates the file. The new text is one byte shorter, so an old
    // byte would otherwise remain at the end.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes, which must be on disk before the new cache reads them.
    file.close();
    LogLines global;
    EXPECT_TRUE(
        std::make_shared<CachingService>(std::make_shared<Storage>(options()))->preload(thread).isEmpty());
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("preload Error description: \"")).size(), 1);
}

TEST_F(CachingServiceTest, RemoveAllForgetsHeldListsEvenWhenTheStoreFails)
{
    auto failing = std::make_shared<FailingStorage>(options());
    auto failingCache = std::make_shared<CachingService>(failing);
    failingCache->save({message({.mid = "a"})}, thread);
    // Only removeAll is overridden, so saving and loading work as usual and the thread is really
    // held before the failure.
    failingCache->load(thread);
    ASSERT_TRUE(failingCache->holds(thread));
    // The error reaches the caller, yet the held list is gone: a failing store must not leave old
    // messages in memory.
    EXPECT_EQ(storageErrorOf([&] { failingCache->removeAll(); }), StorageError::Kind::createFile);
    EXPECT_FALSE(failingCache->holds(thread));

    cache->save({message({.mid = "a"})}, thread);
    cache->removeAll();
    EXPECT_FALSE(QFile::exists(store->fileUrl(thread).toLocalFile()));
    // With a working store the files go but the folder itself stays.
    EXPECT_TRUE(QDir(folder()).exists());
}

TEST_F(CachingServiceTest, AThreadIdNamesOneFileInTheFolder)
{
    // Ids that would climb out of the folder or name a subfolder if used directly as paths.
    for (const QString &id : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        cache->save({message({.mid = "m"})}, id);
        EXPECT_EQ(mids(cache->load(id)), QStringList {"m"});
    }
    // Three files for three ids: none share a name and none sit in a subfolder. Hidden files are
    // counted because an entry starting with a dot would otherwise be skipped.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // Where "../escape" would land if it were simply joined to the folder's path.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/escape")));
}

TEST_F(CachingServiceTest, EachUserHasItsOwnListOfAThread)
{
    const QString a = CachingService::userScope(QStringLiteral("user-a"));
    const QString b = CachingService::userScope(QStringLiteral("user-b"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("user-a"))) << "the scope does not name the user";
    cache->save({message({.mid = "of-a"})}, thread, a);
    EXPECT_TRUE(cache->preload(thread, b).isEmpty());
    // Without a scope the thread is a separate list again, so user a's messages do not show there
    // either.
    EXPECT_TRUE(cache->preload(thread).isEmpty());
    EXPECT_ANY_THROW(cache->load(thread, b));
    cache->save({message({.mid = "of-b"})}, thread, b);
    EXPECT_EQ(mids(cache->load(thread, a)), QStringList {"of-a"});
    EXPECT_EQ(mids(cache->preload(thread, b)), QStringList {"of-b"});
    // The files stay in the folder; removeAll takes every user's.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    cache->removeAll();
    // This list had been loaded and so was held; neither its file nor its copy in memory may
    // answer now.
    EXPECT_TRUE(cache->preload(thread, a).isEmpty());
    EXPECT_TRUE(cache->preload(thread, b).isEmpty());
}

TEST_F(CachingServiceTest, TheRegistrationGivesTheSharedCache)
{
    // A service, as the store: a thread id in, its list out.
    static_assert(std::is_same_v<CachingService::Input, QString>);
    static_assert(std::is_same_v<CachingService::Output, CachingService::Messages>);
    // Compares addresses: the registration must give the very same instance, since a second cache
    // would have its own held lists.
    EXPECT_EQ(keys::cache()().get(), CachingService::shared().get());
}
