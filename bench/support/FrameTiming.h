#pragma once

// Frame timing of Qt Quick scenes: shows a QML scene in a window, keeps it
// rendering and records the interval between consecutive frames (buffer
// swaps). Run it under a display with real GL (xvfb-run, as the tests do);
// the figures are wall-clock intervals, so compare them on one machine.

#include <QByteArray>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <vector>

class QQuickItem;

namespace mivora::bench {

struct FrameStats
{
    int frames = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double maxMs = 0;
};

// The `p`-th percentile (0..100) of `values`, nearest rank; 0 for none.
double percentile(std::vector<double> values, double p);

// The figures of these frame intervals (milliseconds).
FrameStats frameStats(const std::vector<double> &intervals);

struct FrameOptions
{
    // Frames drawn before the recorded ones, for the scene to settle.
    int warmupFrames = 30;
    // The root's initial properties.
    QVariantMap properties;
    // Ends the run before all frames are drawn once it holds (checked between frames).
    std::function<bool()> finished;
};

// Shows `qml` (a QML document; it may import MivoraChat) in a window of
// `size`, waits for it to settle, then records `frames` intervals. Before
// each recorded frame `drive(root, frame)` may change the scene; the window
// is asked to redraw after every frame, so a static scene measures the cost
// of drawing it. Needs a QGuiApplication; GUI thread.
FrameStats measureFrames(const QByteArray &qml, QSize size, int frames,
    const std::function<void(QQuickItem *root, int frame)> &drive = {}, const FrameOptions &options = {});

// Prints "<name>_p95_ms: value" and friends as figure lines.
void printFrameStats(const char *name, const FrameStats &stats);

} // namespace mivora::bench
