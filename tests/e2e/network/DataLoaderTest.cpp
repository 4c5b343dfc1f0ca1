// The data loader against the devserver: data and download tasks, the
// routing of their events to task and loader delegates, and the download
// folder.
#include "network/DataLoader.h"
#include "network/URLError.h"
#include "persistence/FileSystemError.h"
#include "support/ChildProcess.h"
#include "support/DevServer.h"
#include "support/RefusingPort.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <filesystem>

using namespace mivora;
using namespace mivora::test;

namespace {

// Records what it hears, in order; may refuse responses and redirects, and answer challenges.
class Recorder : public TaskDelegate, public DataDelegate, public DownloadDelegate
{
public:
    // Keeps just whether there was an error, not which, so a test that needs the error's type
    // takes it from the task's result.
    void didComplete(QNetworkReply *, std::exception_ptr error) override
    {
        events << (error ? QStringLiteral("complete(error)") : QStringLiteral("complete"));
    }
    void didFinishCollecting(QNetworkReply *, const TaskMetrics &) override
    {
        events << QStringLiteral("metrics");
    }
    // The answer says whether this delegate takes the progress. It returns false before recording,
    // so sent holds only the values it took.
    bool didSendBodyData(QNetworkReply *, qint64 bytesSent, qint64) override
    {
        if (!takesBodyProgress)
            return false;
        sent << bytesSent;
        return true;
    }
    // An unset followRedirects goes back as no opinion, which leaves the choice to the loader.
    // Only the path is recorded, without host or query.
    std::optional<bool> willPerformRedirection(QNetworkReply *, const QUrl &url) override
    {
        events << QStringLiteral("redirect ") + url.path();
        return followRedirects;
    }
    // Without credentials the challenge is left open rather than refused; with them the
    // authenticator is filled in place and true says to use it.
    std::optional<bool> didReceiveChallenge(QNetworkReply *, QAuthenticator *authenticator) override
    {
        if (!credentials)
            return std::nullopt;
        authenticator->setUser(QStringLiteral("user"));
        authenticator->setPassword(QStringLiteral("pass"));
        return true;
    }
    // A response without a status code is recorded as "response 0". The event is noted before the
    // answer, so a refused response still shows in the list.
    std::optional<bool> didReceiveResponse(QNetworkReply *, const URLResponse &response) override
    {
        events << QStringLiteral("response %1").arg(response.statusCode().value_or(0));
        return acceptResponses;
    }
    // Sums sizes and adds no event: a body may arrive in any number of pieces, and the event lists
    // are compared whole.
    void didReceiveData(QNetworkReply *, const QByteArray &data) override { received += data.size(); }
    void didFinishDownloadingTo(QNetworkReply *, const QUrl &location) override
    {
        // Keeps the name of the folder that holds the file, since the file's own name is not
        // fixed. A file at /x/Downloads/abc gives "downloaded Downloads".
        events << QStringLiteral("downloaded ") + QFileInfo(location.toLocalFile()).dir().dirName();
    }

    QStringList events;
    qint64 received = 0;
    // Three states: true, false, and unset for no opinion. False is a refusal, unset is not.
    std::optional<bool> followRedirects;
    std::optional<bool> acceptResponses;
    bool credentials = false;
    bool takesBodyProgress = false;
    QList<qint64> sent;
};

// Holds the answer of one task and stays empty until the completion has run, so a test can wait on
// it.
template<class T> struct Outcome
{
    std::optional<T> result;
    std::function<void(T)> completion()
    {
        // The callback keeps a pointer to this object, so the Outcome must neither move nor go out
        // of scope before its task has ended.
        return [this](T value) { result = std::move(value); };
    }
};

} // namespace

class DataLoaderTest : public DevServerTest
{
protected:
    QNetworkRequest at(const QString &path) const
    {
        // The path is joined before parsing, so a query such as "bytes?n=10" becomes the URL's
        // query and not part of its path.
        return QNetworkRequest(server().restBase().resolved(QUrl(QStringLiteral("test/loader/") + path)));
    }

    // The test framework builds a new fixture for each test, so delegates set on the loader in one
    // test don't reach the next.
    DataLoader loader;
};

TEST_F(DataLoaderTest, dataTasksGiveTheirAnswers)
{
    auto task = std::make_shared<Recorder>();
    auto user = std::make_shared<Recorder>();
    loader.userTaskDelegate = user;
    loader.userDataDelegate = user;

    Outcome<DataResult> bytes;
    // One recorder is passed as both task and data delegate, so both kinds of event land in one
    // ordered list. The two requests below bring no delegate of their own and are heard by the
    // user delegates alone.
    loader.dataTask(at("bytes?n=70000"), bytes.completion(), task, task);
    Outcome<DataResult> missing;
    loader.dataTask(at("nothing-here"), missing.completion());
    Outcome<DataResult> empty;
    loader.dataTask(at("empty"), empty.completion());
    ASSERT_TRUE(waitUntil([&] { return bytes.result && missing.result && empty.result; }));
    // By the time the completions have run the loader no longer counts their tasks.
    EXPECT_EQ(loader.taskCount(), 0);

    const auto &data = std::get<Response<QByteArray>>(*bytes.result);
    EXPECT_EQ(data.value.size(), 70000);
    EXPECT_EQ(data.value, data.data);
    // Index 300 lies past the first 256 bytes: 300 % 256 is 44, so the pattern must have wrapped
    // once and no byte may be lost or shifted before it.
    EXPECT_EQ(quint8(data.value[300]), 300 % 256);
    EXPECT_EQ(data.statusCode(), 200);
    ASSERT_TRUE(data.metrics);
    EXPECT_EQ(data.metrics->bytesReceived, 70000);
    EXPECT_EQ(task->received, 70000);
    // The user's data delegate hears every task, also the one with its own delegate: 70000 bytes,
    // the body of the 404, and nothing from the empty answer.
    EXPECT_EQ(user->received, 70000 + std::get<Response<QByteArray>>(*missing.result).data.size());
    // Metrics come before completion, so a delegate has them when it is told that the task ended.
    EXPECT_EQ(task->events, QStringList({"response 200", "metrics", "complete"}));

    // Any HTTP status is an answer; an empty one has empty bytes.
    EXPECT_EQ(std::get<Response<QByteArray>>(*missing.result).statusCode(), 404);
    const auto &nothing = std::get<Response<QByteArray>>(*empty.result);
    EXPECT_TRUE(nothing.value.isEmpty());
    EXPECT_TRUE(nothing.data.isEmpty());

    // Mapping replaces only the value, here the bytes by their count; raw data and status code are
    // carried over.
    const Response<qsizetype> mapped = data.map([](const QByteArray &value) { return value.size(); });
    EXPECT_EQ(mapped.value, 70000);
    EXPECT_EQ(mapped.data, data.data);
    EXPECT_EQ(mapped.statusCode(), 200);
}

TEST_F(DataLoaderTest, delegatesDecide)
{
    auto task = std::make_shared<Recorder>();

    // Redirects are followed unless a delegate refuses; a refused response ends the task.
    Outcome<DataResult> followed;
    loader.dataTask(at("redirect"), followed.completion(), task);
    ASSERT_TRUE(waitUntil([&] { return followed.result.has_value(); }));
    const auto &redirected = std::get<Response<QByteArray>>(*followed.result);
    // The 16 bytes are the body of the redirect's target, reached although this recorder has no
    // opinion on redirects.
    EXPECT_EQ(redirected.value.size(), 16);
    EXPECT_EQ(redirected.metrics->redirectCount, 1);
    EXPECT_TRUE(redirected.currentRequest->url().path().endsWith("/bytes"));
    EXPECT_TRUE(redirected.originalRequest->url().path().endsWith("/redirect"));

    auto refusing = std::make_shared<Recorder>();
    refusing->followRedirects = false;
    Outcome<DataResult> refused;
    loader.dataTask(at("redirect"), refused.completion(), refusing);
    // Both tasks share this recorder and the flag is set before either has its answer. Only the
    // second is cancelled, because the first has the recorder as task delegate alone and is not
    // asked about its response through it.
    refusing->acceptResponses = false;
    Outcome<DataResult> cancelled;
    loader.dataTask(at("bytes?n=10"), cancelled.completion(), refusing, refusing);
    ASSERT_TRUE(waitUntil([&] { return refused.result && cancelled.result; }));
    // The redirect itself is the answer; a refused answer is a cancelled task.
    ASSERT_TRUE(std::holds_alternative<Response<QByteArray>>(*refused.result));
    EXPECT_EQ(std::get<Response<QByteArray>>(*refused.result).statusCode(), 302);
    ASSERT_TRUE(std::holds_alternative<DataLoaderError>(*cancelled.result));
    try {
        // The error is carried as an exception pointer, so rethrowing is the way to its type.
        // Anything other than a URLError leaves the try block and fails the test.
        std::rethrow_exception(std::get<DataLoaderError>(*cancelled.result).error);
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), QNetworkReply::OperationCanceledError);
    }

    // A challenge nobody answers ends with the server's 401; an answered one passes.
    Outcome<DataResult> unanswered;
    loader.dataTask(at("basic"), unanswered.completion());
    ASSERT_TRUE(waitUntil([&] { return unanswered.result.has_value(); }));
    EXPECT_EQ(std::get<Response<QByteArray>>(*unanswered.result).statusCode(), 401);
    auto answering = std::make_shared<Recorder>();
    answering->credentials = true;
    Outcome<DataResult> answered;
    loader.dataTask(at("basic"), answered.completion(), answering);
    ASSERT_TRUE(waitUntil([&] { return answered.result.has_value(); }));
    EXPECT_EQ(std::get<Response<QByteArray>>(*answered.result).statusCode(), 200);
}

TEST_F(DataLoaderTest, bodyProgressGoesToTheFirstDelegateThatTakesIt)
{
    auto user = std::make_shared<Recorder>();
    // The user delegate would take everything, so what it lacks afterwards was kept by a task's
    // own delegate.
    user->takesBodyProgress = true;
    loader.userTaskDelegate = user;
    auto taking = std::make_shared<Recorder>();
    taking->takesBodyProgress = true;
    auto notTaking = std::make_shared<Recorder>();

    Outcome<DataResult> first;
    // The reply is kept only to emit its progress signal by hand, as these requests send no body.
    // No event loop runs before the emits, so the tasks are still under way.
    QNetworkReply *byTaking = loader.dataTask(at("bytes?n=10"), first.completion(), taking);
    Outcome<DataResult> second;
    QNetworkReply *byNotTaking = loader.dataTask(at("bytes?n=10"), second.completion(), notTaking);
    Outcome<DataResult> third;
    QNetworkReply *withoutDelegate = loader.dataTask(at("bytes?n=10"), third.completion());
    // Body progress as a task that sends a body reports it.
    Q_EMIT byTaking->uploadProgress(10, 30);
    // The task's delegate declines 20, so it passes on to the user delegate; the 30 of the task
    // without a delegate goes there directly.
    Q_EMIT byNotTaking->uploadProgress(20, 30);
    Q_EMIT withoutDelegate->uploadProgress(30, 30);
    // Checked without waiting: the delegates are called within the emit itself.
    EXPECT_EQ(taking->sent, QList<qint64> {10});
    EXPECT_TRUE(notTaking->sent.isEmpty());
    EXPECT_EQ(user->sent, (QList<qint64> {20, 30}));
    // The tasks must end before the Outcomes they write to go out of scope.
    ASSERT_TRUE(waitUntil([&] { return first.result && second.result && third.result; }));
}

TEST_F(DataLoaderTest, downloadsLandInThePrivateFolder)
{
    const QString folder = DataLoader::downloadFolder();
    auto task = std::make_shared<Recorder>();
    Outcome<DownloadResult> download;
    loader.downloadTask(at("bytes?n=100000"), download.completion(), task, task);
    Outcome<DownloadResult> empty;
    loader.downloadTask(at("empty"), empty.completion());
    ASSERT_TRUE(waitUntil([&] { return download.result && empty.result; }));

    const auto &file = std::get<Response<QUrl>>(*download.result);
    // The body went to the file, so the response carries no bytes in memory.
    EXPECT_TRUE(file.data.isEmpty());
    EXPECT_EQ(QFileInfo(file.location().toLocalFile()).absolutePath(), QDir(folder).absolutePath());
    QFile stored(file.location().toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.size(), 100000);
    // An exact comparison: read, write and search for the owner, and no right at all for group or
    // others.
    EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions(), std::filesystem::perms::owner_all);
    // The file is handed over before metrics and completion. No response event appears, since the
    // recorder is not a data delegate here.
    EXPECT_EQ(task->events, QStringList({"downloaded Downloads", "metrics", "complete"}));
    EXPECT_EQ(QFile(std::get<Response<QUrl>>(*empty.result).location().toLocalFile()).size(), 0);

    // A link in place of the folder is not followed: the download fails.
    QTemporaryDir elsewhere;
    // The folder has to go with its contents, as a link can't be made where something already
    // exists.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    Outcome<DownloadResult> refused;
    loader.downloadTask(at("bytes?n=10"), refused.completion());
    ASSERT_TRUE(waitUntil([&] { return refused.result.has_value(); }));
    // Removes the link and not the folder it points to, and does so ahead of the checks below, so
    // that a failing one doesn't leave it to later tests.
    QFile::remove(folder);
    ASSERT_TRUE(std::holds_alternative<DataLoaderError>(*refused.result));
    EXPECT_THROW(std::rethrow_exception(std::get<DataLoaderError>(*refused.result).error), FileSystemError);
    // Nothing was written through the link before the download failed.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(DataLoaderTest, transportFailure)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const QUrl gone(QStringLiteral("https://127.0.0.1:%1/test/loader/bytes?n=1").arg(refusing.port()));
    Outcome<DataResult> data;
    loader.dataTask(QNetworkRequest(gone), data.completion());
    ASSERT_TRUE(waitUntil([&] { return data.result.has_value(); }));
    // With no HTTP answer at all the result is an error, unlike a 404, which is a response.
    ASSERT_TRUE(std::holds_alternative<DataLoaderError>(*data.result));
    EXPECT_THROW(std::rethrow_exception(std::get<DataLoaderError>(*data.result).error), URLError);
}

namespace {

// Counts the bytes a download wrote.
struct WriteCounter : DownloadDelegate
{
    // The total is cumulative, so it replaces the former value instead of being added to it.
    void didWriteData(QNetworkReply *, qint64, qint64 total, qint64) override { written = total; }
    qint64 written = 0;
};

// Must match the suite and test name below exactly: it is both the child's filter and the value
// its guard compares.
const char *const downloadFolderChild = "DataLoaderChild.takesTheDownloadFolder";

} // namespace

// The child's side: the download folder's first use in another process of the app.
TEST(DataLoaderChild, takesTheDownloadFolder)
{
    // In an ordinary run the variable doesn't hold this name and the test passes without doing
    // anything.
    if (qEnvironmentVariable("MIVORA_CHILD_TEST") != QLatin1String(downloadFolderChild))
        return;
    std::fprintf(stderr, "child took %s\n", qPrintable(DataLoader::downloadFolder()));
}

// Another process of the app that starts using the download folder leaves a
// download of this one under way whole, and a download this one has just
// finished for its taker; it removes only what is dead: a temporary nobody
// holds (a killed writer's) and a finished download left untaken for days.
TEST_F(DataLoaderTest, aSecondProcessLeavesThisOnesDownloadsAndRemovesOnlyDeadOnes)
{
    const QString folder = DataLoader::downloadFolder();
    // 4194304 bytes, of which the URL asks the server to hold after a quarter, 1048576.
    constexpr qint64 size = 4 * 1024 * 1024;
    auto counter = std::make_shared<WriteCounter>();
    Outcome<DownloadResult> download;
    const QUrl url = server().restBase().resolved(
        QUrl(QStringLiteral("test/bounds/sized/file.bin?bytes=%1&hold=%2").arg(size).arg(size / 4)));
    loader.downloadTask(QNetworkRequest(url), download.completion(), {}, counter);
    // A quarter written, the rest held back by the server.
    ASSERT_EQ(server().waitForLog(QStringLiteral("held"), 1, 30'000).size(), 1);
    // The server's log tells what it sent, not what was written here, so the counter must reach
    // the quarter before the child starts.
    ASSERT_TRUE(waitUntil([&] { return counter->written == size / 4; }));

    // Flushes before setting the time, since a later write of buffered bytes would make the file
    // new again. The file closes on return, so nobody holds it.
    const auto put = [&](const QString &name, std::optional<QDateTime> modified = {}) {
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("left") == 4 && file.flush());
        if (modified) {
            EXPECT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    };
    put(QStringLiteral(".deadAB%part"));
    // Differs from the next file in age only: two days is enough to be removed, just written is
    // not.
    put(QStringLiteral("Download_untaken.tmp"), QDateTime::currentDateTimeUtc().addDays(-2));
    put(QStringLiteral("Download_justFinished.tmp"));

    QProcessEnvironment environment = test::childEnvironment(QLatin1String(downloadFolderChild));
    // The test program gives each process folders of its own below the ones
    // it was given: the child takes this one's, as a second process of the app does.
    const QString own
        = QStringLiteral("/mivora-tests/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // With a cache of /c/mivora-tests/prog the child gets /c and adds the same ending itself;
    // unchanged, it would end up one level deeper, in a folder of its own.
    QString cache = environment.value(QStringLiteral("XDG_CACHE_HOME"));
    if (cache.endsWith(own))
        cache.chop(own.size());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child prints to stderr; merging the channels lets readAll find that line.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=") + QLatin1String(downloadFolderChild),
            QStringLiteral("--gtest_color=no")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // Shows that the child used this very folder. Had it used another, the download would have
    // survived without proving anything.
    ASSERT_TRUE(output.contains("child took " + QFile::encodeName(folder))) << output.toStdString();

    // Released only after the child has exited, so its whole run fell within the unfinished
    // download.
    server().releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return download.result.has_value(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(std::holds_alternative<Response<QUrl>>(*download.result))
        << "the download under way was ended by the other process";
    const QString downloaded = std::get<Response<QUrl>>(*download.result).location().toLocalFile();
    // The full size means that the quarter written before the child ran and the rest written after
    // it are in one file.
    EXPECT_EQ(QFileInfo(downloaded).size(), size);
    QFile::remove(downloaded);

    const QDir dir(folder);
    EXPECT_FALSE(dir.exists(QStringLiteral(".deadAB%part")));
    EXPECT_FALSE(dir.exists(QStringLiteral("Download_untaken.tmp")));
    EXPECT_TRUE(dir.exists(QStringLiteral("Download_justFinished.tmp")));
    QFile::remove(dir.filePath(QStringLiteral("Download_justFinished.tmp")));
}
