// What downloads on a session of their own cost, against the devserver over
// TLS: a first download opens its own connection to the service's host (a
// handshake) where it would have taken the API calls' warm one, so its time is
// printed beside a download on a warm connection, with the resident memory the
// first download added (the second session, its connection and the download's
// own set-up).
// Then a small API call beside attachment downloads from the same host, on
// loopback: its time alone (the median of 15 calls), then beside eight 1 MB
// downloads that trickle over about 3 s (five calls a round, the slowest of
// each; the median of three rounds), and when the last download of a round
// ended. The last line is
// `api_call_beside_downloads_ms` (the target: within 100 ms of
// `api_call_alone_ms`).
// Before that line, what arming a request with its transfer limits costs
// (idle time-out, body cap, and the read buffer that bounds what Qt holds
// ahead of the GUI thread): the GUI thread's CPU time for a 48 MB body and
// for a small answer, each bare and armed (medians, the two interleaved); and
// the 48 MB body's throughput bare, armed (TransferLimits::readBufferSize),
// and with a read buffer of 64 KiB and of 1 MiB alone, on loopback and over
// TLS from the devserver (medians, interleaved).
#include "network/NetworkService.h"
#include "network/TransferLimits.h"
#include "support/DevServerProcess.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int kDownloads = 8;
constexpr qsizetype kFileBytes = 1'000'000;
constexpr int kTrickleSteps = 30; // one every 100 ms: about 3 s a file
constexpr int kCalls = 5;
constexpr int kRounds = 3;
constexpr qsizetype kBigBytes = 48'000'000;
constexpr int kArmedRuns = 7;
constexpr int kSmallRuns = 41;

// On its own thread: /file/... trickles a 1 MB body over about 3 s, /big/...
// sends a 48 MB one at once, anything else answers a small JSON body at once.
class TrickleServer : public QTcpServer
{
public:
    std::atomic<int> downloadsStarted = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                answer(socket, head.split(' ').value(1));
            }
        });
    }

private:
    void answer(QTcpSocket *socket, const QByteArray &target)
    {
        if (target.startsWith("/big/")) {
            static const QByteArray big(kBigBytes, 'b');
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(kBigBytes) + "\r\n\r\n" + big);
            return;
        }
        if (!target.startsWith("/file/")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            return;
        }
        ++downloadsStarted;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(kFileBytes) + "\r\n\r\n");
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
            const qsizetype step = std::min(kFileBytes / kTrickleSteps + 1, kFileBytes - *sent);
            socket->write(QByteArray(step, 'd'));
            *sent += step;
            if (*sent >= kFileBytes)
                timer->deleteLater();
        });
        timer->start(100);
    }
};

// Spins the event loop until `done` holds.
template<class F> void spinUntil(F &&done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The time of the task `start()` gives, run to its end, in ms; negative when
// it threw (`what` names it in the message).
template<class Start> double timed(const char *what, Start start)
{
    bool done = false;
    bool ok = false;
    QElapsedTimer clock;
    clock.start();
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await start();
            ok = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s failed: %s\n", what, e.what());
        }
        done = true;
    };
    run();
    spinUntil([&] { return done; });
    return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// How a GET is read: bare, armed with the library's limits (its read buffer
// included), or with a read buffer of its own and nothing else.
enum class Reading { bare, armed, buffer64k, buffer1m };

struct Cost
{
    double cpuMs = 0; // the GUI thread's
    double mibPerSecond = 0;
};

// One GET of `url` read as it arrives (as the data loader reads), read `how`.
Cost costOfGet(QNetworkAccessManager &session, const QUrl &url, Reading how, bool &ok)
{
    const long long start = threadCpuNs();
    QElapsedTimer clock;
    clock.start();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = session.get(request);
    if (how == Reading::armed)
        TransferLimits {TransferLimits::defaultIdleTimeout, 64 * 1024 * 1024}.arm(reply);
    else if (how != Reading::bare)
        reply->setReadBufferSize(how == Reading::buffer64k ? 64 * 1024 : 1024 * 1024);
    qint64 received = 0;
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [&] { received += TransferLimits::read(*reply).size(); });
    spinUntil([&] { return reply->isFinished(); });
    received += TransferLimits::read(*reply).size();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ok = ok && reply->error() == QNetworkReply::NoError && received > 0;
    delete reply;
    return {double(threadCpuNs() - start) / 1e6, double(received) / (1024 * 1024) / seconds};
}

double cpuOfGet(QNetworkAccessManager &session, const QUrl &url, bool armed, bool &ok)
{
    return costOfGet(session, url, armed ? Reading::armed : Reading::bare, ok).cpuMs;
}

// The median throughput of each way of reading `url`, the ways interleaved.
std::vector<double> throughputs(QNetworkAccessManager &session, const QUrl &url, int runs, bool &ok)
{
    const Reading ways[] = {Reading::bare, Reading::armed, Reading::buffer64k, Reading::buffer1m};
    costOfGet(session, url, Reading::bare, ok); // the connection is up outside the measure
    std::vector<std::vector<double>> rates(std::size(ways));
    for (int i = 0; i < runs; ++i) {
        for (size_t way = 0; way < std::size(ways); ++way)
            rates[way].push_back(costOfGet(session, url, ways[way], ok).mibPerSecond);
    }
    std::vector<double> medians;
    for (std::vector<double> &each : rates)
        medians.push_back(median(each));
    return medians;
}

void printThroughputs(const char *where, const std::vector<double> &medians)
{
    const char *names[] = {"bare", "armed", "buffer_64kib", "buffer_1mib"};
    for (size_t way = 0; way < medians.size(); ++way)
        figure(QStringLiteral("body_48mb_%1_%2_mib_s")
                   .arg(QLatin1String(where), QLatin1String(names[way]))
                   .toUtf8()
                   .constData(),
            medians[way]);
}

double downloadOnce(AttachmentDownloader &downloader, const QUrl &url)
{
    return timed("download", [&] { return downloader.downloadFile(url); });
}

double apiCall(NetworkService &service, const QUrl &url)
{
    return timed(
        "API call", [&] { return service.fetch(PlainURL(url), HTTPMethod::get({}), DefaultRequest()); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;

    // First, while the download session has no connection yet.
    std::vector<double> tlsThroughputs;
    double firstDownloadMs = -1;
    double warmDownloadMs = -1;
    long sessionGrowthKb = 0;
    {
        DevServerProcess tlsServer({QStringLiteral("--quiet"), QStringLiteral("1")});
        if (!tlsServer.port()) {
            std::fprintf(stderr, "devserver did not start\n");
            return 1;
        }
        const QString base = tlsServer.origin() + QStringLiteral("/test/attachments/plain/");
        const auto service = std::make_shared<NetworkService>();
        QTemporaryDir tlsFolder;
        AttachmentDownloader downloader;
        downloader.setFolder(QUrl::fromLocalFile(tlsFolder.path()));
        // The API calls' connection is warm.
        ok = apiCall(*service, QUrl(base + QStringLiteral("api/call"))) >= 0;
        const long before = residentKb();
        firstDownloadMs = downloadOnce(downloader, QUrl(base + QStringLiteral("first/a.bin")));
        sessionGrowthKb = residentKb() - before;
        std::vector<double> warm;
        for (int i = 0; i < kCalls; ++i)
            warm.push_back(downloadOnce(downloader, QUrl(base + QStringLiteral("warm/%1.bin").arg(i))));
        warmDownloadMs = median(warm);
        ok = ok && firstDownloadMs >= 0 && *std::min_element(warm.begin(), warm.end()) >= 0;

        QNetworkAccessManager session;
        tlsThroughputs = throughputs(session,
            QUrl(tlsServer.origin() + QStringLiteral("/test/bounds/sized/big.bin?bytes=%1").arg(kBigBytes)),
            kArmedRuns, ok);
    }

    QThread serverThread;
    auto *server = new TrickleServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server, [&] { port = server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0; },
        Qt::BlockingQueuedConnection);
    if (!port) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QUrl api(origin + QStringLiteral("/api/session"));
    const auto service = std::make_shared<NetworkService>();
    QTemporaryDir folder;
    AttachmentDownloader downloader;
    downloader.setFolder(QUrl::fromLocalFile(folder.path()));

    ok = apiCall(*service, api) >= 0 && ok; // the connection is up outside the measure
    std::vector<double> alone;
    for (int i = 0; i < kRounds * kCalls; ++i) {
        const double ms = apiCall(*service, api);
        ok = ok && ms >= 0;
        alone.push_back(ms);
    }

    std::vector<double> beside;
    std::vector<double> lastEnds;
    for (int round = 0; round < kRounds; ++round) {
        const int startedBefore = server->downloadsStarted;
        int ended = 0;
        double lastEnd = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kDownloads; ++i) {
            auto run = [&](QUrl url) -> QCoro::Task<> {
                try {
                    co_await downloader.downloadFile(url);
                } catch (const std::exception &e) {
                    ok = false;
                    std::fprintf(stderr, "download failed: %s\n", e.what());
                }
                lastEnd = double(clock.nsecsElapsed()) / 1e6;
                ++ended;
            };
            run(QUrl(origin + QStringLiteral("/file/%1/%2.bin").arg(round).arg(i)));
        }
        // The downloads hold their connections (a session opens six to a host).
        spinUntil([&] { return server->downloadsStarted - startedBefore >= 6; });
        double slowest = 0;
        for (int i = 0; i < kCalls; ++i) {
            const double ms = apiCall(*service, api);
            ok = ok && ms >= 0;
            slowest = std::max(slowest, ms);
        }
        beside.push_back(slowest);
        spinUntil([&] { return ended == kDownloads; });
        lastEnds.push_back(lastEnd);
    }

    QNetworkAccessManager session;
    const QUrl big(origin + QStringLiteral("/big/body.bin"));
    cpuOfGet(session, big, false, ok); // the connection is up outside the measure
    std::vector<double> bigBare, bigArmed, smallBare, smallArmed;
    for (int i = 0; i < kArmedRuns; ++i) {
        bigBare.push_back(cpuOfGet(session, big, false, ok));
        bigArmed.push_back(cpuOfGet(session, big, true, ok));
    }
    for (int i = 0; i < kSmallRuns; ++i) {
        smallBare.push_back(cpuOfGet(session, api, false, ok));
        smallArmed.push_back(cpuOfGet(session, api, true, ok));
    }
    const std::vector<double> loopbackThroughputs = throughputs(session, big, kArmedRuns, ok);

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    std::printf("calls_succeeded: %s\n", ok ? "yes" : "no");
    figure("tls_first_download_own_connection_ms", firstDownloadMs);
    figure("tls_download_warm_connection_ms", warmDownloadMs);
    figure("first_download_rss_growth_kb", double(sessionGrowthKb));
    figure("last_download_end_ms", median(lastEnds));
    figure("api_call_alone_ms", median(alone));
    figure("body_48mb_bare_cpu_ms", median(bigBare));
    figure("body_48mb_armed_cpu_ms", median(bigArmed));
    figure("small_answer_bare_cpu_ms", median(smallBare));
    figure("small_answer_armed_cpu_ms", median(smallArmed));
    printThroughputs("loopback", loopbackThroughputs);
    printThroughputs("tls", tlsThroughputs);
    figure("api_call_beside_downloads_ms", median(beside));
    return ok ? 0 : 1;
}
