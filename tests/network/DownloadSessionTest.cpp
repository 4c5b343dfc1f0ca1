// Attachment downloads run on a session of their own: however many of them
// stall on a host, an API call to that host is answered at once.
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QTemporaryDir>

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
