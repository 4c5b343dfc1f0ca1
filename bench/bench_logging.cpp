// Cost of a log call on the calling thread (the append runs later on the GUI
// thread), next to the bare cost of posting one call to the GUI thread; the
// cost of reading the displayed events after each append; one text export.
#include "logging/ChatLogger.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace mivora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int calls = 100000;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void drainUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString message = QStringLiteral("Socket event received: message");

    // Reference: one bare queued call posted to the GUI thread.
    int delivered = 0;
    double referenceUs = 0;
    std::thread([&] {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            QMetaObject::invokeMethod(&app, [&delivered] { ++delivered; }, Qt::QueuedConnection);
        referenceUs = microsecondsSince(start) / calls;
    }).join();
    drainUntil([&] { return delivered == calls; });

    // Reading the displayed events right after each append, early and late.
    ChatLogger growing(QStringLiteral("Growing"));
    constexpr int cycles = 20000;
    double earlyAccessNs = 0;
    double lateAccessNs = 0;
    qsizetype sink = 0;
    for (int i = 0; i < cycles; ++i) {
        growing.info(message);
        drainUntil([&] { return growing.displayedCount() == i + 1; });
        const auto start = Clock::now();
        const QList<LogEvent> shown = growing.displayedLogs();
        sink += shown.size() + growing.displayedAt(shown.size() - 1).message().size();
        const double ns = microsecondsSince(start) * 1000;
        if (i < 1000)
            earlyAccessNs += ns;
        else if (i >= cycles - 1000)
            lateAccessNs += ns;
    }

    ChatLogger logger(QStringLiteral("Bench"));
    double workerUs = 0;
    std::thread([&] {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            logger.info(message);
        workerUs = microsecondsSince(start) / calls;
    }).join();

    const auto mainStart = Clock::now();
    for (int i = 0; i < calls; ++i)
        logger.debug(message);
    const double mainUs = microsecondsSince(mainStart) / calls;

    const auto drainStart = Clock::now();
    drainUntil([&] { return logger.displayedCount() == 2 * calls; });
    const double drainMs = microsecondsSince(drainStart) / 1000;

    const auto blobStart = Clock::now();
    const QString blob = logger.blob();
    const double blobMs = microsecondsSince(blobStart) / 1000;

    std::printf("reference_post_us: %.3f\n", referenceUs);
    std::printf("main_thread_call_us: %.3f\n", mainUs);
    std::printf("gui_thread_appends_ms: %.1f\n", drainMs);
    std::printf("displayed_access_at_1k_events_ns: %.1f\n", earlyAccessNs / 1000);
    std::printf("displayed_access_at_20k_events_ns: %.1f\n", lateAccessNs / 1000);
    std::printf("blob_ms: %.1f\n", blobMs);
    std::printf("blob_bytes: %lld\n", static_cast<long long>(blob.toUtf8().size() + (sink & 0)));
    std::printf("log_call_us: %.3f\n", workerUs);
    return 0;
}
