// Writing and reading 100,000 ISO 8601 dates: ours (Iso8601) against
// QDateTime::toString / fromString(Qt::ISODateWithMs) on the same texts.
#include "core/Iso8601.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

using namespace mivora;

namespace {

constexpr int count = 100'000;
constexpr int rounds = 5;

// Best of `rounds` runs, in nanoseconds per date.
double best(const std::function<void()> &run)
{
    double bestNs = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto ns
            = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        bestNs = std::min(bestNs, ns / count);
    }
    return bestNs;
}

} // namespace

int main()
{
    setenv("TZ", "Europe/Moscow", 1);
    tzset();

    QRandomGenerator rng(42);
    const qint64 lo = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 hi = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QList<QDateTime> dates;
    dates.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 ms = lo + qint64(rng.bounded(double(hi - lo)));
        // Half in UTC (written with "Z"), half in local time (written with an offset).
        dates.append(i % 2 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                           : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
    }

    // Writing: ours in the user's zone against Qt writing the same local time.
    QStringList texts(count);
    const double writeOurs = best([&] {
        for (int i = 0; i < count; ++i)
            texts[i] = Iso8601::toString(dates[i]);
    });
    QStringList theirs(count);
    const double writeQt = best([&] {
        for (int i = 0; i < count; ++i) {
            // Qt writes no offset for local time: convert to a fixed offset first.
            const QDateTime local = dates[i].toLocalTime();
            theirs[i] = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
        }
    });
    for (int i = 0; i < count; ++i) {
        if (texts[i] != theirs[i]) {
            std::fprintf(
                stderr, "written texts differ: %s %s\n", qPrintable(texts[i]), qPrintable(theirs[i]));
            return 1;
        }
    }
    // Mix in server-style texts: UTC with "Z", some without a fraction.
    for (int i = 1; i < count; i += 2) {
        texts[i] = Iso8601::toString(dates[i], QTimeZone::utc());
        if (i % 4 == 1)
            texts[i].remove(19, 4);
    }

    // Reading the same texts.
    qint64 sumOurs = 0;
    const double readOurs = best([&] {
        sumOurs = 0;
        for (const QString &text : texts)
            sumOurs += Iso8601::fromString(text)->toMSecsSinceEpoch();
    });
    qint64 sumQt = 0;
    const double readQt = best([&] {
        sumQt = 0;
        for (const QString &text : texts)
            sumQt += QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch();
    });
    if (sumOurs != sumQt) {
        std::fprintf(stderr, "read instants differ\n");
        return 1;
    }

    std::printf("dates_count: %d\n", count);
    std::printf("dates_write_ours_ns: %.1f\n", writeOurs);
    std::printf("dates_write_qdatetime_ns: %.1f\n", writeQt);
    std::printf("dates_write_speedup_vs_qdatetime: %.2f\n", writeQt / writeOurs);
    std::printf("dates_read_ours_ns: %.1f\n", readOurs);
    std::printf("dates_read_qdatetime_ns: %.1f\n", readQt);
    std::printf("dates_speedup_vs_qdatetime: %.2f\n", readQt / readOurs);
    return 0;
}
