// Answers whose body breaks off before it is whole: every reader of a fetched
// body fails with the transport's error and keeps nothing of it, over HTTP/1.1
// (the connection closes) and over HTTP/2 (the stream is reset, which Qt ends
// as if the body were whole: only its Content-Length shows the cut). Whole
// answers without a body of their length (none given, 204, 304, HEAD) stay
// answers.
#include "logging/LogEvent.h"
#include "network/DataLoader.h"
#include "network/Http2Peer.h"
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "network/NetworkTestSupport.h"
#include "network/PrivateFolder.h"
#include "network/URLError.h"
#include "network/URLRequest.h"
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
using networktest::Http2Peer;
using networktest::Http2Session;
using networktest::LoopbackHttpServer;

namespace {

// The loader's files: its temporary download files and the download folder's.
QStringList loaderFiles()
{
    // Only names starting with "Download_" are taken from the temporary folder, so other files
    // there do not disturb a comparison. Both listings hold bare names in QDir's default name
    // order, so two calls with the same files on disk give equal lists.
    QStringList files = QDir(temporaryFolderPath()).entryList({QStringLiteral("Download_*")}, QDir::Files);
    files += QDir(DataLoader::downloadFolder()).entryList(QDir::Files);
    return files;
}

// Lists full paths, with hidden files and subfolders, so a part left under any name or depth shows
// up. The order is whatever the iterator gives: sort the list before comparing two of them.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// An exception_ptr can only be looked into by throwing it again. A null pointer and an exception
// of another type both give nullopt, so a caller's single ASSERT_TRUE on the result covers both.
std::optional<URLError> urlErrorOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so this check has to come first.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// Counts how often a download is reported as finished. For a cut body the count has to stay 0,
// even if part of the file was already written.
class DownloadRecorder : public DownloadDelegate
{
public:
    void didFinishDownloadingTo(QNetworkReply *, const QUrl &) override { ++finished; }
    int finished = 0;
};

// Text for failure messages. T is deduced from the variant, so the same function serves data
// results (QByteArray) and download results (QUrl).
template<class T> QString describeResult(const std::variant<Response<T>, DataLoaderError> &result)
{
    const auto *failed = std::get_if<DataLoaderError>(&result);
    return failed ? describeError(failed->error) : QStringLiteral("an answer");
}

enum class Protocol { http1, http2 };

// The answers of one protocol: HTTP/1.1 from a loopback server on the shared
// session; HTTP/2 from the HTTP/2 peer in cleartext, on a session that speaks
// it from the first byte.
class CutOffBody : public ::testing::TestWithParam<Protocol>
{
protected:
    // The peer is made for HTTP/2 only. If it does not run, the fatal failure here keeps
    // GoogleTest from entering the test body, so url() and the other helpers may use the peer
    // without checking it.
    void SetUp() override
    {
        if (!http2())
            return;
        peer = std::make_unique<Http2Peer>();
        ASSERT_TRUE(peer->isRunning()) << peer->error().toStdString();
    }

    bool http2() const { return GetParam() == Protocol::http2; }
    // Under HTTP/2 this dereferences the peer, so it must not be called before SetUp() has run.
    QUrl url(const QString &path) const { return http2() ? peer->url(path) : server.url(path); }
    // The first path segments of answers that break off.
    QStringList cutShapes() const
    {
        // Each of these paths ends in a stream reset. The tests expect the same error code for all
        // three, whatever the reset's reason.
        if (http2())
            return {QStringLiteral("reset-cancel"), QStringLiteral("reset-internal"),
                QStringLiteral("reset-protocol")};
        return {QStringLiteral("short"), QStringLiteral("chunked"), QStringLiteral("headers"),
            QStringLiteral("compressed")};
    }
    // The session the library's objects are given (null: the shared one).
    QNetworkAccessManager *session() { return http2() ? &h2Session : nullptr; }
    // Makes later requests to the cutting paths get the whole body, so a test can repeat the very
    // URL that failed. A failed ASSERT_TRUE returns from this helper only, not from the test that
    // called it.
    void answerWhole()
    {
        if (http2())
            ASSERT_TRUE(peer->answerWhole());
        else
            server.wholeBodies = true;
    }
    qsizetype requestCount() { return http2() ? peer->requests().size() : server.requests.size(); }
    // The two servers record requests in types of their own; this brings the one field the tests
    // compare into a common list.
    QList<QByteArray> acceptEncodings()
    {
        QList<QByteArray> encodings;
        if (http2()) {
            for (const Http2Peer::Request &request : peer->requests())
                encodings.append(request.acceptEncoding);
        } else {
            for (const LoopbackHttpServer::Request &request : server.requests)
                encodings.append(request.acceptEncoding);
        }
        return encodings;
    }

    // Built for both protocols, but under HTTP/2 the helpers turn to the peer instead and this
    // server gets no requests from them.
    LoopbackHttpServer server;
    // Handed out as a bare pointer by session(). The loaders are locals of the test bodies, so
    // they are destroyed before this fixture member is.
    Http2Session h2Session;
    // Null under HTTP/1.1.
    std::unique_ptr<Http2Peer> peer;
};

} // namespace

// Runs every TEST_P below twice. The lambda gives the readable suffix, as in
// Protocols/CutOffBody.restCallsFailInBothForms/http2.
INSTANTIATE_TEST_SUITE_P(Protocols, CutOffBody, ::testing::Values(Protocol::http1, Protocol::http2),
    [](const auto &info) { return info.param == Protocol::http2 ? "http2" : "http1"; });

// Runs a data task and a download task of the same request side by side for each cutting shape,
// then for "whole" as a control: the same loader must still deliver after all the failures. That
// makes five rounds over HTTP/1.1 and four over HTTP/2.
TEST_P(CutOffBody, dataAndDownloadTasksFailAndKeepNoFile)
{
    DataLoader loader(session());
    // Taken before the first task. Each cut round is compared with this same list, so a file left
    // by one round would also fail the rounds after it.
    const QStringList before = loaderFiles();
    for (const QString &shape : cutShapes() + QStringList {QStringLiteral("whole")}) {
        SCOPED_TRACE(shape.toStdString());
        const bool cut = shape != QLatin1String("whole");
        const QNetworkRequest request(url(u'/' + shape + QStringLiteral("/file.bin")));
        // A new recorder for each shape, so its count belongs to this round alone. Only the
        // download task gets it.
        auto recorder = std::make_shared<DownloadRecorder>();
        std::optional<DataResult> data;
        std::optional<DownloadResult> download;
        loader.dataTask(request, [&](DataResult result) { data = std::move(result); });
        loader.downloadTask(request, [&](DownloadResult result) { download = std::move(result); }, {}, recorder);
        ASSERT_TRUE(waitUntil([&] { return data && download; }));

        if (!cut) {
            ASSERT_TRUE(std::holds_alternative<Response<QByteArray>>(*data))
                << describeResult(*data).toStdString();
            EXPECT_EQ(std::get<Response<QByteArray>>(*data).value, LoopbackHttpServer::body());
            ASSERT_TRUE(std::holds_alternative<Response<QUrl>>(*download));
            // A finished download is handed over as the URL of a local file, which the test reads
            // back to compare its bytes.
            QFile file(std::get<Response<QUrl>>(*download).location().toLocalFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), LoopbackHttpServer::body());
            // The file is still there after the completion, so the test removes it itself.
            file.remove();
            continue;
        }
        // Generic because the two results are different variant types. An answer gives a null
        // pointer, which the ASSERT_TRUE in the loop below then reports as a cut body taken for an
        // answer.
        const auto failure = [](const auto &result) -> std::exception_ptr {
            const auto *failed = std::get_if<DataLoaderError>(&result);
            return failed ? failed->error : nullptr;
        };
        for (const std::exception_ptr &error : {failure(*data), failure(*download)}) {
            ASSERT_TRUE(error) << "a cut body is no answer";
            const std::optional<URLError> urlError = urlErrorOf(error);
            ASSERT_TRUE(urlError);
            // The same code is expected for a closed HTTP/1.1 connection and for a reset HTTP/2
            // stream, so callers need not know which protocol was spoken.
            EXPECT_EQ(urlError->code(), QNetworkReply::RemoteHostClosedError);
        }
        EXPECT_EQ(recorder->finished, 0);
        // Neither a temporary file nor one in the download folder may remain from the cut
        // download.
        EXPECT_EQ(loaderFiles(), before);
    }
    // The server is not asked for an encoding that would hide a cut.
    for (const QByteArray &encoding : acceptEncodings())
        EXPECT_EQ(encoding, "identity");
}

// Makes each call twice, once awaited and once with a handler. The awaited form throws the
// URLError itself; the handler form delivers an APIError that carries the error's text.
TEST_P(CutOffBody, restCallsFailInBothForms)
{
    const auto service = std::make_shared<NetworkService>(session());
    for (const QString &shape : cutShapes()) {
        SCOPED_TRACE(shape.toStdString());
        const PlainURL api(url(u'/' + shape + QStringLiteral("/call")));
        const auto awaited = awaitTask(service->fetch(api, HTTPMethod::get({}), DefaultRequest()));
        ASSERT_TRUE(awaited.done);
        const std::optional<URLError> thrown = errorOf<URLError>(awaited);
        ASSERT_TRUE(thrown) << "no value: " << awaited.value.has_value();
        EXPECT_EQ(thrown->code(), QNetworkReply::RemoteHostClosedError);

        // New for each shape, so first() below is this round's delivery and not an earlier one.
        networktest::Deliveries<QByteArray> deliveries;
        service->fetch(api, HTTPMethod::get({}), DefaultRequest(), nullptr, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        // The expected value is built from the error the awaited call threw, which ties the two
        // forms to the same description without fixing its wording here.
        EXPECT_EQ(deliveries.responses.first().error(), APIError::network(thrown->localizedDescription()));
    }
    // The first shape's path, "/short/call" or "/reset-cancel/call", is asked again and must now
    // succeed. This shows that the failures above came from the cut and not from the path.
    answerWhole();
    const auto whole
        = awaitTask(service->fetch(PlainURL(url(u'/' + cutShapes().first() + QStringLiteral("/call"))),
            HTTPMethod::get({}), DefaultRequest()));
    // There are two levels here: the outer value is what the task returned, the inner one is the
    // body within it. Both must be present before the double dereference below.
    ASSERT_TRUE(whole.value && *whole.value) << describeError(whole.error).toStdString();
    EXPECT_EQ(**whole.value, LoopbackHttpServer::body());
}

TEST_P(CutOffBody, anAttachmentCutOffIsFetchedAgain)
{
    // A new, empty folder, so whatever is found in it later was put there by the downloader.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AttachmentDownloader downloader(session());
    downloader.setFolder(QUrl::fromLocalFile(folder.path()));
    // Both fetches use this one URL: a remnant of the first, if taken for the finished photo,
    // would spoil the second.
    const QUrl photo = url(u'/' + cutShapes().first() + QStringLiteral("/photo.jpg"));

    const auto cut = awaitTask(downloader.downloadFile(photo));
    ASSERT_TRUE(cut.done);
    EXPECT_FALSE(cut.value);
    EXPECT_TRUE(urlErrorOf(cut.error));
    // Checked before the second fetch, whose own file would make the folder non-empty.
    EXPECT_TRUE(filesUnder(folder.path()).isEmpty()) << filesUnder(folder.path()).join(u' ').toStdString();

    answerWhole();
    const auto whole = awaitTask(downloader.downloadFile(photo));
    ASSERT_TRUE(whole.value) << describeError(whole.error).toStdString();
    QFile file(whole.value->url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), LoopbackHttpServer::body());
    // One cut fetch and one whole fetch make two, by the downloader's count and by the server's. A
    // count of 1 would mean the second call was served without asking again, 3 that something was
    // retried unseen.
    EXPECT_EQ(downloader.fetchCount(), 2);
    EXPECT_EQ(requestCount(), 2);
}

// No Content-Length (the end of the body ends it), 204, 304 with the length of
// the content it stands for, HEAD: nothing was cut.
TEST_P(CutOffBody, wholeAnswersWithoutABodyOfTheirLengthStayAnswers)
{
    DataLoader loader(session());
    const auto service = std::make_shared<NetworkService>(session());
    // Each shape names the first path segment, so "unsized" leads to "/unsized/file.bin" for the
    // loader and "/unsized/call" for the service. The status and body are what the loader must
    // pass on unchanged.
    const struct
    {
        const char *shape;
        int status;
        QByteArray body;
    } cases[] = {
        {"unsized", 200, LoopbackHttpServer::body()},
        {"nocontent", 204, {}},
        {"notmodified", 304, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        const QString path = u'/' + QString::fromLatin1(c.shape);
        const QNetworkRequest request(url(path + QStringLiteral("/file.bin")));
        std::optional<DataResult> data;
        std::optional<DownloadResult> download;
        loader.dataTask(request, [&](DataResult result) { data = std::move(result); });
        loader.downloadTask(request, [&](DownloadResult result) { download = std::move(result); });
        ASSERT_TRUE(waitUntil([&] { return data && download; }));
        ASSERT_TRUE(std::holds_alternative<Response<QByteArray>>(*data))
            << describeResult(*data).toStdString();
        EXPECT_EQ(std::get<Response<QByteArray>>(*data).statusCode(), c.status);
        EXPECT_EQ(std::get<Response<QByteArray>>(*data).value, c.body);
        ASSERT_TRUE(std::holds_alternative<Response<QUrl>>(*download))
            << describeResult(*download).toStdString();
        // An answer without a body still yields a file: for 204 and 304 it must exist, open and
        // hold zero bytes.
        QFile file(std::get<Response<QUrl>>(*download).location().toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.body);
        file.remove();

        const auto rest = awaitTask(service->fetch(
            PlainURL(url(path + QStringLiteral("/call"))), HTTPMethod::get({}), DefaultRequest()));
        ASSERT_TRUE(rest.done);
        // Only a transport error is ruled out. How the service treats the status itself, such as
        // 304, is not tested here.
        EXPECT_FALSE(errorOf<URLError>(rest)) << describeError(rest.error).toStdString();
    }

    // Under HTTP/1.1 session() is null, so the HEAD request needs a manager of its own. It is
    // declared before the reply because a manager deletes its replies as children; the unique_ptr
    // must delete this one first.
    QNetworkAccessManager plain;
    QNetworkRequest head(url(QStringLiteral("/whole/file.bin")));
    // The request goes straight to the manager and not through a loader, so this preparation is
    // made by hand.
    URLRequest::askForCheckableBody(head);
    const std::unique_ptr<QNetworkReply> reply((session() ? session() : &plain)->head(head));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    // The header states the full body size although a HEAD answer carries no body. Comparing that
    // length with the 0 bytes read would call it cut, which the next check rules out.
    EXPECT_EQ(
        reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), LoopbackHttpServer::body().size());
    EXPECT_FALSE(URLError::ofCutOffBody(*reply, reply->readAll().size()));
}

// Over TLS a server offers HTTP/2, where a body without a length that breaks
// off would end like a whole one: the library's requests go over HTTP/1.1,
// where the break shows. A host's request that asks for HTTP/2 itself gets it,
// and a body shorter than its length fails there too.
TEST(CutOffBodyOverTls, aBreakShowsWithOrWithoutALength)
{
    // This test is not parameterized: one peer serves every request, and the loader and the
    // service use the shared session.
    Http2Peer peer;
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    DataLoader loader;
    std::optional<DataResult> unsized;
    loader.dataTask(QNetworkRequest(peer.tlsUrl(QStringLiteral("/unsized-reset/file.bin"))),
        [&](DataResult result) { unsized = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return unsized.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<DataLoaderError>(*unsized)) << "a cut body is no answer";
    // Only the error's type is checked here, not its code, unlike the case with a length further
    // down.
    EXPECT_TRUE(urlErrorOf(std::get<DataLoaderError>(*unsized).error));

    const auto service = std::make_shared<NetworkService>();
    const auto rest = awaitTask(service->fetch(
        PlainURL(peer.tlsUrl(QStringLiteral("/unsized-reset/call"))), HTTPMethod::get({}), DefaultRequest()));
    ASSERT_TRUE(rest.done);
    EXPECT_TRUE(errorOf<URLError>(rest)) << "no value: " << rest.value.has_value();

    QNetworkRequest http2(peer.tlsUrl(QStringLiteral("/reset-cancel/file.bin")));
    // Set on this request alone; the two before it leave the protocol to the library.
    http2.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    std::optional<DataResult> sized;
    loader.dataTask(http2, [&](DataResult result) { sized = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return sized.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<DataLoaderError>(*sized)) << "a cut body is no answer";
    const std::optional<URLError> error = urlErrorOf(std::get<DataLoaderError>(*sized).error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::RemoteHostClosedError);

    // Each request was finished before the next began, so the order is fixed: data task, service
    // call, then the request that asked for HTTP/2. A hidden retry would lengthen the list and
    // fail the comparison too.
    QStringList versions;
    for (const Http2Peer::Request &request : peer.requests())
        versions.append(request.httpVersion);
    EXPECT_EQ(versions, (QStringList {QStringLiteral("1.1"), QStringLiteral("1.1"), QStringLiteral("2.0")}));
}
