// findSymbol against the plain rule it must agree with (a full distance table
// for every offered case on every call, no memo), side by side.
// Prints "figure: value" lines; the last one is findsymbol_cached_us.

#include "symbols/SFSymbol.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

using namespace mivora;

namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Grapheme clusters as numbers: equal numbers for canonically equivalent clusters.
std::vector<int> clusters(const QString &text, QHash<QString, int> &ids)
{
    // The ids map is shared by the searched text and the symbol names, so a number means the same
    // cluster in both. A new cluster takes the map's size before insertion: 0, 1, 2 and so on.
    std::vector<int> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // Normalised so that an "e" followed by a combining acute accent gets the same number as
        // the single character "é".
        const QString cluster = text.mid(start, end - start).normalized(QString::NormalizationForm_C);
        auto it = ids.constFind(cluster);
        if (it == ids.constEnd())
            it = ids.insert(cluster, int(ids.size()));
        out.push_back(*it);
        start = end;
    }
    return out;
}

// The reference: the rule as written, every offered case scored with a full
// (m + 1) x (n + 1) table on every call.
std::optional<SFSymbol> referenceFind(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QHash<QString, int> ids;
    const auto b = clusters(text, ids);
    const size_t n = b.size();
    std::optional<SFSymbol> best;
    // Larger than any distance, so the first case offered always becomes the best so far. A
    // non-empty text thus gets a result as long as there is one case, however poor the match.
    long long bestDistance = LLONG_MAX;
    for (const SFSymbol symbol : SFSymbol::allCases()) {
        const auto a = clusters(symbol.name(), ids);
        const size_t m = a.size();
        std::vector<int> d((m + 1) * (n + 1), 0);
        // The table is one flat vector, a row of n + 1 entries for each prefix of the name.
        auto at = [&](size_t i, size_t j) -> int & { return d[i * (n + 1) + j]; };
        // The borders are distances to an empty prefix: i clusters removed, or j inserted.
        for (size_t i = 0; i <= m; ++i)
            at(i, 0) = int(i);
        for (size_t j = 0; j <= n; ++j)
            at(0, j) = int(j);
        for (size_t i = 1; i <= m; ++i) {
            for (size_t j = 1; j <= n; ++j) {
                // Equal clusters carry the diagonal over at no cost; otherwise the cheapest of
                // removing, inserting and replacing costs one more. For "ab" against "ac", at(1,
                // 1) is 0, at(1, 2) and at(2, 1) are 1, so at(2, 2) = min(2, 2, 1) = 1.
                at(i, j) = a[i - 1] == b[j - 1]
                    ? at(i - 1, j - 1)
                    : std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + 1});
            }
        }
        // Strictly less, so on a tie the earlier case in allCases() stays. findSymbol has to break
        // ties the same way, or the comparison counts a difference.
        if (at(m, n) < bestDistance) {
            bestDistance = at(m, n);
            best = symbol;
        }
    }
    return best;
}

QString randomText(QRandomGenerator &rng, int length, const QString &alphabet)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet[rng.bounded(alphabet.size())];
    return text;
}

// No symbol becomes -1, so two empty results compare as equal.
int indexOf(const std::optional<SFSymbol> &s)
{
    return s ? s->index() : -1;
}

} // namespace

int main()
{
    // A fixed seed gives the same texts on each run, which keeps timings and mismatches
    // reproducible.
    QRandomGenerator rng(1234);
    const QString iconAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.");
    const QString mixedAlphabet
        = QString::fromUtf16(u"abcdefghijklmnopqrstuvwxyz0123456789. ABCDEFXYZ,!?абвгдежзийклмнопрст");

    std::vector<QString> shortTexts;
    {
        // The texts must be distinct: a repeated one could be answered from the memo and would
        // lower the uncached figure.
        QSet<QString> seen;
        while (shortTexts.size() < 1000) {
            QString t = randomText(rng, 12, iconAlphabet);
            if (!seen.contains(t)) {
                seen.insert(t);
                shortTexts.push_back(t);
            }
        }
    }
    const QString longText = randomText(rng, 10000, mixedAlphabet);
    // No character of any name: every case must be weighed against the whole text.
    const QString foreignLongText = randomText(rng, 10000, QString::fromUtf16(u"АБВГДЕЖЗИЙКЛМНОП"));
    // Every name character in long runs, in reverse order: the bounds prune little.
    QString descendingLongText;
    // 37 characters in runs of 271 make 10,027, so one pass from the last character to the first
    // is enough. The truncation then cuts the final run, of "a", to 244.
    for (qsizetype i = iconAlphabet.size() - 1; descendingLongText.size() < 10000;
         i = i > 0 ? i - 1 : iconAlphabet.size() - 1)
        descendingLongText += QString(271, iconAlphabet[i]);
    descendingLongText.truncate(10000);

    // Short texts, first call each (nothing memoised yet).
    std::vector<int> ours;
    // These calls must come before any other use of the short texts, which would fill the memo.
    // Their results are kept in order for the reference check.
    auto start = Clock::now();
    for (const QString &t : shortTexts)
        ours.push_back(indexOf(SFSymbol::findSymbol(t)));
    const double oursShortUs = microsSince(start) / double(shortTexts.size());

    // The reference is slow, so it checks only the first 100 of the 1,000 texts. ours[i] belongs
    // to shortTexts[i], and each differing index adds 1 to mismatches.
    constexpr size_t referenceShortCount = 100;
    start = Clock::now();
    int mismatches = 0;
    for (size_t i = 0; i < referenceShortCount; ++i)
        mismatches += indexOf(referenceFind(shortTexts[i])) != ours[i];
    const double referenceShortUs = microsSince(start) / double(referenceShortCount);

    // The long texts.
    start = Clock::now();
    const int oursLong = indexOf(SFSymbol::findSymbol(longText));
    const double oursLongMs = microsSince(start) / 1000.0;
    start = Clock::now();
    const int oursForeign = indexOf(SFSymbol::findSymbol(foreignLongText));
    const double oursForeignMs = microsSince(start) / 1000.0;
    start = Clock::now();
    const int oursDescending = indexOf(SFSymbol::findSymbol(descendingLongText));
    const double oursDescendingMs = microsSince(start) / 1000.0;
    start = Clock::now();
    mismatches += indexOf(referenceFind(longText)) != oursLong;
    // The time is taken before the other two reference searches, which only check results and are
    // not timed.
    const double referenceLongMs = microsSince(start) / 1000.0;
    mismatches += indexOf(referenceFind(foreignLongText)) != oursForeign;
    mismatches += indexOf(referenceFind(descendingLongText)) != oursDescending;

    // Memoised: the same 1,000 texts again, many rounds.
    constexpr int rounds = 200;
    // Summing and printing the results keeps the compiler from dropping the calls. The time is
    // divided by 200 x 1,000 = 200,000 calls.
    long long checksum = 0;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const QString &t : shortTexts)
            checksum += indexOf(SFSymbol::findSymbol(t));
    }
    const double cachedUs = microsSince(start) / double(rounds * shortTexts.size());

    std::printf("results_differing_from_reference: %d\n", mismatches);
    std::printf("reference_short_uncached_us: %.1f\n", referenceShortUs);
    std::printf("findsymbol_short_uncached_us: %.1f\n", oursShortUs);
    std::printf("reference_long_10000_ms: %.1f\n", referenceLongMs);
    std::printf("findsymbol_long_10000_ms: %.1f\n", oursLongMs);
    std::printf("findsymbol_long_10000_foreign_ms: %.1f\n", oursForeignMs);
    std::printf("findsymbol_long_10000_descending_ms: %.1f\n", oursDescendingMs);
    std::printf("cached_checksum: %lld\n", checksum);
    std::printf("findsymbol_cached_us: %.3f\n", cachedUs);
    // Any difference from the reference fails the run, so the exit status can serve as a
    // correctness check; the timings don't affect it.
    return mismatches == 0 ? 0 : 1;
}
