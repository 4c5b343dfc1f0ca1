// The upload of a picked attachment against the devserver: the uploaded copy
// of each kind, the notification, and the failures. On the realtime tests'
// server: the service base is read once per process.
#include "session/AttachmentUpload.h"

#include "RealtimeSupport.h"
#include "core/NotificationCenter.h"
#include "network/ClientError.h"
#include "network/NetworkError.h"
#include "persistence/FileSystemError.h"
#include "session/SessionTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace mivora;
using namespace mivora::test;
using sessiontest::LogLines;

namespace {

// Runs AttachmentUpload against the tests' devserver and records what it posts while doing so. A
// test writes its source with file(), passes an attachment to upload(), which waits for the task
// and returns its value or error, and then compares the outcome with posted and, where it matters,
// with uploads(). The files live in dir and go with the fixture.
class AttachmentUploadTest : public RealtimeTest
{
protected:
    void SetUp() override
    {
        RealtimeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // With context as the receiver the connection ends with the fixture, so the captured this
        // is not used by a later test. Rate notifications are dropped, which lets the tests count
        // the remaining ones exactly.
        QObject::connect(&NotificationCenter::default_(), &NotificationCenter::posted, &context,
            [this](const QString &name, const QVariant &object, const QVariantMap &) {
                if (name != QLatin1String("didPostRate"))
                    posted.append({name, object.toMap()});
            });
    }
    void TearDown() override
    {
        // Null takes back the scripted answer that Failures sets. The server outlives a single
        // test, so the answer would otherwise reach the next test's uploads.
        server().control({{"uploadAnswer", QJsonValue::Null}});
        RealtimeTest::TearDown();
    }

    // A local file with `bytes`; its URL.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        // The local QFile closes on return, which flushes the bytes before the caller can use the
        // URL. Writing a name a second time truncates the earlier file.
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    }
    // An empty local means that no picked file is passed, and the upload then reads the
    // attachment's own URL.
    TaskOutcome<AttachData> upload(std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> local)
    {
        return awaitTask(AttachmentUpload().upload(std::move(attachment), std::move(local)));
    }
    // The uploads the server received.
    qsizetype uploads() const
    {
        // Counts over the server's whole request log, which this fixture does not clear, so a test
        // has to compare a count taken before with one taken after.
        const QList<QJsonObject> requests = server().log(QStringLiteral("http"));
        return std::count_if(requests.cbegin(), requests.cend(),
            [](const QJsonObject &e) { return e.value("path").toString() == "/upload"; });
    }
    QString filesBase() const { return server().restBase().toString() + QStringLiteral("files/"); }

    QTemporaryDir dir;
    QObject context;
    QList<std::pair<QString, QVariantMap>> posted;
    // The 8-byte PNG signature followed by 2000 filler bytes, 2008 in all. The signature is what
    // lets the type be detected from the content when the file name has no extension.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, '\x42');
};

} // namespace

TEST_F(AttachmentUploadTest, AnImageBecomesTheServersCopy)
{
    const QUrl local = file(QStringLiteral("photo.png"), png);
    auto image = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {.url = local,
        .filename = QStringLiteral("photo.png"),
        .filesize = 2008,
        .mid = QStringLiteral("img-1")});
    const auto outcome = upload(image, local);
    ASSERT_TRUE(outcome.value) << errorText(outcome.error).toStdString();
    const auto uploaded = outcome.value->as<ImageAttachment>();
    ASSERT_TRUE(uploaded);
    // The url moves to the server, while the thumbnail stays on the picked file.
    EXPECT_TRUE(uploaded->url.toString().startsWith(filesBase()));
    EXPECT_EQ(uploaded->thumbnail, local);
    EXPECT_EQ(uploaded->filename, u"photo.png");
    EXPECT_EQ(uploaded->mid, u"img-1");
    EXPECT_EQ(uploaded->id, u"img-1");
    EXPECT_EQ(uploaded->progress, 100);
    // The picked file's size, read from the file itself.
    EXPECT_EQ(uploaded->filesize, quint64(png.size()));

    // Asserted rather than expected, because the next lines index posted[0].
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].first, u"image");
    // The notification's object is a map that holds the attachment's JSON form under this one key.
    const QVariantMap json = posted[0].second.value(QStringLiteral("UploadedAttachment")).toMap();
    EXPECT_EQ(json.value(QStringLiteral("url")), uploaded->url.toString());
    EXPECT_EQ(json.value(QStringLiteral("mid")), QStringLiteral("img-1"));
}

// Each row builds an attachment around the URL of a freshly written file, uploads it and runs its
// own check on the result. Steps that hold for every kind, success and one notification, are in
// the loop.
TEST_F(AttachmentUploadTest, EachKindAndWhereItsFileComesFrom)
{
    struct Case
    {
        const char *name;
        std::function<std::shared_ptr<BaseAttachment>(const QUrl &)> attachment;
        // Also selects the content: a name ending in .mp4 gets the 5000 video bytes, any other
        // name gets png.
        QString fileName;
        // False passes no local URL. The attachment's url is the same file in either case.
        bool passLocalUrl;
        // An ASSERT inside leaves only this function, so the loop still goes on to the
        // notification checks and to the next row.
        std::function<void(const AttachData &, const QUrl &)> check;
    };
    const QByteArray video = QByteArray(5000, '\x01');
    const QList<Case> cases = {
        {"video without a length: the bytes read",
            [](const QUrl &u) {
                return std::make_shared<VideoAttachment>(
                    VideoAttachment::Parameters {.url = u, .filename = "clip.mp4"});
            },
            "clip.mp4", true,
            [&](const AttachData &r, const QUrl &local) {
                const auto v = r.as<VideoAttachment>();
                ASSERT_TRUE(v);
                // The attachment was built without a length, so 5000 can only come from the file
                // that was read.
                EXPECT_EQ(v->length, quint64(video.size()));
                EXPECT_EQ(v->thumbnail, local);
                EXPECT_EQ(v->filename, u"clip.mp4");
            }},
        {"file without a name: the local file's name is sent and kept",
            [](const QUrl &u) {
                return std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = u, .mid = "f-1"});
            },
            "report.pdf", true,
            [&](const AttachData &r, const QUrl &) {
                const auto f = r.as<FileAttachment>();
                ASSERT_TRUE(f);
                // The server stores it under a name of its own; the row keeps the user's.
                EXPECT_TRUE(f->url.fileName().endsWith(QStringLiteral("-report.pdf")))
                    << f->url.toString().toStdString();
                // The attachment had no filename. Its value here is the local file's name, without
                // the prefix seen in the server's URL.
                EXPECT_EQ(f->filename, u"report.pdf");
                EXPECT_EQ(f->filesize, quint64(png.size()));
                EXPECT_EQ(f->mid, u"f-1");
                EXPECT_EQ(f->progress, 100);
            }},
        {"no local URL: the attachment's own URL is read",
            [](const QUrl &u) {
                return std::make_shared<ImageAttachment>(
                    ImageAttachment::Parameters {.url = u, .filename = "a.png"});
            },
            "a.png", false,
            [&](const AttachData &r, const QUrl &local) {
                ASSERT_TRUE(r.as<ImageAttachment>());
                // With no local URL given, the thumbnail falls back to the attachment's original
                // url, which is this same file.
                EXPECT_EQ(r.as<ImageAttachment>()->thumbnail, local);
            }},
        {"no extension: the detected type is sent",
            [](const QUrl &u) {
                // Neither "picture" nor "x" has an extension, so only the content can tell that
                // this is a PNG.
                return std::make_shared<ImageAttachment>(
                    ImageAttachment::Parameters {.url = u, .filename = "x"});
            },
            "picture", true,
            [&](const AttachData &r, const QUrl &) { EXPECT_TRUE(r.as<ImageAttachment>()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second row would find two notifications and fail the count below.
        posted.clear();
        const QUrl local = file(c.fileName, c.fileName.endsWith(QLatin1String(".mp4")) ? video : png);
        const auto outcome
            = upload(c.attachment(local), c.passLocalUrl ? std::optional(local) : std::nullopt);
        ASSERT_TRUE(outcome.value) << errorText(outcome.error).toStdString();
        c.check(*outcome.value, local);
        ASSERT_EQ(posted.size(), 1);
        // The notification is named after the attachment's type, so this one line covers every
        // row.
        EXPECT_EQ(posted[0].first, toString(outcome.value->type()));
    }
}

TEST_F(AttachmentUploadTest, AnImageTypedAsFileIsStillAnImage)
{
    const QUrl local = file(QStringLiteral("p.png"), png);
    // The attachment's own url is a web address, a source that Failures shows to be refused.
    // Success therefore means that the local file passed beside it was read.
    auto image = std::make_shared<ImageAttachment>(
        ImageAttachment::Parameters {.url = QUrl(QStringLiteral("https://example.com/elsewhere.png")),
            .filename = QStringLiteral("p.png")});
    // Makes the type field disagree with the class. The upload goes by the class, logs the
    // mismatch once and still returns an ImageAttachment.
    image->type = AttachType::file;
    LogLines log;
    const auto outcome = upload(image, local);
    ASSERT_TRUE(outcome.value) << errorText(outcome.error).toStdString();
    EXPECT_TRUE(outcome.value->as<ImageAttachment>());
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("AKHTUNG! imageAttachment.type != .image == file")).size(), 1);
}

TEST_F(AttachmentUploadTest, ALocationIsNotUploaded)
{
    auto location = std::make_shared<LocationAttachment>(LocationAttachment::Parameters {
        .title = QStringLiteral("Office"), .coordinates = {{QStringLiteral("lat"), 55.75}}, .mid = "loc"});
    // Taken before the call, because the log may already hold uploads of earlier tests. An equal
    // count afterwards shows that no request was made.
    const qsizetype before = uploads();
    const auto outcome = upload(location, std::nullopt);
    ASSERT_TRUE(outcome.value) << errorText(outcome.error).toStdString();
    const auto back = outcome.value->as<LocationAttachment>();
    ASSERT_TRUE(back);
    // The attachment read back from its own JSON form (which carries the id as "mid").
    EXPECT_EQ(back->id, location->id);
    EXPECT_EQ(back->mid, u"loc");
    EXPECT_EQ(back->title, location->title);
    EXPECT_EQ(back->coordinates, location->coordinates);
    // The notification is posted even though nothing was sent to the server.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].first, u"location");
    EXPECT_EQ(uploads(), before);
}

TEST_F(AttachmentUploadTest, Failures)
{
    // Only the path is formed and no file is written, so opening it fails.
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")));
    const QUrl web(QStringLiteral("https://example.com/a.png"));
    const QUrl local = file(QStringLiteral("ok.png"), png);
    const auto image = [](const QUrl &u) {
        return std::make_shared<ImageAttachment>(ImageAttachment::Parameters {.url = u, .filename = "i.png"});
    };

    // A missing file and a web address end alike, in a FileSystemError: the source has to be a
    // readable local file and is not fetched over the network.
    for (const QUrl &source : {missing, web}) {
        SCOPED_TRACE(source.toString().toStdString());
        // A new collector for each source, so that each round counts only its own failure line.
        LogLines log;
        const auto outcome = upload(image(source), source);
        EXPECT_TRUE(errorOf<FileSystemError>(outcome));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("BaseAttachment Upload failed: ")).size(), 1);
    }

    // An answer that is no URL.
    ASSERT_TRUE(server().control({{"uploadAnswer",
        QJsonObject({{"status", 200}, {"body", QJsonObject({{"fileUrl", "not a url"}})}})}}));
    LogLines log;
    const auto outcome = upload(image(local), local);
    // The status is 200, so the error comes from the body: fileUrl does not parse as a usable
    // address, and the error keeps the rejected text.
    const auto error = errorOf<NetworkError>(outcome);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), NetworkError::Kind::invalidURL);
    EXPECT_EQ(error->text(), u"not a url");
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("File Url is empty: not a url")).size(), 1);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("BaseAttachment Upload failed: ")).size(), 1);
    // Nothing clears posted in this test, so this covers all three failed uploads.
    EXPECT_TRUE(posted.isEmpty());
}
