/*
 * Loads a QML scene into a window, keeps it redrawing and turns the times of its buffer swaps into
 * percentiles. Two counters run side by side: swaps, which decide when the run ends, and animation
 * steps, which number the calls to `drive`. The swap list is shared with the thread that reports
 * swaps, so a mutex guards it.
 */
#include "support/FrameTiming.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace mivora::bench {

// Nearest rank, so the result is always one of the values: for 10 values p95 gives ceil(9.5) = 10,
// the largest, and p50 gives the 5th. The clamp keeps p = 0 on the first value.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    const auto index
        = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[index];
}

FrameStats frameStats(const std::vector<double> &intervals)
{
    FrameStats stats;
    stats.frames = static_cast<int>(intervals.size());
    stats.p50Ms = percentile(intervals, 50);
    stats.p95Ms = percentile(intervals, 95);
    stats.maxMs = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    return stats;
}

FrameStats measureFrames(const QByteArray &qml, QSize size, int frames,
    const std::function<void(QQuickItem *root, int frame)> &drive, const FrameOptions &options)
{
    const int warmupFrames = options.warmupFrames;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // A local scheme: a network one makes the component load asynchronously.
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(options.properties));
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root) {
        std::fprintf(stderr, "frame timing: %s\n", qPrintable(component.errorString()));
        return {};
    }
    QQuickWindow window;
    window.resize(size);
    root->setParentItem(window.contentItem());
    root->setSize(size);

    // Swaps may be reported on the render thread.
    QMutex mutex;
    std::vector<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            QMutexLocker lock(&mutex);
            swaps.push_back(clock.nsecsElapsed());
        },
        Qt::DirectConnection);

    int frame = 0;
    // An interval needs two swaps, hence the extra one: 30 warm-up and 300 recorded frames take
    // 331 swaps, and the intervals ending at swaps 31 to 330 are the 300 kept.
    const int total = warmupFrames + frames + 1;
    // `drive` sees 0 at the first frame after the warm-up. The number is not capped at `frames`,
    // so a callback should test its last frame with >=.
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
        if (drive && frame >= warmupFrames)
            drive(root, frame - warmupFrames);
        ++frame;
    });
    // Queued, so that update() runs on the GUI thread even when the swap is reported on the render
    // thread.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { window.update(); }, Qt::QueuedConnection);

    window.show();
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 120000) {
        {
            // The lock ends with this block: the swap handler takes the same mutex, and could run
            // on this very thread inside processEvents.
            QMutexLocker lock(&mutex);
            if (static_cast<int>(swaps.size()) >= total)
                break;
        }
        if (options.finished && options.finished())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    window.hide();

    QMutexLocker lock(&mutex);
    std::vector<double> intervals;
    // A run ended early by the time limit or by `finished` gives fewer intervals, or none if it
    // never got past the warm-up.
    for (std::size_t i = static_cast<std::size_t>(warmupFrames) + 1; i < swaps.size(); ++i)
        intervals.push_back(static_cast<double>(swaps[i] - swaps[i - 1]) / 1e6);
    return frameStats(intervals);
}

void printFrameStats(const char *name, const FrameStats &stats)
{
    const std::string base(name);
    figure((base + "_frames").c_str(), stats.frames);
    figure((base + "_p50_ms").c_str(), stats.p50Ms);
    figure((base + "_max_ms").c_str(), stats.maxMs);
    figure((base + "_p95_ms").c_str(), stats.p95Ms);
}

} // namespace mivora::bench
