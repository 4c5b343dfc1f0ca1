/*
 * Helpers for measuring a scene against a reference: a plain list to compare with, the running of
 * both sides in pairs, and the printing of their figures. The pairing carries through to the end,
 * since run i of one side is divided by run i of the other.
 */
#include "support/Reference.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace mivora::bench {

// `role` is pasted unquoted after "model.", so it must be a valid QML property name. The document
// sets no model; the caller has to supply one.
QByteArray plainListQml(QSize size, const QString &role, bool atEnd)
{
    return QStringLiteral(R"(
        import QtQuick
        ListView {
            width: %1
            height: %2
            delegate: Text {
                required property var model
                width: ListView.view.width
                padding: 8
                text: model.%3 ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            Component.onCompleted: if (%4) positionViewAtEnd()
        }
    )")
        .arg(size.width())
        .arg(size.height())
        .arg(role, atEnd ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// Takes the first argument that is a positive whole number and passes over others: "fast 0 5"
// gives 5.
int pairsArgument(int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool number = false;
        const int pairs = arguments.at(i).toInt(&number);
        if (number && pairs > 0)
            return pairs;
    }
    return fallback;
}

// The order flips with each pair so that a slow drift of the machine does not always fall on the
// same side: three pairs run ours, reference, reference, ours, ours, reference.
void alternate(int pairs, const std::function<void()> &ours, const std::function<void()> &reference)
{
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            ours();
            reference();
        } else {
            reference();
            ours();
        }
    }
}

// The median of the ratios, not the ratio of the medians: 10, 20, 30 against 10, 10, 20 gives 1, 2
// and 1.5, so 1.5. Pairs with a zero reference, as from a run without intervals, are left out.
double medianRatio(const std::vector<double> &ours, const std::vector<double> &reference)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
        if (reference[i] > 0)
            ratios.push_back(ours[i] / reference[i]);
    }
    return ratios.empty() ? 0 : median(ratios);
}

void printFrameRuns(const std::string &name, const std::vector<FrameStats> &runs)
{
    std::vector<double> frames;
    std::vector<double> p50;
    std::vector<double> p95;
    double max = 0;
    // The maximum is the worst frame of all runs, while the other figures are medians over the
    // runs, so one bad run shows only there.
    for (const FrameStats &run : runs) {
        frames.push_back(run.frames);
        p50.push_back(run.p50Ms);
        p95.push_back(run.p95Ms);
        max = std::max(max, run.maxMs);
    }
    if (runs.empty())
        return;
    figure((name + "_frames").c_str(), median(frames));
    figure((name + "_p50_frame_ms").c_str(), median(p50));
    figure((name + "_max_frame_ms").c_str(), max);
    figure((name + "_p95_frame_ms").c_str(), median(p95));
}

void printFrameComparison(const std::string &ours, const std::vector<FrameStats> &oursRuns,
    const std::string &reference, const std::vector<FrameStats> &referenceRuns, const std::string &ratio)
{
    printFrameRuns(ours, oursRuns);
    printFrameRuns(reference, referenceRuns);
    const auto p95 = [](const std::vector<FrameStats> &runs) {
        std::vector<double> values;
        for (const FrameStats &run : runs)
            values.push_back(run.p95Ms);
        return values;
    };
    // Printed after both sides' figures, so the ratio is the last line.
    figure(ratio.c_str(), medianRatio(p95(oursRuns), p95(referenceRuns)));
}

} // namespace mivora::bench
