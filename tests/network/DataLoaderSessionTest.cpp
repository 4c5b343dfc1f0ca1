// A loader without a session (its session gone) starts no task, and says so:
// each completion gets its error, once, later. A loader made before the
// application object takes the shared session once there is one. A loader or
// session that goes away ends its running tasks as cancelled.
#include "network/DataLoader.h"
#include "network/LoopbackHttpServer.h"
#include "network/PrivateFolder.h"
#include "network/URLError.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// Made while the program starts, before main() makes the application object.
const std::unique_ptr<DataLoader> madeBeforeTheApplication = std::make_unique<DataLoader>();

// Sends the head of a 100,000-byte answer and its first 1,000 bytes, then nothing.
class StallingServer : public networktest::LoopbackHttp
{
    void answer(QTcpSocket *socket, const Request &) override
    {
        // The socket stays open with 99,000 bytes still due, so a task neither completes nor fails
        // by itself. It runs until its loader or session goes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(1000, 's'));
    }
};

// One recorder can serve a data task and a download task together: the first adds to received, the
// second to written. Both are sums, since the bytes may arrive in several pieces.
class ReceiveRecorder : public DataDelegate, public DownloadDelegate
{
public:
    void didReceiveData(QNetworkReply *, const QByteArray &data) override { received += data.size(); }
    void didWriteData(QNetworkReply *, qint64 bytesWritten, qint64, qint64) override
    {
        written += bytesWritten;
    }
    qint64 received = 0;
    qint64 written = 0;
};

// Every file below the library's temporary folder (the loader's), hidden ones
// too, and those without a name there that this process is writing.
QStringList temporaryFiles()
{
    QStringList files;
    QDirIterator it(temporaryFolderPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The trailing slash keeps a sibling folder whose name merely begins the same from matching.
    const QString folder = temporaryFolderPath() + u'/';
    // On Linux each entry here is a link to what the descriptor has open. For a file without a
    // name the link's target ends in " (deleted)".
    const QString fds = QStringLiteral("/proc/self/fd/");
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        // readlink() writes no terminating zero, so the length has to be passed on. It returns -1
        // for a descriptor closed since the listing, and the empty target then matches nothing.
        const ssize_t length = ::readlink(QFile::encodeName(fds + fd).constData(), link, sizeof(link));
        const QString target = length > 0 ? QFile::decodeName(QByteArray(link, length)) : QString();
        // Open files that still have a name were found by the walk above; taking only the deleted
        // ones avoids listing them twice.
        if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
            files << target;
    }
    // Neither source promises an order, and callers compare whole lists.
    files.sort();
    return files;
}

} // namespace

// Uses a local file, so the test needs no server. The loader was built during static
// initialization and gets its first task here, when the application object exists.
TEST(DataLoaderMadeEarly, loadsOnceTheApplicationExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("early.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("made early");
    // Closing flushes the text to disk before the loader reads it.
    file.close();

    std::optional<DataResult> result;
    QNetworkReply *task = madeBeforeTheApplication->dataTask(
        QNetworkRequest(QUrl::fromLocalFile(file.fileName())), [&](DataResult r) { result = std::move(r); });
    // A reply means that the task was started; a loader without a session returns null instead.
    EXPECT_NE(task, nullptr);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    const auto *response = std::get_if<Response<QByteArray>>(&*result);
    ASSERT_NE(response, nullptr) << "an answer, not an error";
    EXPECT_EQ(response->value, QByteArray("made early"));
}

TEST(DataLoaderWithoutSession, everyTaskCompletesWithAnError)
{
    // Deleted before the first task, so the loader was given a session but has none left when it
    // is asked to load.
    auto *session = new QNetworkAccessManager;
    DataLoader loader(session);
    delete session;
    const QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:9/file.bin")));

    QList<std::exception_ptr> errors;
    int deliveries = 0;
    // Counts each delivery but stores only failures, so an answer would show as two deliveries
    // with fewer than two errors. The task in the error is null because no reply was made.
    const auto errorOf = [&](const auto &result) {
        ++deliveries;
        if (const auto *failed = std::get_if<DataLoaderError>(&result)) {
            EXPECT_EQ(failed->task, nullptr);
            errors << failed->error;
        }
    };
    EXPECT_EQ(loader.dataTask(request, [&](DataResult result) { errorOf(result); }), nullptr);
    EXPECT_EQ(loader.downloadTask(request, [&](DownloadResult result) { errorOf(result); }), nullptr);
    // Callers may rely on the call returning before its completion runs, even when the failure is
    // known at once.
    EXPECT_EQ(deliveries, 0) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return deliveries == 2; }));
    // The wait above ends as soon as the count is 2. Running the event loop a little longer gives
    // a repeated delivery the chance to show.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(deliveries, 2) << "once each";
    ASSERT_EQ(errors.size(), 2) << "failures, not answers";
    for (const std::exception_ptr &error : errors) {
        try {
            std::rethrow_exception(error);
        } catch (const URLError &urlError) {
            EXPECT_EQ(urlError.code(), QNetworkReply::OperationCanceledError);
        } catch (...) {
            ADD_FAILURE() << "not a URLError";
        }
    }
    // Tasks that could not start must not stay in the loader's count.
    EXPECT_EQ(loader.taskCount(), 0);
}

TEST(DataLoaderGoingAway, runningTasksEndCancelledAndLeaveNoFile)
{
    StallingServer server;
    const QNetworkRequest request(server.url(QStringLiteral("/file.bin")));
    // Called before the first listing so that this emptying does not fall between two listings
    // that are compared.
    DataLoader::downloadFolder(); // emptied on its first use
    for (const bool loaderGoes : {true, false}) {
        SCOPED_TRACE(loaderGoes ? "the loader goes" : "its session goes");
        auto *session = new QNetworkAccessManager;
        auto loader = std::make_unique<DataLoader>(session);
        const QStringList before = temporaryFiles();
        auto recorder = std::make_shared<ReceiveRecorder>();
        // Each completion's deliveries and error.
        int deliveries[2] = {};
        std::exception_ptr errors[2];
        // Builds the completion for one slot: 0 is the data task, 1 the download. The slot is
        // captured by value because the parameter is gone once recordInto returns; the arrays are
        // captured by reference.
        const auto recordInto = [&](int slot) {
            return [&, slot](auto result) {
                ++deliveries[slot];
                if (const auto *failed = std::get_if<DataLoaderError>(&result))
                    errors[slot] = failed->error;
            };
        };
        loader->dataTask(request, recordInto(0), {}, recorder);
        loader->downloadTask(request, recordInto(1), {}, recorder);
        // Both tasks have now taken all that the server sends, so they are caught in the middle of
        // the body: 1,000 of 100,000 bytes.
        ASSERT_TRUE(waitUntil([&] { return recorder->received == 1000 && recorder->written == 1000; }));
        // Without this, the comparison after the cancellation would also pass if no file had ever
        // been written.
        EXPECT_NE(temporaryFiles(), before) << "the download is being written";

        if (loaderGoes)
            loader.reset();
        else
            delete session;
        ASSERT_TRUE(waitUntil([&] { return deliveries[0] == 1 && deliveries[1] == 1; }));
        for (const std::exception_ptr &error : errors) {
            // Rethrowing a null pointer is undefined, so a missing error is reported and skipped.
            if (!error) {
                ADD_FAILURE() << "an answer, not a cancellation";
                continue;
            }
            try {
                std::rethrow_exception(error);
            } catch (const URLError &urlError) {
                // Cancelled, unlike the RemoteHostClosedError expected for a body the server cuts
                // off.
                EXPECT_EQ(urlError.code(), QNetworkReply::OperationCanceledError);
            } catch (...) {
                ADD_FAILURE() << "not a cancellation";
            }
        }
        EXPECT_EQ(temporaryFiles(), before);
        // Removes whichever of the two is left. In the first round the loader is already gone, so
        // this does nothing and the session follows; in the second the loader outlives its session
        // and goes now.
        loader.reset();
        if (loaderGoes)
            delete session;
        // Destroying the remaining object must not complete the tasks a second time.
        spinFor(std::chrono::milliseconds(50));
        EXPECT_EQ(deliveries[0], 1) << "once";
        EXPECT_EQ(deliveries[1], 1) << "once";
    }
}

TEST(DataLoaderGoingAway, anAttachmentFetchEndsWithItsDownloader)
{
    StallingServer server;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DataLoader::downloadFolder(); // emptied on its first use
    const QStringList before = temporaryFiles();
    auto downloader = std::make_unique<AttachmentDownloader>();
    downloader->setFolder(QUrl::fromLocalFile(folder.path()));
    // Starts the fetch without waiting for its end, so that the downloader can be destroyed while
    // it runs.
    const auto fetching = startTask(downloader->downloadFile(server.url(QStringLiteral("/photo.jpg"))));
    // The test has no delegate on this download, so a change in the temporary files is the sign
    // that it is under way.
    ASSERT_TRUE(waitUntil([&] { return temporaryFiles() != before; })) << "the download is being written";

    downloader.reset();
    // The awaiting side must still be resumed, with an error, although the downloader is gone.
    // Otherwise it would wait forever.
    ASSERT_TRUE(waitUntil([&] { return fetching->done; }));
    EXPECT_FALSE(fetching->value);
    const std::optional<URLError> error = errorOf<URLError>(*fetching);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::OperationCanceledError);
    // Nothing may remain in either place: the loader's temporary files or the attachment folder.
    EXPECT_EQ(temporaryFiles(), before);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
