// Local copies of attachment files against the devserver: where they land, what is
// kept of an answer, what is refused, what the log lines carry and how often the
// server is asked.
#include "view/chat/bubble/AttachmentDownloader.h"

#include "core/Urls.h"
#include "json/Encoder.h"
#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "network/ClientError.h"
#include "network/Compression.h"
#include "network/NetworkTestSupport.h"
#include "persistence/SceneStorage.h"
#include "support/DevServer.h"
#include "support/LongNames.h"
#include "support/TaskOutcome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace mivora;
using namespace mivora::test;
using networktest::LogCapture;

namespace {

// Gives the same empty array for a file that can't be opened and for an empty one, so comparing
// with non-empty bytes, or checking that the result isn't empty, also checks that the file exists.
QByteArray fileBytes(const QUrl &url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a coroutine that gives nothing to its end.
void runToEnd(QCoro::Task<> task)
{
    // Turns a Task<> into a Task<bool>, so that awaitTask has a value to hand back. The inner task
    // is a by-value parameter and so lives in the coroutine's own frame, and the lambda captures
    // nothing that could dangle across a suspension.
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    awaitTask(wrapped(std::move(task)));
}

} // namespace

// Each test gets a fresh fixture, with its own folder and its own downloader, so fetch counts
// start again and no copy is left over from an earlier test.
class AttachmentDownloaderTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        downloader.setFolder(QUrl::fromLocalFile(folder.path()));
        // The settings file sits directly in the download folder. files() looks into subfolders
        // alone, which is how it stays out of the listing.
        downloader.setSceneStorage(std::make_shared<SceneStorage>(
            QStringLiteral("test"), std::make_shared<QSettings>(folder.filePath("scene.ini"), QSettings::IniFormat)));
    }
    void TearDown() override
    {
        // The overrides live in the server, not in the fixture, so a status or delay set for one
        // test has to be emptied here or it would reach the next.
        server().control({{"httpStatus", QJsonObject()}, {"httpDelay", QJsonObject()}});
    }

    // The path is relative, without a leading slash, so it resolves below the REST base. A query
    // in it, such as "?n=64", stays a query.
    QUrl route(const QString &path) const { return server().restBase().resolved(QUrl("test/attachments/" + path)); }

    TaskOutcome<DownloadedFile> download(const QUrl &url) { return awaitTask(downloader.downloadFile(url)); }

    // Files under the folder, relative paths, sorted (the scene file left out).
    QStringList files() const
    {
        QStringList found;
        QDir root(folder.path());
        // Reads exactly one level down: a copy is expected as subfolder/name. Hidden files are
        // included, so a hidden leftover of a download would be counted too.
        for (const QString &sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &name : QDir(root.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
                found << sub + "/" + name;
        found.sort();
        return found;
    }

    // Declared before the downloader and so destroyed after it: the folder is removed once nothing
    // uses it any more.
    QTemporaryDir folder;
    AttachmentDownloader downloader;
};

TEST_F(AttachmentDownloaderTest, keepsOneFilePerUrlUnderItsOwnName)
{
    const auto first = download(route("plain/a/photo.jpg"));
    const auto second = download(route("plain/b/photo.jpg"));
    ASSERT_TRUE(first.value) << describeError(first.error).toStdString();
    ASSERT_TRUE(second.value) << describeError(second.error).toStdString();
    // Both URLs end in photo.jpg, so the two copies must lie in different subfolders to keep that
    // name without one replacing the other.
    EXPECT_NE(first.value->url, second.value->url);
    EXPECT_EQ(first.value->url.fileName(), "photo.jpg");
    EXPECT_EQ(fileBytes(first.value->url), "a/photo.jpg");
    EXPECT_EQ(fileBytes(second.value->url), "b/photo.jpg");
    // The body is the text "a/photo.jpg", 2 + 9 = 11 bytes long.
    EXPECT_EQ(first.value->byteCount, 11u);
    EXPECT_EQ(files().size(), 2);
}

// A server's file name past the file system's limit is kept cut before its
// extension, and found again on the next open.
TEST_F(AttachmentDownloaderTest, keepsALongFileNameShortened)
{
    for (const test::LongName &name : test::longNames()) {
        SCOPED_TRACE(name.what);
        const QUrl url = route(QStringLiteral("plain/long/") + name.name);
        const auto first = download(url);
        ASSERT_TRUE(first.value) << describeError(first.error).toStdString();
        EXPECT_EQ(first.value->url.fileName(), shortFileName(name.name));
        EXPECT_FALSE(fileBytes(first.value->url).isEmpty());
        const auto again = download(url);
        ASSERT_TRUE(again.value) << describeError(again.error).toStdString();
        // The second open must arrive at the same shortened path as the first. If shortening
        // weren't repeatable, the earlier copy would never be found.
        EXPECT_EQ(again.value->url, first.value->url);
    }
    // One file for each name: the repeated downloads added none, and no two long names ended up in
    // the same place after being cut.
    EXPECT_EQ(files().size(), test::longNames().size());
}

TEST_F(AttachmentDownloaderTest, refusesWhatIsNoWebUrlOrNoSuccess)
{
    server().control({{"httpStatus", QJsonObject {{"/test/attachments/plain/a/missing.txt", 404}}}});
    // The first URL is asked for and answered with 404. The other three have schemes that are
    // refused before any request goes out, which the fetch count of 1 at the end confirms.
    const QUrl refused[] = {route("plain/a/missing.txt"), QUrl("file:///etc/passwd"),
        QUrl("data:text/plain,hello"), QUrl("ftp://127.0.0.1/x.txt")};
    for (const QUrl &url : refused) {
        // Created anew in each round, so the count of one failure line below belongs to this URL
        // and not to the ones before it.
        LogCapture log(sharedLoggerService().global.wrappedValue());
        const auto outcome = download(url);
        EXPECT_FALSE(outcome.value) << url.toString().toStdString();
        EXPECT_TRUE(outcome.error) << url.toString().toStdString();
        EXPECT_EQ(log.messages().filter("Failed to load file: ").size(), 1) << url.toString().toStdString();
    }
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
    EXPECT_EQ(downloader.fetchCount(), 1) << "only the http URL was asked for";
}

TEST_F(AttachmentDownloaderTest, savesLzfseDecodedAndOtherBodiesAsFetched)
{
    struct Case
    {
        QString path;
        QByteArray kept;
        QString sizes;
    };
    // Nine characters repeated 64 times make the 576 bytes that the log line must give as the size
    // after decoding.
    const QByteArray decoded = QByteArray("z/doc.txt").repeated(64);
    // The LZFSE body arrives as 576 + 12 = 588 bytes and is kept as 576. The plain body is kept as
    // its 9 fetched bytes, and its size after is logged as -1 because nothing was decoded.
    const Case cases[] = {
        {"lzfse/z/doc.txt", decoded, QStringLiteral(" with size before: %1 after: 576 ").arg(576 + 12)},
        {"plain/p/doc.txt", "p/doc.txt", QStringLiteral(" with size before: 9 after: -1 ")},
    };
    for (const Case &c : cases) {
        LogCapture log(sharedLoggerService().global.wrappedValue());
        const auto outcome = download(route(c.path));
        ASSERT_TRUE(outcome.value) << describeError(outcome.error).toStdString();
        EXPECT_EQ(fileBytes(outcome.value->url), c.kept);
        // byteCount is the size of what was kept, so for the LZFSE case it is 576 and not the 588
        // bytes that came over the network.
        EXPECT_EQ(outcome.value->byteCount, quint64(c.kept.size()));
        const QStringList lines = log.messages().filter("File downloaded to: ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith("File downloaded to: " + outcome.value->url.toString() + " \n"))
            << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(c.sizes)) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains("\n responce status 200, "
                + QString(c.path.startsWith("lzfse") ? "application/octet-stream" : "text/plain")))
            << lines.first().toStdString();
    }
}

TEST_F(AttachmentDownloaderTest, keepsABodyOverTheDecodedLimitAsFetched)
{
    // The limit applies to the decoded size. This body decodes to more than 100 bytes, and the
    // download still succeeds, with the encoded bytes as the file.
    downloader.maxDecodedSize = 100;
    LogCapture log(sharedLoggerService().global.wrappedValue());
    const auto outcome = download(route("lzfse/big/doc.bin?n=64"));
    ASSERT_TRUE(outcome.value) << describeError(outcome.error).toStdString();
    // An LZFSE stream can open with the block magic "bvx-", so finding it at the start of the file
    // shows that the body was left encoded.
    EXPECT_TRUE(fileBytes(outcome.value->url).startsWith("bvx-"));
    EXPECT_EQ(log.messages().filter("over the limit 100").size(), 1);
    EXPECT_TRUE(log.messages().filter("File downloaded to: ").value(0).contains(" after: -1 "));
}

TEST_F(AttachmentDownloaderTest, logsNoCookieOrHeader)
{
    // Two loggers are watched, since a request can leave lines in both the global and the network
    // one. The downloads below take the plain and the decoding path.
    LogCapture global(sharedLoggerService().global.wrappedValue());
    LogCapture network(sharedLoggerService().network.wrappedValue());
    ASSERT_TRUE(download(route("plain/c/cookie.txt")).value);
    ASSERT_TRUE(download(route("lzfse/c/cookie.txt")).value);
    for (const QString &line : global.messages() + network.messages()) {
        EXPECT_FALSE(line.contains("cookie-secret")) << line.toStdString();
        EXPECT_FALSE(line.contains("Set-Cookie", Qt::CaseInsensitive)) << line.toStdString();
    }
    // isNull() is true for a JSON null but not for an absent key, so this relies on the server
    // logging "authorization" as null for a request that came without it.
    for (const QJsonObject &hit : server().log("http"))
        EXPECT_TRUE(hit.value("headers").toObject().value("authorization").isNull());
}

TEST_F(AttachmentDownloaderTest, fetchesAUrlOnceAtATimeAndNotAgainOnceCopied)
{
    // The delay of 400 ms keeps the first request under way while the second download of the same
    // URL starts. Without it the second could simply find a finished copy.
    server().control({{"httpDelay", QJsonObject {{"/test/attachments/plain/slow/a.txt", 400}}}});
    auto first = startTask(downloader.downloadFile(route("plain/slow/a.txt")));
    auto second = startTask(downloader.downloadFile(route("plain/slow/a.txt")));
    waitUntil([&] { return first->done && second->done; });
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(first->value->url, second->value->url);
    // The second caller waited for the fetch of the first and got the same file, so two downloads
    // cost one request.
    EXPECT_EQ(downloader.fetchCount(), 1);

    const auto again = download(route("plain/slow/a.txt"));
    ASSERT_TRUE(again.value);
    EXPECT_EQ(again.value->url, first->value->url);
    EXPECT_EQ(downloader.fetchCount(), 1) << "the copy is there";
}

TEST_F(AttachmentDownloaderTest, aLocalCopyLeavesTheStoredUrlAndIsNotFetchedAgain)
{
    const QUrl remote = route("plain/img/pic.png");
    auto image = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {.url = remote, .filename = "pic.png"});
    QObject context;
    // AttachData wraps the shared pointer, so what storeLocalCopy writes is visible through
    // `image` itself in the checks below.
    runToEnd(downloader.storeLocalCopy(AttachData(image), &context));
    ASSERT_TRUE(image->localUrl);
    EXPECT_EQ(fileBytes(*image->localUrl), "img/pic.png");
    EXPECT_EQ(image->url, remote);
    EXPECT_EQ(drawnUrl(AttachData(image)), *image->localUrl);
    // The size is filled in from the copy: "img/pic.png" has 11 bytes.
    EXPECT_EQ(image->filesize, 11u);
    JSONEncoder encoder;
    // With escaped slashes the URL would be written as "http:\/\/...", and the search for the
    // remote URL in the encoded text would miss it.
    encoder.outputFormatting = JSONEncoder::OutputFormat::withoutEscapingSlashes;
    const QByteArray cached = encoder.encode(AttachData(image));
    EXPECT_TRUE(cached.contains(remote.toString().toUtf8())) << cached.toStdString();
    // The local path must not reach the encoded form: it is valid for this copy on this machine,
    // while the remote URL stays usable.
    EXPECT_FALSE(cached.contains("file:")) << cached.toStdString();

    runToEnd(downloader.storeLocalCopy(AttachData(image), &context));
    EXPECT_EQ(downloader.fetchCount(), 1);

    // localUrl stays set after the file is removed, so drawnUrl has to look at the disk rather
    // than trust the field.
    QFile::remove(image->localUrl->toLocalFile());
    EXPECT_EQ(drawnUrl(AttachData(image)), remote) << "a vanished copy draws the remote one";
}

TEST_F(AttachmentDownloaderTest, aGoneContextGetsNothing)
{
    server().control({{"httpDelay", QJsonObject {{"/test/attachments/plain/gone/v.mp4", 300}}}});
    auto video = std::make_shared<VideoAttachment>(VideoAttachment::Parameters {.url = route("plain/gone/v.mp4")});
    auto context = std::make_unique<QObject>();
    // The coroutine runs at once up to its first suspension, so context.get() is read before the
    // reset below. The closure is gone after this statement, which is fine because no capture is
    // used once the coroutine resumes.
    auto task = startTask([&]() -> QCoro::Task<bool> {
        co_await downloader.storeLocalCopy(AttachData(video), context.get());
        co_return true;
    }());
    // Destroyed while the answer is still held back for 300 ms, so the download ends with its
    // context already gone. The task must still finish, but without touching the attachment.
    context.reset();
    waitUntil([&] { return task->done; });
    EXPECT_FALSE(video->localUrl);
}

TEST_F(AttachmentDownloaderTest, previewWritesTheCopysPathOrLogsTheFailure)
{
    auto file = std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = route("plain/f/report.pdf")});
    QObject context;
    auto logger = sharedLoggerService().global.wrappedValue();
    ASSERT_EQ(awaitTask(downloader.openPreview(AttachData(file), logger, &context)).value, true);
    const QString written = downloader.sceneStorage()->text("quickPreview").value_or(QString());
    EXPECT_TRUE(written.endsWith("/report.pdf")) << written.toStdString();
    EXPECT_TRUE(QFile::exists(written));

    server().control({{"httpStatus", QJsonObject {{"/test/attachments/plain/f/gone.pdf", 500}}}});
    auto missing = std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = route("plain/f/gone.pdf")});
    LogCapture log(logger);
    // A failed download is reported as the value false and a log line, not as an error from the
    // task.
    ASSERT_EQ(awaitTask(downloader.openPreview(AttachData(missing), logger, &context)).value, false);
    EXPECT_EQ(log.messages().filter("Failed to makeThumbnail file: " + missing->url.toString() + " ").size(), 1);
    // The slot still names the earlier report.pdf, so a failed preview doesn't clear or replace
    // what was written before.
    EXPECT_EQ(downloader.sceneStorage()->text("quickPreview"), written) << "the slot is left";
}

TEST(AttachmentSave, refusesNamesThatLeaveTheFolder)
{
    QTemporaryDir folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    // An empty name and "." would mean the folder itself and ".." its parent. The other two carry
    // a separator, with the backslash refused as well as the slash.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
             QStringLiteral("..\\x")}) {
        try {
            AttachmentDownloader::saveToDocuments("x", name, root);
            ADD_FAILURE() << name.toStdString();
        } catch (const CompressionError &error) {
            EXPECT_EQ(error.kind(), CompressionError::Kind::invalidFilePath);
            // The message is the folder's URL with a closing slash, followed by the refused name
            // as given, so for "a/b" it ends in "/a/b".
            EXPECT_EQ(error.localizedDescription(),
                "Invalid file path " + QUrl::fromLocalFile(folder.path() + "/").toString() + name);
        }
    }
    // Checked before the valid name is saved, since that save puts a file into the same folder.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_EQ(fileBytes(AttachmentDownloader::saveToDocuments("x", "ok.txt", root)), "x");
}

TEST(AttachmentSave, shortensALongName)
{
    QTemporaryDir folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    for (const test::LongName &name : test::longNames()) {
        SCOPED_TRACE(name.what);
        // The static save shortens names by the same rule as a download, so both can be compared
        // with shortFileName.
        const QUrl saved = AttachmentDownloader::saveToDocuments("x", name.name, root);
        EXPECT_EQ(saved.fileName(), shortFileName(name.name));
        EXPECT_EQ(fileBytes(saved), "x");
    }
}
