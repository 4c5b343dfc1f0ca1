// Files written on a disk that runs out of room: every path that writes a file
// fails as a whole, its caller hears of it, the file it would replace stays as
// it was and no temporary file is left; once there is room again the next
// write goes through. The full disk is played by a file size limit, which
// fails writes past it as a full disk does, set in a child process of the test.
#include "FilesIn.h"
#include "media/Shareable.h"
#include "network/Compression.h"
#include "network/DataLoader.h"
#include "network/FileUploadService.h"
#include "network/LoopbackHttpServer.h"
#include "network/PrivateFolder.h"
#include "persistence/FileSystemError.h"
#include "persistence/Storage.h"
#include "session/CachingService.h"
#include "session/MessageCacheWriter.h"
#include "session/SessionTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TaskOutcome.h"
#include "view/chat/AttachmentStore.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace mivora;
using namespace mivora::test;
using namespace sessiontest;

namespace {

// Serves each of `files` whole at its path.
class FileServer : public networktest::LoopbackHttp
{
public:
    QHash<QString, QByteArray> files;

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        const QByteArray body = files.value(request.path);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

QString describe(const QMap<QString, QByteArray> &files)
{
    QStringList lines;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        lines.append(it.key() + QStringLiteral(" (%1 bytes)").arg(it.value().size()));
    return lines.join(u'\n');
}

// What a caller got, in words.
QString outcomeOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("success");
    try {
        std::rethrow_exception(error);
    } catch (const StorageError &e) {
        return e.kind() == StorageError::Kind::createFile
            ? QStringLiteral("StorageError createFile")
            : QStringLiteral("StorageError ") + e.localizedDescription();
    } catch (const FileSystemError &e) {
        return e.code() == std::errc::file_too_large
            ? QStringLiteral("FileSystemError EFBIG")
            : QStringLiteral("FileSystemError ") + e.localizedDescription();
    } catch (const CompressionError &e) {
        return e.kind() == CompressionError::Kind::invalidFilePath
            ? QStringLiteral("CompressionError invalidFilePath")
            : QStringLiteral("CompressionError ") + e.localizedDescription();
    } catch (const Error &e) {
        return e.localizedDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

QString outcomeOfCall(const std::function<void()> &call)
{
    try {
        call();
        return outcomeOf(nullptr);
    } catch (...) {
        return outcomeOf(std::current_exception());
    }
}

template<class T> QString outcomeOf(const TaskOutcome<T> &outcome)
{
    return outcome.done ? outcomeOf(outcome.error) : QStringLiteral("not done");
}

// A message list of about `bytes` bytes once cached.
CachingService::Messages messages(const QString &prefix, qsizetype bytes)
{
    CachingService::Messages list;
    for (int i = 0; i < 10; ++i)
        list.append(
            message({.mid = prefix + QString::number(i), .text = QString(bytes / 10, u'x'), .seconds = i}));
    return list;
}

// An LZFSE body that decodes to `bytes` bytes.
QByteArray packed(qsizetype bytes)
{
    return *compress(QByteArray(bytes, 'z'), CompressionAlgorithm::lzfse);
}

class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("Store");
        store = std::make_shared<Storage>(options);
        cache = std::make_shared<CachingService>(store);
        makePrivateFolder(temporaryFolderPath());
        // Emptied on its first use: before the files are counted.
        DataLoader::downloadFolder();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString storeFolder() const { return store->folderUrl().toLocalFile(); }
    QStringList loaderFolders() const { return {temporaryFolderPath(), DataLoader::downloadFolder()}; }
    QByteArray cacheFile(const QString &threadId) const
    {
        QFile file(store->fileUrl(threadId).toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray encoded(const CachingService::Messages &list) const
    {
        return store->options().encoder.encode(list);
    }

    // Saves `before` for the thread and holds it, as a chat that read its cache does.
    void cacheHolding(const QString &threadId, const CachingService::Messages &before)
    {
        cache->save(before, threadId);
        cache->load(threadId);
        ASSERT_TRUE(cache->holds(threadId));
    }

    // A writer of `list` for the thread; runs one write and answers the log's "CACHING FAILED" lines.
    QStringList writeThroughWriter(const QString &threadId, const CachingService::Messages &list)
    {
        const LogLines log;
        MessageCacheWriter writer(cache, threadId, [list] { return list; });
        writer.request();
        writer.flush();
        EXPECT_TRUE(waitUntil([&] { return !writer.isWriting(); }));
        return log.linesStartingWith(QStringLiteral("CACHING FAILED: "));
    }

    // Downloads `path` from the server; what the completion got.
    QString downloadOutcome(const QString &path)
    {
        DataLoader loader;
        std::optional<DownloadResult> result;
        loader.downloadTask(
            QNetworkRequest(server.url(path)), [&](DownloadResult got) { result = std::move(got); });
        if (!waitUntil([&] { return result.has_value(); }))
            return QStringLiteral("not done");
        const auto *failed = std::get_if<DataLoaderError>(&*result);
        return outcomeOf(failed ? failed->error : nullptr);
    }

    QTemporaryDir dir;
    std::shared_ptr<Storage> store;
    std::shared_ptr<CachingService> cache;
    FileServer server;
};

// One path that writes a file: what it writes, where, and what its caller gets.
struct WritePath
{
    const char *name;
    // The bytes of the file it writes.
    qsizetype size;
    // Where it writes (and where no file may be left).
    QStringList folders;
    // The file it replaces, or anything else it needs first (written with room).
    std::function<void()> prepare;
    // Runs the write; what its caller got.
    std::function<QString()> write;
    // What a caller gets when the file cannot be written whole.
    QString refused;
    // Limits below this fail an earlier step (the fetch of a packed body) instead.
    qsizetype smallestLimit = 0;
};

TEST_F(FullDisk, everyWritePathFailsWholeAndKeepsThePreviousFile)
{
    if (!runsInChildProcess())
        return;
    constexpr qsizetype value = 8 * 1024;
    const QByteArray previous(40 * 1024, 'p');
    const QByteArray written(value, 'n');
    constexpr qsizetype small = 10 * 1024;
    constexpr qsizetype download = 266'240;
    server.files.insert(QStringLiteral("/small.bin"), QByteArray(small, 's'));
    server.files.insert(QStringLiteral("/file.bin"), QByteArray(download, 'd'));
    server.files.insert(QStringLiteral("/packed.bin"), packed(value));
    const CachingService::Messages before = messages(QStringLiteral("old-"), 600);
    const CachingService::Messages after = messages(QStringLiteral("new-"), value);
    const QString documents = path(QStringLiteral("Documents"));
    const QString picks = path(QStringLiteral("picks"));
    const QString boundary = FileUploadService::makeBoundary();
    const qsizetype uploadBody = FileUploadService::bodyHead(boundary, QStringLiteral("up.bin")).size()
        + value + FileUploadService::bodyTail(boundary).size();
    int writes = 0;

    const WritePath paths[] = {
        {"stored value", value, {storeFolder()}, [&] { store->save(previous, QStringLiteral("value")); },
            [&] { return outcomeOfCall([&] { store->save(written, QStringLiteral("value")); }); },
            QStringLiteral("StorageError createFile")},
        {"chat cache", encoded(after).size(), {storeFolder()},
            [&] { cacheHolding(QStringLiteral("thread-%1").arg(writes), before); },
            [&] {
                return outcomeOfCall([&] { cache->save(after, QStringLiteral("thread-%1").arg(writes)); });
            },
            QStringLiteral("StorageError createFile")},
        {"chat cache writer", encoded(after).size(), {storeFolder()},
            [&] { cacheHolding(QStringLiteral("writer-%1").arg(writes), before); },
            [&] {
                const QStringList failures
                    = writeThroughWriter(QStringLiteral("writer-%1").arg(writes), after);
                return failures.isEmpty() ? QStringLiteral("success") : QStringLiteral("failure logged");
            },
            QStringLiteral("failure logged")},
        {"small download", small, loaderFolders(), [] {},
            [&] { return downloadOutcome(QStringLiteral("/small.bin")); },
            QStringLiteral("FileSystemError EFBIG")},
        {"download", download, loaderFolders(), [] {},
            [&] { return downloadOutcome(QStringLiteral("/file.bin")); },
            QStringLiteral("FileSystemError EFBIG")},
        {"attachment copy", download, loaderFolders() << documents, [] {},
            [&] {
                AttachmentDownloader downloader;
                downloader.setFolder(QUrl::fromLocalFile(documents));
                return outcomeOf(awaitTask(downloader.downloadFile(server.url(QStringLiteral("/file.bin")))));
            },
            QStringLiteral("FileSystemError EFBIG")},
        {"decoded attachment copy", value, loaderFolders() << documents, [] {},
            [&] {
                AttachmentDownloader downloader;
                downloader.setFolder(QUrl::fromLocalFile(documents));
                return outcomeOf(
                    awaitTask(downloader.downloadFile(server.url(QStringLiteral("/packed.bin")))));
            },
            QStringLiteral("CompressionError invalidFilePath"),
            server.files.value(QStringLiteral("/packed.bin")).size()},
        {"saved document", value, {documents},
            [&] {
                AttachmentDownloader::saveToDocuments(
                    previous, QStringLiteral("doc.bin"), QUrl::fromLocalFile(documents));
            },
            [&] {
                return outcomeOfCall([&] {
                    AttachmentDownloader::saveToDocuments(
                        written, QStringLiteral("doc.bin"), QUrl::fromLocalFile(documents));
                });
            },
            QStringLiteral("CompressionError invalidFilePath")},
        {"picked attachment", value, {picks}, [] {},
            [&] {
                const AttachmentStore attachments(picks);
                return attachments.store(
                           written, QStringLiteral("pick.bin"), UniformType(QStringLiteral("public.data")))
                    ? QStringLiteral("success")
                    : QStringLiteral("no file");
            },
            QStringLiteral("no file")},
        {"shareable text", value, {shareable::folderPath()}, [] {},
            [&] {
                return shareable::itemProvider(QString(value, u't')) ? QStringLiteral("success")
                                                                     : QStringLiteral("no provider");
            },
            QStringLiteral("no provider")},
        {"upload body", uploadBody, {FileUploadService::temporaryFolder()}, [] {},
            [&] {
                return outcomeOf(awaitTask(FileUploadService::upload(FileUploadInput {
                    written, QStringLiteral("up.bin"), QStringLiteral("application/octet-stream")})));
            },
            QStringLiteral("FileSystemError EFBIG")},
    };

    // No room at all, then the last 4 KB, 100 bytes or byte missing.
    for (const WritePath &write : paths) {
        for (const qsizetype missing : {write.size, qsizetype(4096), qsizetype(100), qsizetype(1)}) {
            const qsizetype limit = write.size - missing;
            if (limit < write.smallestLimit)
                continue;
            SCOPED_TRACE(QStringLiteral("%1, room for %2 of %3 bytes")
                             .arg(write.name)
                             .arg(limit)
                             .arg(write.size)
                             .toStdString());
            ++writes;
            write.prepare();
            const QMap<QString, QByteArray> kept = filesIn(write.folders);
            QString outcome;
            {
                const FileSizeLimit full(limit);
                outcome = write.write();
            }
            EXPECT_EQ(outcome.toStdString(), write.refused.toStdString());
            const QMap<QString, QByteArray> now = filesIn(write.folders);
            EXPECT_TRUE(now == kept) << "before:\n"
                                     << describe(kept).toStdString() << "\nafter:\n"
                                     << describe(now).toStdString();
        }
    }
}

TEST_F(FullDisk, theNextWriteGoesThroughOnceThereIsRoom)
{
    if (!runsInChildProcess())
        return;
    const CachingService::Messages before = messages(QStringLiteral("old-"), 600);
    const CachingService::Messages after = messages(QStringLiteral("new-"), 8 * 1024);

    // The cache, saved directly and by a chat's writer: the list that failed is
    // written even though it is the one the last save was given.
    cacheHolding(QStringLiteral("thread"), before);
    cacheHolding(QStringLiteral("writer"), before);
    {
        const FileSizeLimit full(0);
        EXPECT_THROW(cache->save(after, QStringLiteral("thread")), StorageError);
        EXPECT_EQ(writeThroughWriter(QStringLiteral("writer"), after).size(), 1);
    }
    EXPECT_EQ(cacheFile(QStringLiteral("thread")), encoded(before));
    EXPECT_EQ(cacheFile(QStringLiteral("writer")), encoded(before));
    EXPECT_NO_THROW(cache->save(after, QStringLiteral("thread")));
    EXPECT_EQ(cacheFile(QStringLiteral("thread")), encoded(after));
    EXPECT_TRUE(writeThroughWriter(QStringLiteral("writer"), after).isEmpty());
    EXPECT_EQ(cacheFile(QStringLiteral("writer")), encoded(after));
    EXPECT_EQ(
        mids(CachingService(std::make_shared<Storage>(store->options())).load(QStringLiteral("writer"))),
        mids(after));

    // An attachment whose copy failed is fetched again, and kept whole.
    const QByteArray body(100'000, 'a');
    server.files.insert(QStringLiteral("/photo.jpg"), body);
    AttachmentDownloader downloader;
    downloader.setFolder(QUrl::fromLocalFile(path(QStringLiteral("Documents"))));
    const QUrl url = server.url(QStringLiteral("/photo.jpg"));
    {
        const FileSizeLimit full(body.size() - 1);
        EXPECT_FALSE(awaitTask(downloader.downloadFile(url)).value);
    }
    const auto fetched = awaitTask(downloader.downloadFile(url));
    ASSERT_TRUE(fetched.value) << outcomeOf(fetched).toStdString();
    QFile copy(fetched.value->url.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), body);
    EXPECT_EQ(downloader.fetchCount(), 2);
}

} // namespace
