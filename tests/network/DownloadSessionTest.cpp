// Attachment downloads run on a session of their own: however many of them
// stall on a host, an API call to that host is answered at once. A downloader
// may go while its work still runs.
#include "logging/LogEvent.h"
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// /stall/...: the head of a 1 MB answer and its first kilobyte, then nothing;
// anything else: a small JSON answer.
class StallingDownloadsServer : public networktest::LoopbackHttp
{
public:
    int stalled = 0;

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        if (request.path.startsWith(QLatin1String("/stall/"))) {
            ++stalled;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + QByteArray(1000, 's'));
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    }
};

// Answers every request 200 with a few bytes.
class SmallFilesServer : public networktest::LoopbackHttp
{
    void answer(QTcpSocket *socket, const Request &) override
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nbytes");
    }
};

// Takes every thread of the global pool until released: work started meanwhile waits.
class HeldPool
{
public:
    HeldPool()
        : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_released.acquire();
            });
        }
        m_started.acquire(m_count);
    }
    ~HeldPool() { release(); }

    void release()
    {
        m_released.release(std::exchange(m_count, 0));
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int m_count;
    QSemaphore m_started;
    QSemaphore m_released;
};

} // namespace

TEST(DownloadSessionTest, apiCallIsNotQueuedBehindStalledDownloads)
{
    StallingDownloadsServer server;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto downloader = std::make_unique<AttachmentDownloader>();
    downloader->setFolder(QUrl::fromLocalFile(folder.path()));
    QList<std::shared_ptr<TaskOutcome<DownloadedFile>>> downloads;
    for (int i = 0; i < 8; ++i)
        downloads << startTask(downloader->downloadFile(server.url(QStringLiteral("/stall/%1.bin").arg(i))));
    // Every connection a session opens to one host is taken.
    ASSERT_TRUE(waitUntil([&] { return server.stalled >= 6; }));

    const auto service = std::make_shared<NetworkService>();
    const auto call = startTask(service->fetch(
        PlainURL(server.url(QStringLiteral("/api/session"))), HTTPMethod::get({}), DefaultRequest()));
    EXPECT_TRUE(waitUntil([&] { return call->done; }, std::chrono::seconds(3)))
        << "the API call waits behind the downloads";
    EXPECT_FALSE(call->error);
    for (const auto &download : downloads)
        EXPECT_FALSE(download->done) << "the downloads still stall";

    // Gone, the downloader ends its fetches, cancelled.
    downloader.reset();
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(downloads.begin(), downloads.end(), [](const auto &d) { return d->done; });
    }));
}

// The fetched file is written on a worker; the downloader gone meanwhile, the
// write still ends the download and its end reaches nothing of the downloader.
TEST(DownloadSessionTest, aDownloaderGoneWhileItsFileIsWrittenLetsTheWriteEnd)
{
    SmallFilesServer server;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QNetworkAccessManager session;
    auto downloader = std::make_unique<AttachmentDownloader>(&session);
    downloader->setFolder(QUrl::fromLocalFile(folder.path()));
    // Heard a turn after the answer's end, when the downloader has handed the file to a worker.
    bool answered = false;
    QObject::connect(
        &session, &QNetworkAccessManager::finished, &session, [&] { answered = true; }, Qt::QueuedConnection);

    HeldPool pool;
    const auto download = startTask(downloader->downloadFile(server.url(QStringLiteral("/a/photo.jpg"))));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(download->done);
    downloader.reset();
    pool.release();

    ASSERT_TRUE(waitUntil([&] { return download->done; }));
    ASSERT_TRUE(download->value) << describeError(download->error).toStdString();
    QFile file(download->value->url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "bytes");
}
