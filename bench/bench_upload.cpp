// The file upload of a 50 MB file to the devserver (started here): how much
// our resident memory grows while it runs (the body is streamed from its file,
// never held a second time) and its time against curl uploading the same file
// to the same endpoint. The last line is `upload_rss_growth_mb` (the target
// is at most 8).
#include "network/FileUploadService.h"
#include "support/DevServerProcess.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr qsizetype kFileBytes = 50'000'000;
constexpr int kRuns = 3;

struct Upload
{
    bool ok = false;
    double ms = 0;
    long peakGrowthKb = 0;
};

// One upload, run to its end; the resident memory is sampled meanwhile.
Upload uploadOnce(const QByteArray &data)
{
    Upload result;
    resetPeakResident();
    const long before = residentKb();
    long peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKb()); });
    sampler.start(5);

    bool done = false;
    QElapsedTimer clock;
    clock.start();
    auto task = [&]() -> QCoro::Task<> {
        auto call = FileUploadService::upload(
            {data, QStringLiteral("bench.bin"), QStringLiteral("application/octet-stream")});
        try {
            const FileUploadOutput output = co_await std::move(call);
            result.ok = !output.fileUrl.isEmpty();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "upload failed: %s\n", e.what());
        }
        done = true;
    };
    task();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    sampler.stop();
    peak = std::max({peak, residentKb(), peakResidentKb()});
    result.peakGrowthKb = peak - before;
    return result;
}

// curl posting the same bytes as the one part "file"; its wall time in ms.
std::optional<double> curlOnce(const DevServerProcess &server, const QString &path)
{
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
        {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("--cacert"),
            server.certificatePath(), QStringLiteral("-F"),
            QStringLiteral("file=@%1;type=application/octet-stream").arg(path), server.origin() + "/upload"});
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return std::nullopt;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DevServerProcess server({QStringLiteral("--quiet"), QStringLiteral("1")});
    if (!server.port()) {
        std::fprintf(stderr, "devserver did not start\n");
        return 1;
    }
    qputenv("MIVORA_SERVICE_URL", server.origin().toUtf8());

    QByteArray data(kFileBytes, Qt::Uninitialized);
    QRandomGenerator generator(16);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / qsizetype(sizeof(quint32)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return 1;
    file.close();

    // A small upload first: TLS, the session and the worker threads are set up outside the measure.
    if (!uploadOnce(QByteArray(1024, 'w')).ok) {
        std::fprintf(stderr, "warm-up upload failed\n");
        return 1;
    }

    double oursMs = 1e300;
    long growthKb = 0;
    bool ok = true;
    for (int i = 0; i < kRuns; ++i) {
        const Upload run = uploadOnce(data);
        ok = ok && run.ok;
        oursMs = std::min(oursMs, run.ms);
        growthKb = std::max(growthKb, run.peakGrowthKb);
    }
    double curlMs = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<double> ms = curlOnce(server, path);
        if (!ms) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlMs = std::min(curlMs, *ms);
    }

    std::printf("upload_bytes: %lld\n", static_cast<long long>(kFileBytes));
    std::printf("uploads_succeeded: %s\n", ok ? "yes" : "no");
    figure("ours_upload_ms", oursMs);
    figure("curl_upload_ms", curlMs);
    figure("upload_time_vs_curl", oursMs / curlMs);
    figure("upload_rss_growth_mb", double(growthKb) / 1024.0);
    return ok ? 0 : 1;
}
