#pragma once

#include <QList>

#include <vector>

namespace mivora {

// The changes that turn one list into another: removals at their offsets in
// the old list and insertions at their offsets in the new one, each ascending.
template<typename T> struct CollectionDifference
{
    struct Change
    {
        qsizetype offset;
        T element;
    };
    QList<Change> removals;
    QList<Change> insertions;

    bool isEmpty() const { return removals.isEmpty() && insertions.isEmpty(); }
};

// The smallest difference from `from` to `to` under `equal` (Myers' algorithm
// after trimming the common start and end).
template<typename T, typename Equal>
CollectionDifference<T> difference(const QList<T> &from, const QList<T> &to, Equal equal)
{
    CollectionDifference<T> result;
    qsizetype head = 0;
    while (head < from.size() && head < to.size() && equal(from[head], to[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < from.size() - head && tail < to.size() - head
        && equal(from[from.size() - 1 - tail], to[to.size() - 1 - tail]))
        ++tail;
    const qsizetype n = from.size() - head - tail;
    const qsizetype m = to.size() - head - tail;
    const auto a = [&](qsizetype i) -> const T & { return from[head + i]; };
    const auto b = [&](qsizetype j) -> const T & { return to[head + j]; };

    const qsizetype max = n + m;
    const qsizetype offset = max + 1;
    std::vector<qsizetype> v(size_t(2 * max + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    qsizetype depth = 0;
    for (qsizetype d = 0; d <= max; ++d) {
        trace.push_back(v);
        bool done = false;
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                ? v[offset + k + 1]
                : v[offset + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && equal(a(x), b(y))) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            depth = d;
            break;
        }
    }
    // Walk back from the end, collecting the edits.
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = depth; d > 0; --d) {
        const std::vector<qsizetype> &pv = trace[size_t(d)];
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && pv[offset + k - 1] < pv[offset + k + 1]);
        const qsizetype prevK = down ? k + 1 : k - 1;
        const qsizetype prevX = pv[offset + prevK];
        const qsizetype prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
        }
        if (down)
            result.insertions.prepend({head + prevY, b(prevY)});
        else
            result.removals.prepend({head + prevX, a(prevX)});
        x = prevX;
        y = prevY;
    }
    return result;
}

} // namespace mivora
