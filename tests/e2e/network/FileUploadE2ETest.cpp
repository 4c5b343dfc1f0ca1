// The file upload against the devserver: what the server receives, each kind
// of answer, and no body file left behind on any path.
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/ClientError.h"
#include "network/FileUploadService.h"
#include "network/NetworkError.h"
#include "network/NetworkTestSupport.h"
#include "network/URLError.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"
#include "json/CodingError.h"

#include <QDir>

using namespace mivora;
using namespace mivora::test;
using networktest::LogCapture;

// Uploads through FileUploadService against a running devserver and checks both ends: the value or
// typed error the task gives, and the requests the server logged. A test arms an answer with
// server().control(), awaits the upload and inspects the outcome. The armed answer lives in the
// server rather than in the fixture, so TearDown has to clear it. TearDown also looks into the
// upload's temporary folder, which ties each test, whatever its subject, to the rule that no body
// file remains.
class FileUploadE2ETest : public DevServerTest
{
protected:
    // Googletest runs this after a failed ASSERT as well, so the reset and the leftover check also
    // cover a test that returned early.
    void TearDown() override
    {
        server().control({{"httpStatus", QJsonObject()}, {"uploadAnswer", QJsonValue::Null}});
        EXPECT_TRUE(bodyFiles().isEmpty()) << bodyFiles().join(u' ').toStdString();
    }

    // The Hidden flag counts dot files too, which a plain Files filter would pass over. A folder
    // that does not exist gives an empty list, so it counts as no leftovers.
    static QStringList bodyFiles()
    {
        return QDir(FileUploadService::temporaryFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    // Polls the server's log until it holds `count` uploads. When the wait gives up, the shorter
    // list is returned, so callers must check the size before indexing.
    QList<QJsonObject> uploads(qsizetype count) const
    {
        QList<QJsonObject> result;
        waitUntil([&] {
            // The log is read from its start on each poll. Without the clear, one logged upload
            // would count as two on the second poll.
            result.clear();
            for (const QJsonObject &entry : server().log(QStringLiteral("http")))
                if (entry.value("path").toString() == "/upload")
                    result.append(entry);
            return result.size() >= count;
        });
        return result;
    }
};

TEST_F(FileUploadE2ETest, uploadedFilesComeBackAsTheirURLs)
{
    // The explicit length 8 covers the whole signature; with the filler the file has 70,008 bytes,
    // the size expected from the server below.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(70'000, '\x42');
    // Two at once: each with its own boundary and body file.
    auto first = startTask(FileUploadService::upload({png, QStringLiteral("my photo.png"), "image/png"}));
    auto second
        = startTask(FileUploadService::upload({QByteArray(), QStringLiteral("empty.txt"), "text/plain"}));
    // Both tasks are started before this wait, so they overlap; awaiting them in turn would never
    // have two body files at once.
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->value) << errorText(first->error).toStdString();
    ASSERT_TRUE(second->value) << errorText(second->error).toStdString();
    EXPECT_TRUE(first->value->fileUrl.startsWith(server().restBase().toString() + "files/"));

    const QList<QJsonObject> hits = uploads(2);
    ASSERT_EQ(hits.size(), 2);
    QStringList types;
    // Keyed by file name, because two simultaneous uploads may be logged in either order.
    QMap<QString, int> sizes;
    for (const QJsonObject &hit : hits) {
        types << hit.value("headers").toObject().value("content-type").toString();
        const QJsonObject file = hit.value("file").toObject();
        EXPECT_EQ(file.value("field").toString(), "file");
        // The part's type is the generic one, whatever type the input named: here image/png and
        // text/plain.
        EXPECT_EQ(file.value("type").toString(), "application/octet-stream");
        sizes.insert(file.value("name").toString(), file.value("size").toInt());
    }
    // The name arrives percent-encoded, the space as %20, and the empty file is still sent as a
    // part, with size 0.
    EXPECT_EQ(sizes, (QMap<QString, int> {{"my%20photo.png", png.size()}, {"empty.txt", 0}}));
    for (const QString &type : types)
        EXPECT_TRUE(type.startsWith("multipart/form-data; boundary=Boundary-")) << type.toStdString();
    // The header values share their prefix, so a difference can only come from the boundary. The
    // size check above makes both indexes valid.
    EXPECT_NE(types[0], types[1]);
}

TEST_F(FileUploadE2ETest, answersOtherThan200WithFileURLFail)
{
    const FileUploadInput input {"data", QStringLiteral("a.txt"), "text/plain"};

    // 201 with a valid body: a failed request, logged on the UI logger.
    ASSERT_TRUE(server().control(
        {{"uploadAnswer", QJsonObject({{"status", 201}, {"body", QJsonObject({{"fileUrl", "x"}})}})}}));
    // Capturing starts before the upload, since the event is logged while the request fails.
    LogCapture ui(keys::ui()());
    const std::optional<NetworkError> created
        = errorOf<NetworkError>(awaitTask(FileUploadService::upload(input)));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->kind(), NetworkError::Kind::requestFailed);
    ASSERT_TRUE(created->responce());
    EXPECT_EQ(created->responce()->statusCode(), 201);
    const QList<LogEvent> events = ui.events();
    ASSERT_EQ(events.size(), 1);
    // This key is logged for the status alone: the file here has only four bytes.
    EXPECT_EQ(events[0].message(), "mivora_chat_file_size_exceed_limit");
    EXPECT_EQ(events[0].level(), LogLevel::error);
    // Checked after each answer and not just in TearDown, so a leftover points to the answer that
    // caused it.
    EXPECT_TRUE(bodyFiles().isEmpty());

    // 200 without "fileUrl": the decoder's error.
    ASSERT_TRUE(server().control(
        {{"uploadAnswer", QJsonObject({{"status", 200}, {"body", QJsonObject({{"url", "x"}})}})}}));
    // The status is accepted and the JSON is well formed, so the failure can only come from
    // decoding the missing key.
    const auto noURL = awaitTask(FileUploadService::upload(input));
    ASSERT_TRUE(noURL.done);
    ASSERT_TRUE(errorOf<DecodingError>(noURL));
    EXPECT_EQ(errorOf<DecodingError>(noURL)->kind(), DecodingError::Kind::keyNotFound);
    EXPECT_TRUE(bodyFiles().isEmpty());

    // A status before the body was read.
    ASSERT_TRUE(server().control(
        {{"uploadAnswer", QJsonValue::Null}, {"httpStatus", QJsonObject({{"/upload", 503}})}}));
    const std::optional<NetworkError> unavailable
        = errorOf<NetworkError>(awaitTask(FileUploadService::upload(input)));
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->responce()->statusCode(), 503);
}

TEST_F(FileUploadE2ETest, transferFailureLeavesNoBodyFile)
{
    // Kept so that the server can come back on the same port, where TearDown's control call needs
    // it.
    const quint16 port = server().port();
    server().stop();
    const auto outcome
        = awaitTask(FileUploadService::upload({"data", QStringLiteral("a.txt"), "text/plain"}));
    // The restart comes before the checks on the outcome: a failing ASSERT returns at once and
    // would leave the server stopped.
    ASSERT_TRUE(server().start(port)) << server().error().toStdString();
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(errorOf<URLError>(outcome)) << errorText(outcome.error).toStdString();
}

TEST_F(FileUploadE2ETest, anAnswerCutOffIsATransferFailure)
{
    // The JSON whole, the connection closed before the rest of its Content-Length.
    ASSERT_TRUE(server().control({{"uploadAnswer",
        QJsonObject({{"status", 200}, {"body", QJsonObject({{"fileUrl", "x"}})}, {"cut", true}})}}));
    const auto outcome
        = awaitTask(FileUploadService::upload({"data", QStringLiteral("a.txt"), "text/plain"}));
    ASSERT_TRUE(outcome.done);
    const std::optional<URLError> error = errorOf<URLError>(outcome);
    // If the upload succeeded after all, the message shows the URL it returned; otherwise it shows
    // the error of another type.
    ASSERT_TRUE(error) << (outcome.value ? outcome.value->fileUrl : errorText(outcome.error)).toStdString();
    // The received JSON would decode to a valid answer, so this code shows that the transfer's
    // failure wins over the body.
    EXPECT_EQ(error->code(), QNetworkReply::RemoteHostClosedError);
}
