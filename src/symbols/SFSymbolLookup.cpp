// The nearest-name search of SFSymbol::findSymbol.

#include "symbols/SFSymbol.h"

#include "symbols/SymbolTable_p.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mivora {

namespace {

// Names hold only ASCII, so each character of the text becomes either the one
// ASCII character it is canonically equivalent to, or kOther, which equals no
// character of any name.
constexpr int kOther = -1;
constexpr int kAscii = 128;

std::vector<int> characterCodes(const QString &text)
{
    std::vector<int> codes;
    codes.reserve(size_t(text.size()));
    bool plain = true;
    for (qsizetype i = 0; i < text.size() && plain; ++i) {
        // A lone ASCII character is one grapheme unless a CR is followed by LF
        // or a combining character follows.
        plain
            = text[i].unicode() < 0x80 && !(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
    }
    if (plain) {
        for (const QChar c : text)
            codes.push_back(c.unicode());
        return codes;
    }

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        start = end;
        int code = kOther;
        if (cluster.size() == 1 && cluster[0].unicode() < 0x80) {
            code = cluster[0].unicode();
        } else {
            const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
            if (composed.size() == 1 && composed[0].unicode() < 0x80)
                code = composed[0].unicode();
        }
        codes.push_back(code);
    }
    return codes;
}

// The text being searched for, with what the bounds need.
struct Query
{
    std::vector<int> codes;
    std::array<int, kAscii> counts {};

    explicit Query(const QString &text)
        : codes(characterCodes(text))
    {
        for (const int c : codes) {
            if (c != kOther)
                ++counts[size_t(c)];
        }
    }
};

class DistanceScorer
{
public:
    explicit DistanceScorer(const Query &query)
        : m_query(query)
        , m_prev(query.codes.size() + 1)
        , m_cur(query.codes.size() + 1)
    { }

    // The edit distance between name and the query when it is below limit;
    // otherwise some value >= limit.
    int distance(QStringView name, int limit)
    {
        const int m = int(name.size());
        const int n = int(m_query.codes.size());
        if (std::abs(m - n) >= limit)
            return limit;
        // Every edit script leaves at most `common` characters matched.
        if (std::max(m, n) - commonCharacters(name) >= limit)
            return limit;

        if (n > kWordBits && m <= kWordBits)
            return bitParallelDistance(name, limit);

        const int *b = m_query.codes.data();
        int *prev = m_prev.data();
        int *cur = m_cur.data();
        for (int j = 0; j <= n; ++j)
            prev[j] = j;
        for (int i = 1; i <= m; ++i) {
            const int a = name[i - 1].unicode();
            const int rest = m - i;
            cur[0] = i;
            // A lower bound of the final distance over every cell of this row:
            // its value plus the length difference still to be made up.
            int bound = i + std::abs(rest - n);
            for (int j = 1; j <= n; ++j) {
                int v;
                if (a == b[j - 1]) {
                    v = prev[j - 1];
                } else {
                    v = std::min({prev[j], cur[j - 1], prev[j - 1]}) + 1;
                }
                cur[j] = v;
                bound = std::min(bound, v + std::abs(rest - (n - j)));
            }
            if (bound >= limit)
                return limit;
            std::swap(prev, cur);
        }
        return prev[n];
    }

private:
    static constexpr int kWordBits = 64;

    // For long texts: the same distance, one column of the table at a time as
    // bit vectors of vertical differences (Myers' algorithm in Hyyrö's form
    // for the whole text), the name being the column.
    int bitParallelDistance(QStringView name, int limit)
    {
        const int m = int(name.size());
        const int n = int(m_query.codes.size());
        for (int i = 0; i < m; ++i)
            m_peq[size_t(name[i].unicode())] |= std::uint64_t(1) << i;

        const std::uint64_t last = std::uint64_t(1) << (m - 1);
        std::uint64_t pv = ~std::uint64_t(0);
        std::uint64_t mv = 0;
        int score = m;
        int j = 0;
        for (; j < n; ++j) {
            const int c = m_query.codes[size_t(j)];
            const std::uint64_t eq = c == kOther ? 0 : m_peq[size_t(c)];
            const std::uint64_t xv = eq | mv;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            if (ph & last)
                ++score;
            else if (mh & last)
                --score;
            // The first row grows by one per column.
            ph = (ph << 1) | 1;
            mh <<= 1;
            pv = mh | ~(xv | ph);
            mv = ph & xv;
            // The last row falls by at most one per column.
            if (score - (n - j - 1) >= limit)
                break;
        }
        for (int i = 0; i < m; ++i)
            m_peq[size_t(name[i].unicode())] = 0;
        return j < n ? limit : score;
    }

    int commonCharacters(QStringView name)
    {
        int common = 0;
        for (const QChar c : name) {
            const auto k = size_t(c.unicode());
            if (m_used[k]++ < m_query.counts[k])
                ++common;
        }
        for (const QChar c : name)
            m_used[size_t(c.unicode())] = 0;
        return common;
    }

    const Query &m_query;
    std::vector<int> m_prev;
    std::vector<int> m_cur;
    std::array<int, kAscii> m_used {};
    std::array<std::uint64_t, kAscii> m_peq {};
};

int nearestIndex(const QString &text, int present)
{
    // An exact name is at distance 0, and no other name can be.
    const int exact = symbols::indexOf(text);
    if (exact >= 0 && exact < present)
        return exact;

    const Query query(text);
    DistanceScorer scorer(query);
    int best = -1;
    int bestDistance = INT_MAX;
    for (int i = 0; i < present && bestDistance > 0; ++i) {
        const int d = scorer.distance(symbols::nameAt(i), bestDistance);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

struct Memo
{
    struct Entry
    {
        int present;
        int index;
    };
    static constexpr qsizetype kMaxEntries = 1024;

    QMutex mutex;
    QHash<QString, Entry> entries;
};

Memo &memo()
{
    static Memo instance;
    return instance;
}

} // namespace

std::optional<SFSymbol> SFSymbol::findSymbol(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The offered cases change only when the platform version is set anew; an
    // entry made under another version is recomputed.
    const int present = symbols::presentCount();
    Memo &m = memo();
    {
        QMutexLocker lock(&m.mutex);
        const auto it = m.entries.constFind(text);
        if (it != m.entries.constEnd() && it->present == present)
            return fromIndex(it->index);
    }

    const int index = nearestIndex(text, present);
    {
        QMutexLocker lock(&m.mutex);
        if (m.entries.size() >= Memo::kMaxEntries && !m.entries.contains(text))
            m.entries.clear();
        m.entries.insert(text, Memo::Entry {present, index});
    }
    return fromIndex(index);
}

} // namespace mivora
