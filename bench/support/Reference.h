#pragma once

// What each screen benchmark measures beside its screen: a reference a Qt
// developer would write without the library, shown in the same process, in a
// window of the same size, driven by the same script and timed the same way.
// The two run in turn, so that a change of the machine's load hits both
// alike, and the ratio of the two is the figure that compares the library,
// not the machine.

#include "support/FrameTiming.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace mivora::bench {

// A plain ListView of `size` with one plain Text per row, wrapped at the
// list's width, showing the model's `role` (nothing where a row has none).
// Its model is the root's initial property "model". `atEnd`: it opens at its
// last row, as a chat does.
QByteArray plainListQml(QSize size, const QString &role, bool atEnd = false);

// How many pairs of runs: the first command-line argument that is a positive
// number, else `fallback`. After the application is made.
int pairsArgument(int fallback = 3);

// Runs `ours` and `reference` `pairs` times each, in turn; which of the two
// goes first alternates from one pair to the next.
void alternate(int pairs, const std::function<void()> &ours, const std::function<void()> &reference);

// The median over the pairs of ours[i] / reference[i].
double medianRatio(const std::vector<double> &ours, const std::vector<double> &reference);

// Prints "<name>_frames", "<name>_p50_frame_ms", "<name>_max_frame_ms" and
// "<name>_p95_frame_ms" of `runs`: the medians over the runs, the largest max.
void printFrameRuns(const std::string &name, const std::vector<FrameStats> &runs);

// Prints the frame figures of ours and of the reference, then `ratio`: the
// median over the pairs of ours' p95 frame over the reference's.
void printFrameComparison(const std::string &ours, const std::vector<FrameStats> &oursRuns,
    const std::string &reference, const std::vector<FrameStats> &referenceRuns, const std::string &ratio);

} // namespace mivora::bench
