// Every kind of request the library makes ends against a server that sends
// without end, declares a body far too large, or stalls after the head: the
// API call in both forms, the upload's answer, a data task, an attachment
// download and a product picture. How long each took, what the process grew
// by and what was left on disk are bounded, not only the outcome; also while
// the thread that reads the body is held; and a body at its cap still ends
// whole, however its reader reads.
#include "network/APIError.h"
#include "network/DataLoader.h"
#include "network/FileUploadService.h"
#include "network/NetworkService.h"
#include "network/TransferLimits.h"
#include "network/URLError.h"
#include "support/DevServer.h"
#include "support/ResidentMemory.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "ui/RemoteImage.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <unistd.h>

using namespace mivora;
using namespace mivora::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The most resident memory this process reached while `hold` ran on this
// thread, which takes no event meanwhile; sampled every few milliseconds.
qint64 peakWhileHeld(std::chrono::milliseconds hold)
{
    QElapsedTimer clock;
    clock.start();
    qint64 peak = residentBytes();
    while (clock.elapsed() < hold.count()) {
        ::usleep(5000);
        peak = std::max(peak, residentBytes());
    }
    return peak;
}

// The bytes of the files under `path`.
qint64 bytesUnder(const QString &path)
{
    qint64 total = 0;
    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        total += QFileInfo(files.next()).size();
    return total;
}

QStringList filesUnder(const QString &path)
{
    QStringList found;
    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << files.next();
    return found;
}

// How a request ended: "timeout", "over cap" (from the limits' error), "failed"
// (a picture shows no error), or anything else as its text.
struct Ending
{
    bool done = false;
    QString how;
    qint64 bytes = -1; // the body bytes it gave (an answer's, a file's), when it tells
};

QString howOf(const URLError &error)
{
    if (error.code() == QNetworkReply::TimeoutError)
        return QStringLiteral("timeout");
    if (error.code() == QNetworkReply::UnknownContentError)
        return QStringLiteral("over cap");
    return error.debugDescription();
}

QString howOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        return howOf(e);
    } catch (const Error &e) {
        return e.localizedDescription();
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}

} // namespace

class BoundedTransferTest : public DevServerTest
{
protected:
    // The stalls' idle time-out; the other shapes keep their own (30 or 60 s),
    // so that only their cap can end them, however loaded the machine.
    static constexpr std::chrono::milliseconds idle {1000};

    void SetUp() override
    {
        DevServerTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        downloader.setFolder(QUrl::fromLocalFile(folder.path()));
    }
    void TearDown() override
    {
        TransferLimits::setIdleTimeoutForTesting(std::nullopt);
        server().control({{"uploadAnswer", QJsonValue::Null}});
    }

    // The answer {shape, bytes, unsized, hold} of devserver/routes/bounds.js at a route of its own.
    QUrl route(const QJsonObject &answer, const QString &name = QStringLiteral("file.bin")) const
    {
        QUrl url = server().restBase().resolved(QUrl(
            QStringLiteral("test/bounds/%1/%2").arg(answer.value(QLatin1String("shape")).toString(), name)));
        QUrlQuery query;
        for (const QString &option :
            {QStringLiteral("bytes"), QStringLiteral("unsized"), QStringLiteral("hold")}) {
            if (answer.contains(option))
                query.addQueryItem(option, answer.value(option).toVariant().toString());
        }
        url.setQuery(query);
        return url;
    }

    // One kind of request, started against `url`, or for the upload, with the
    // upload's answer told to be `answer`; its ending fills in later.
    struct Path
    {
        const char *name;
        qint64 cap; // the body bytes it may hold or write
        std::function<std::shared_ptr<Ending>(const QUrl &url, const QJsonObject &answer)> start;
    };

    QList<Path> paths()
    {
        return {
            {"API call", TransferLimits::maxAnswerSize,
                [this](const QUrl &url, const QJsonObject &) {
                    auto ending = std::make_shared<Ending>();
                    [](std::shared_ptr<NetworkService> service, QUrl url,
                        std::shared_ptr<Ending> ending) -> QCoro::Task<> {
                        try {
                            // Awaited as named tasks: GCC 12 may destroy an argument
                            // temporary of a co_await expression twice.
                            auto fetching
                                = service->fetch(PlainURL(url), HTTPMethod::get({}), DefaultRequest());
                            const std::optional<QByteArray> answer = co_await std::move(fetching);
                            ending->bytes = answer ? answer->size() : 0;
                            ending->how = QStringLiteral("an answer");
                        } catch (...) {
                            ending->how = howOf(std::current_exception());
                        }
                        ending->done = true;
                    }(service, url, ending);
                    return ending;
                }},
            // The renewal's form: a POST with a JSON body.
            {"API call, callback form (POST)", TransferLimits::maxAnswerSize,
                [this](const QUrl &url, const QJsonObject &) {
                    auto ending = std::make_shared<Ending>();
                    boost::json::object body;
                    body["refresh"] = "r";
                    service->fetchAny(PlainURL(url),
                        HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, body),
                        eraseRequest(DefaultRequest()), nullptr, [ending](APIResponse<std::any> response) {
                            const QString text = response.description();
                            if (const std::optional<std::any> value = response.value()) {
                                ending->bytes = std::any_cast<QByteArray>(*value).size();
                                ending->how = QStringLiteral("an answer");
                            } else {
                                ending->how = text.contains(QLatin1String("No data moved"))
                                    ? QStringLiteral("timeout")
                                    : text.contains(QLatin1String("bytes allowed"))
                                    ? QStringLiteral("over cap")
                                    : text;
                            }
                            ending->done = true;
                        });
                    return ending;
                }},
            {"upload's answer", TransferLimits::maxAnswerSize,
                [this](const QUrl &, QJsonObject answer) {
                    answer.insert(QStringLiteral("status"), 200);
                    server().control({{"uploadAnswer", answer}});
                    auto ending = std::make_shared<Ending>();
                    [](std::shared_ptr<Ending> ending) -> QCoro::Task<> {
                        try {
                            auto uploading = FileUploadService::upload({QByteArray(1000, 'u'),
                                QStringLiteral("a.txt"), QStringLiteral("text/plain")});
                            co_await std::move(uploading);
                            ending->how = QStringLiteral("an answer");
                        } catch (...) {
                            ending->how = howOf(std::current_exception());
                        }
                        ending->done = true;
                    }(ending);
                    return ending;
                }},
            {"data task", 4 * MiB,
                [this](const QUrl &url, const QJsonObject &) {
                    auto ending = std::make_shared<Ending>();
                    loader.maxDataSize = 4 * MiB;
                    loader.dataTask(
                        QNetworkRequest(url),
                        [ending](DataResult result) {
                            const auto *failed = std::get_if<DataLoaderError>(&result);
                            ending->how = failed ? howOf(failed->error) : QStringLiteral("an answer");
                            if (!failed)
                                ending->bytes = std::get<Response<QByteArray>>(result).value.size();
                            ending->done = true;
                        },
                        {}, counter);
                    return ending;
                }},
            {"attachment download", 4 * MiB,
                [this](const QUrl &url, const QJsonObject &) {
                    downloader.maxFileSize = 4 * MiB;
                    auto ending = std::make_shared<Ending>();
                    [](AttachmentDownloader *downloader, QUrl url,
                        std::shared_ptr<Ending> ending) -> QCoro::Task<> {
                        try {
                            auto downloading = downloader->downloadFile(url);
                            const DownloadedFile file = co_await std::move(downloading);
                            ending->bytes = QFileInfo(file.url.toLocalFile()).size();
                            QFile::remove(file.url.toLocalFile());
                            ending->how = QStringLiteral("a file");
                        } catch (...) {
                            ending->how = howOf(std::current_exception());
                        }
                        ending->done = true;
                    }(&downloader, url, ending);
                    return ending;
                }},
            {"attachment download of a declared size", qint64(downloader.fileCap(200'000)),
                [this](const QUrl &url, const QJsonObject &) {
                    auto ending = std::make_shared<Ending>();
                    [](AttachmentDownloader *downloader, QUrl url,
                        std::shared_ptr<Ending> ending) -> QCoro::Task<> {
                        try {
                            auto downloading = downloader->downloadFile(url, 200'000);
                            const DownloadedFile file = co_await std::move(downloading);
                            ending->bytes = QFileInfo(file.url.toLocalFile()).size();
                            QFile::remove(file.url.toLocalFile());
                            ending->how = QStringLiteral("a file");
                        } catch (...) {
                            ending->how = howOf(std::current_exception());
                        }
                        ending->done = true;
                    }(&downloader, url, ending);
                    return ending;
                }},
            // The cap of the largest bitmap a picture may decode to.
            {"product picture", 64 * MiB,
                [this](const QUrl &url, const QJsonObject &) {
                    picture = std::make_unique<RemoteImage>();
                    picture->setSource(url);
                    auto ending = std::make_shared<Ending>();
                    QObject::connect(picture.get(), &RemoteImage::statusChanged, picture.get(),
                        [image = picture.get(), ending] {
                            if (image->status() == RemoteImage::Status::Loading)
                                return;
                            ending->how
                                = image->status() == RemoteImage::Status::Error && image->image().isNull()
                                ? QStringLiteral("failed")
                                : QStringLiteral("status %1").arg(int(image->status()));
                            ending->done = true;
                        });
                    return ending;
                }},
        };
    }

    QTemporaryDir folder;
    AttachmentDownloader downloader;
    DataLoader loader;
    std::shared_ptr<NetworkService> service = std::make_shared<NetworkService>();
    std::unique_ptr<RemoteImage> picture;

    // Counts what a data task hands on.
    struct Counter : DataDelegate
    {
        void didReceiveData(QNetworkReply *, const QByteArray &data) override { received += data.size(); }
        qint64 received = 0;
    };
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

TEST_F(BoundedTransferTest, everyRequestEndsWithinItsLimits)
{
    const struct
    {
        const char *shape;
        const char *how; // the picture shows no error: "failed"
    } shapes[] = {
        {"endless", "over cap"}, // no length, bytes as fast as they are taken
        {"declared", "over cap"}, // a length of 1 TB: refused at the head
        {"stall", "timeout"}, // the head and 10 of 1000 bytes, then nothing
    };
    const QString downloads = DataLoader::downloadFolder();
    const QStringList downloadsBefore = filesUnder(downloads);
    const QStringList bodiesBefore = filesUnder(FileUploadService::temporaryFolder());
    for (const Path &path : paths()) {
        for (const auto &shape : shapes) {
            const QString what
                = QStringLiteral("%1, %2").arg(QLatin1String(path.name), QLatin1String(shape.shape));
            SCOPED_TRACE(what.toStdString());
            counter->received = 0;
            const bool stalls = QLatin1String(shape.shape) == QLatin1String("stall");
            TransferLimits::setIdleTimeoutForTesting(stalls ? std::optional(idle) : std::nullopt);
            const qint64 before = residentBytes();
            qint64 peak = before;
            const qint64 onDiskBefore = bytesUnder(downloads);
            qint64 mostOnDisk = 0;
            QElapsedTimer clock;
            clock.start();
            const QJsonObject answer {{"shape", QLatin1String(shape.shape)}};
            const std::shared_ptr<Ending> ending = path.start(route(answer), answer);
            ASSERT_TRUE(waitUntil(
                [&] {
                    peak = std::max(peak, residentBytes());
                    mostOnDisk = std::max(
                        mostOnDisk, bytesUnder(downloads) - onDiskBefore + bytesUnder(folder.path()));
                    return ending->done;
                },
                std::chrono::seconds(60)))
                << "still running after " << clock.elapsed() << " ms";
            const qint64 took = clock.elapsed();

            const QString expected = QLatin1String(path.name) == QLatin1String("product picture")
                ? QStringLiteral("failed")
                : QLatin1String(shape.how);
            EXPECT_EQ(ending->how.toStdString(), expected.toStdString());
            // Time: a stall ends at its idle time-out, not before; the others at once.
            if (stalls) {
                EXPECT_GE(took, idle.count() - 50);
            }
            EXPECT_LT(took, 30'000);
            // Memory: what a body may hold, in a few copies at most (its buffer grows by doubling).
            EXPECT_LT(peak - before, 3 * path.cap + 64 * MiB + freedBlocksKept)
                << (peak - before) / MiB << " MiB more";
            if (QLatin1String(path.name) == QLatin1String("data task")) {
                EXPECT_LE(counter->received, path.cap);
                if (QLatin1String(shape.shape) == QLatin1String("declared")) {
                    EXPECT_EQ(counter->received, 0) << "refused at its head";
                }
            }
            // Disk: no more than the file's cap while it ran, nothing once it ended.
            EXPECT_LE(mostOnDisk, path.cap + MiB);
            EXPECT_EQ(filesUnder(downloads), downloadsBefore);
            EXPECT_EQ(filesUnder(folder.path()), QStringList());
            EXPECT_EQ(filesUnder(FileUploadService::temporaryFolder()), bodiesBefore);
            // Nothing held on: no task runs, no picture is kept.
            EXPECT_EQ(loader.taskCount(), 0);
            if (picture) {
                EXPECT_TRUE(picture->image().isNull());
            }
            picture.reset();
        }
    }
}

// The thread that reads the body is held for a while (a long layout, a frame
// drawn in software, the host's own work) as the answer streams in, without
// end or declaring a length far past the cap (the head arrives while the
// thread is held, so it cannot refuse it yet): what Qt holds for the request
// meanwhile is bounded by its read buffer, not by how long the thread is
// away; and the request still ends over its cap once the thread is back.
TEST_F(BoundedTransferTest, whatQtHoldsStaysSmallWhileTheReadingThreadIsHeld)
{
    constexpr std::chrono::milliseconds held {2000};
    // The read buffer, the TLS and socket buffers; a few times over.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 allowed = 12 * MiB; // its shadow and red zones
#else
    constexpr qint64 allowed = 8 * MiB;
#endif
    QStringList table;
    for (const Path &path : paths()) {
        for (const char *shape : {"endless", "declared"}) {
            const QString what = QStringLiteral("%1, %2").arg(QLatin1String(path.name), QLatin1String(shape));
            SCOPED_TRACE(what.toStdString());
            server().restartLog();
            const QJsonObject answer {{"shape", QLatin1String(shape)}, {"hold", "head"}};
            const std::shared_ptr<Ending> ending = path.start(route(answer), answer);
            // The request is at the server, its answer waiting: held from here.
            ASSERT_EQ(server().waitForLog(QStringLiteral("held"), 1, 30'000).size(), 1);
            const qint64 before = residentBytes();
            server().releaseHeld();
            const qint64 peakHeld = peakWhileHeld(held);
            qint64 peak = peakHeld;
            ASSERT_TRUE(waitUntil(
                [&] {
                    peak = std::max(peak, residentBytes());
                    return ending->done;
                },
                std::chrono::seconds(60)));
            const QString expected = QLatin1String(path.name) == QLatin1String("product picture")
                ? QStringLiteral("failed")
                : QStringLiteral("over cap");
            EXPECT_EQ(ending->how.toStdString(), expected.toStdString());
            EXPECT_LT(peakHeld - before, allowed) << (peakHeld - before) / MiB << " MiB more while held";
            table << QStringLiteral("%1 | %2 MiB while held | %3 MiB at most")
                         .arg(what, -45)
                         .arg(double(peakHeld - before) / MiB, 6, 'f', 1)
                         .arg(double(peak - before) / MiB, 6, 'f', 1);
            picture.reset();
            EXPECT_EQ(loader.taskCount(), 0);
        }
    }
    std::printf("resident growth, the reading thread held %lld ms:\n%s\n", qlonglong(held.count()),
        qPrintable(table.join(u'\n')));
}

// A reader that takes the body only once the reply finished (the API calls,
// the upload's answer) and one that takes each chunk (data tasks, downloads)
// both get a body of exactly their cap whole, with or without its length
// declared, however much larger than the read buffer it is; one byte more
// fails as over the cap.
TEST_F(BoundedTransferTest, aBodyAtItsCapEndsWholeAndOneByteMoreIsOverIt)
{
    // A stall would end at this time-out; a body that moves never reaches it.
    TransferLimits::setIdleTimeoutForTesting(std::chrono::milliseconds(5000));
    for (const Path &path : paths()) {
        // A picture shows no reason for its failure.
        if (QLatin1String(path.name) == QLatin1String("product picture"))
            continue;
        const struct
        {
            qint64 bytes;
            bool unsized;
        } bodies[] = {{path.cap, false}, {path.cap, true}, {path.cap + 1, true}};
        for (const auto &body : bodies) {
            const QString what = QStringLiteral("%1, %2 bytes%3")
                                     .arg(QLatin1String(path.name))
                                     .arg(body.bytes)
                                     .arg(body.unsized ? QStringLiteral(", no length") : QString());
            SCOPED_TRACE(what.toStdString());
            counter->received = 0;
            QJsonObject answer {{"shape", "sized"}, {"bytes", double(body.bytes)}};
            if (body.unsized)
                answer.insert(QStringLiteral("unsized"), 1);
            const std::shared_ptr<Ending> ending = path.start(route(answer), answer);
            ASSERT_TRUE(waitUntil([&] { return ending->done; }, std::chrono::seconds(60)));
            if (body.bytes > path.cap) {
                EXPECT_EQ(ending->how.toStdString(), "over cap");
                continue;
            }
            EXPECT_NE(ending->how.toStdString(), "over cap");
            EXPECT_NE(ending->how.toStdString(), "timeout");
            // The upload's answer is no JSON: it fails to decode, whole.
            if (QLatin1String(path.name) != QLatin1String("upload's answer")) {
                EXPECT_EQ(ending->bytes, body.bytes) << ending->how.toStdString();
            }
        }
    }
}
