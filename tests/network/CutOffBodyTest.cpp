// Answers whose connection breaks before the body is whole: every reader of a
// fetched body fails with the transport's error and keeps nothing of it.
#include "logging/LogEvent.h"
#include "network/DataLoader.h"
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "network/NetworkTestSupport.h"
#include "network/PrivateFolder.h"
#include "network/URLError.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::LoopbackHttpServer;

namespace {

const QStringList cutShapes = {
    QStringLiteral("short"), QStringLiteral("chunked"), QStringLiteral("headers"), QStringLiteral("compressed")};

// The loader's files: its temporary download files and the download folder's.
QStringList loaderFiles()
{
    QStringList files = QDir(temporaryFolderPath()).entryList({QStringLiteral("Download_*")}, QDir::Files);
    files += QDir(DataLoader::downloadFolder()).entryList(QDir::Files);
    return files;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

std::optional<URLError> urlErrorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

class DownloadRecorder : public DownloadDelegate
{
public:
    void didFinishDownloadingTo(QNetworkReply *, const QUrl &) override { ++finished; }
    int finished = 0;
};

} // namespace

TEST(CutOffBody, dataAndDownloadTasksFailAndKeepNoFile)
{
    LoopbackHttpServer server;
    DataLoader loader;
    const QStringList before = loaderFiles();
    for (const QString &shape : cutShapes + QStringList {QStringLiteral("whole")}) {
        SCOPED_TRACE(shape.toStdString());
        const bool cut = shape != QLatin1String("whole");
        const QNetworkRequest request(server.url(u'/' + shape + QStringLiteral("/file.bin")));
        auto recorder = std::make_shared<DownloadRecorder>();
        std::optional<DataResult> data;
        std::optional<DownloadResult> download;
        loader.dataTask(request, [&](DataResult result) { data = std::move(result); });
        loader.downloadTask(request, [&](DownloadResult result) { download = std::move(result); }, {}, recorder);
        ASSERT_TRUE(waitUntil([&] { return data && download; }));

        if (!cut) {
            ASSERT_TRUE(std::holds_alternative<Response<QByteArray>>(*data));
            EXPECT_EQ(std::get<Response<QByteArray>>(*data).value, LoopbackHttpServer::body());
            ASSERT_TRUE(std::holds_alternative<Response<QUrl>>(*download));
            QFile file(std::get<Response<QUrl>>(*download).location().toLocalFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), LoopbackHttpServer::body());
            file.remove();
            continue;
        }
        const auto failure = [](const auto &result) -> std::exception_ptr {
            const auto *failed = std::get_if<DataLoaderError>(&result);
            return failed ? failed->error : nullptr;
        };
        for (const std::exception_ptr &error : {failure(*data), failure(*download)}) {
            ASSERT_TRUE(error) << "a cut body is no answer";
            const std::optional<URLError> urlError = urlErrorOf(error);
            ASSERT_TRUE(urlError);
            EXPECT_EQ(urlError->code(), QNetworkReply::RemoteHostClosedError);
        }
        EXPECT_EQ(recorder->finished, 0);
        EXPECT_EQ(loaderFiles(), before);
    }
    // The server is not asked for an encoding that would hide a cut.
    for (const LoopbackHttpServer::Request &request : server.requests)
        EXPECT_EQ(request.acceptEncoding, "identity") << request.path.toStdString();
}

TEST(CutOffBody, restCallsFailInBothForms)
{
    LoopbackHttpServer server;
    const auto service = std::make_shared<NetworkService>();
    for (const QString &shape : cutShapes) {
        SCOPED_TRACE(shape.toStdString());
        const PlainURL api(server.url(u'/' + shape + QStringLiteral("/call")));
        const auto awaited = awaitTask(service->fetch(api, HTTPMethod::get({}), DefaultRequest()));
        ASSERT_TRUE(awaited.done);
        const std::optional<URLError> thrown = errorOf<URLError>(awaited);
        ASSERT_TRUE(thrown) << "no value: " << awaited.value.has_value();
        EXPECT_EQ(thrown->code(), QNetworkReply::RemoteHostClosedError);

        networktest::Deliveries<QByteArray> deliveries;
        service->fetch(api, HTTPMethod::get({}), DefaultRequest(), nullptr, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        EXPECT_EQ(deliveries.responses.first().error(), APIError::network(thrown->localizedDescription()));
    }
    server.wholeBodies = true;
    const auto whole = awaitTask(
        service->fetch(PlainURL(server.url(QStringLiteral("/short/call"))), HTTPMethod::get({}), DefaultRequest()));
    ASSERT_TRUE(whole.value && *whole.value);
    EXPECT_EQ(**whole.value, LoopbackHttpServer::body());
}

TEST(CutOffBody, anAttachmentCutOffIsFetchedAgain)
{
    LoopbackHttpServer server;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AttachmentDownloader downloader;
    downloader.setFolder(QUrl::fromLocalFile(folder.path()));
    const QUrl url = server.url(QStringLiteral("/short/photo.jpg"));

    const auto cut = awaitTask(downloader.downloadFile(url));
    ASSERT_TRUE(cut.done);
    EXPECT_FALSE(cut.value);
    EXPECT_TRUE(urlErrorOf(cut.error));
    EXPECT_TRUE(filesUnder(folder.path()).isEmpty()) << filesUnder(folder.path()).join(u' ').toStdString();

    server.wholeBodies = true;
    const auto whole = awaitTask(downloader.downloadFile(url));
    ASSERT_TRUE(whole.value) << describeError(whole.error).toStdString();
    QFile file(whole.value->url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), LoopbackHttpServer::body());
    EXPECT_EQ(downloader.fetchCount(), 2);
    EXPECT_EQ(server.requests.size(), 2);
}
