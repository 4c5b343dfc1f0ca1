#include "SymbolTestSupport.h"

#include "symbols/SFSymbol.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentMap>

#include <climits>
#include <vector>

#include <gtest/gtest.h>

using namespace mivora;
using mivora::test::VersionGuard;

namespace {

// The plain rule, spelled out: grapheme clusters compared by canonical
// equivalence, a full table per case, every offered case scored, the
// earliest of equal distances kept.
std::vector<QString> clusters(const QString &text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        out.push_back(text.mid(start, end - start).normalized(QString::NormalizationForm_C));
        start = end;
    }
    return out;
}

// Clusters as numbers, equal for canonically equivalent clusters; a name's
// are split once (the rule is run over every name for every text).
int clusterNumber(const QString &cluster)
{
    static QHash<QString, int> numbers;
    return *numbers.insert(cluster, numbers.value(cluster, int(numbers.size())));
}

std::vector<int> clusterNumbers(const QString &text)
{
    std::vector<int> out;
    for (const QString &cluster : clusters(text))
        out.push_back(clusterNumber(cluster));
    return out;
}

const std::vector<int> &nameClusters(const QString &name)
{
    static QHash<QString, std::vector<int>> split;
    auto found = split.find(name);
    if (found == split.end())
        found = split.insert(name, clusterNumbers(name));
    return *found;
}

std::optional<SFSymbol> referenceFind(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto b = clusterNumbers(text);
    std::optional<SFSymbol> best;
    long long bestDistance = LLONG_MAX;
    // Edit distance row by row: `above` is row i - 1 of the table, `row` row i
    // (plain pointers and comparisons: tests build unoptimised).
    const size_t m = b.size();
    const int *bp = b.data();
    std::vector<int> rows(2 * (m + 1));
    int *above = rows.data();
    int *row = above + m + 1;
    for (const SFSymbol symbol : SFSymbol::allCases()) {
        const auto &a = nameClusters(symbol.name());
        // The distance is at least the difference of the lengths and never less
        // than a row's smallest entry: a name that cannot beat the best is skipped.
        const size_t lengths = a.size() > m ? a.size() - m : m - a.size();
        if (static_cast<long long>(lengths) >= bestDistance)
            continue;
        for (size_t j = 0; j <= m; ++j)
            above[j] = int(j);
        const int *ap = a.data();
        bool beaten = false;
        for (size_t i = 1; i <= a.size() && !beaten; ++i) {
            const int ai = ap[i - 1];
            row[0] = int(i);
            int smallest = row[0];
            for (size_t j = 1; j <= m; ++j) {
                int d = above[j - 1];
                if (ai != bp[j - 1]) {
                    const int left = row[j - 1] < above[j] ? row[j - 1] : above[j];
                    d = 1 + (left < d ? left : d);
                }
                row[j] = d;
                smallest = d < smallest ? d : smallest;
            }
            std::swap(above, row);
            beaten = smallest >= bestDistance;
        }
        if (!beaten && above[m] < bestDistance) {
            bestDistance = above[m];
            best = symbol;
        }
    }
    return best;
}

QString randomText(QRandomGenerator &rng, int length, const QString &alphabet)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet[rng.bounded(alphabet.size())];
    return text;
}

} // namespace

TEST(SymbolForFile, ExtensionsPickTheirDocumentSymbol)
{
    struct Case
    {
        const char *url;
        SFSymbol expected;
    };
    const Case cases[] = {
        {"file:///tmp/a.doc", SFSymbol::docFill},
        {"file:///tmp/Report.Docx", SFSymbol::docFill},
        {"file:///tmp/a.xls", SFSymbol::tablecellsFill},
        {"file:///tmp/a.xlsx", SFSymbol::tablecellsFill},
        {"file:///tmp/a.ppt", SFSymbol::rectangleFillOnRectangleAngledFill},
        {"file:///tmp/a.pptx", SFSymbol::rectangleFillOnRectangleAngledFill},
        {"file:///tmp/A.PDF", SFSymbol::docRichtextFill},
        {"https://host/files/report.pdf?download=1#page=2", SFSymbol::docRichtextFill},
        {"file:///tmp/notes.txt", SFSymbol::textAlignleft},
        {"file:///tmp/a.jpg", SFSymbol::photoFill},
        {"file:///tmp/a.jpeg", SFSymbol::photoFill},
        {"file:///tmp/a.png", SFSymbol::photoOnRectangleAngled},
        {"file:///tmp/a.gif", SFSymbol::livephoto},
        {"file:///tmp/a.mp3", SFSymbol::musicQuarternote3},
        {"file:///tmp/a.wav", SFSymbol::waveformPathEcg},
        {"file:///tmp/a.mp4", SFSymbol::filmFill},
        {"file:///tmp/a.MOV", SFSymbol::filmFill},
        {"file:///tmp/a.zip", SFSymbol::archiveboxFill},
        {"file:///tmp/a.rar", SFSymbol::archiveboxFill},
        {"file:///tmp/index.html", SFSymbol::scrollFill},
        {"file:///tmp/dir.pdf/",
            SFSymbol::docRichtextFill}, // a trailing slash does not hide the last component
        {"file:///tmp/my%20file.pdf", SFSymbol::docRichtextFill},
        // Everything else falls through.
        {"file:///tmp/README", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/page.htm", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/archive.tar.gz", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/a.rtf", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/a.heic", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/a.m4a", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/a.7z", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp/a.", SFSymbol::folderBadgeQuestionmark},
        {"file:///tmp.pdf/readme", SFSymbol::folderBadgeQuestionmark}, // only the last component counts
        {"https://host/?name=a.pdf", SFSymbol::folderBadgeQuestionmark},
        {"", SFSymbol::folderBadgeQuestionmark},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SFSymbol::symbolForFileUrl(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
}

TEST(FindSymbol, KnownTexts)
{
    struct Case
    {
        const char16_t *text;
        SFSymbol expected;
    };
    const Case cases[] = {
        {u"message", SFSymbol::message},
        {u"star", SFSymbol::star},
        {u"chat", SFSymbol::at}, // distance 2
        {u"bubble", SFSymbol::tBubble}, // distance 2
        {u"support", SFSymbol::sunset}, // distance 4
        {u"DOC.FILL", SFSymbol::antFill}, // 7, as docFill; the earlier case wins the tie
        {u"x", SFSymbol::a}, // the first case at distance 1
        {u"abs.brakesignal", SFSymbol::absBrakesignal},
        {u"bubble.left.and.text.bubble.right.fill", SFSymbol::bubbleLeftAndBubbleRightFill},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SFSymbol::findSymbol(QString::fromUtf16(c.text)), c.expected);
    EXPECT_FALSE(SFSymbol::findSymbol(QString()));
    EXPECT_FALSE(SFSymbol::findSymbol(QStringLiteral("")));
}

TEST(FindSymbol, OnlyOfferedCasesAreCandidatesAndTheMemoFollowsTheVersion)
{
    const QString text = QStringLiteral("abs.brakesignal");
    EXPECT_EQ(SFSymbol::findSymbol(text), SFSymbol::absBrakesignal);
    {
        VersionGuard version(15, 0);
        EXPECT_EQ(SFSymbol::findSymbol(text), SFSymbol::paragraphsign); // distance 9
        EXPECT_EQ(SFSymbol::findSymbol(QStringLiteral("camera.macro")),
            referenceFind(QStringLiteral("camera.macro")));
    }
    EXPECT_EQ(SFSymbol::findSymbol(text), SFSymbol::absBrakesignal);
}

TEST(FindSymbol, CharactersAreGraphemeClusters)
{
    // One cluster each: a letter with a combining mark, a flag, a CR LF pair.
    const QString texts[] = {
        QString::fromUtf16(u"x\u0301"),
        QString::fromUtf16(u"ant.fil\u0301l"),
        QString::fromUtf16(u"star\U0001F1E9\U0001F1EA"),
        QStringLiteral("doc\r\nfill"),
        QString::fromUtf16(u"\u00e9nvelope"),
        QString::fromUtf16(u"e\u0301nvelope"),
        QString::fromUtf16(u"\u212Aey.fill"), // Kelvin sign: canonically K, not k
        QString::fromUtf16(u"сообщение"),
    };
    for (const QString &text : texts)
        EXPECT_EQ(SFSymbol::findSymbol(text), referenceFind(text)) << text.toStdString();
    EXPECT_EQ(SFSymbol::findSymbol(QString::fromUtf16(u"x\u0301")), SFSymbol::a);
    EXPECT_EQ(SFSymbol::findSymbol(QString::fromUtf16(u"e\u0301nvelope")),
        SFSymbol::findSymbol(QString::fromUtf16(u"\u00e9nvelope")));
}

TEST(FindSymbol, AgreesWithThePlainRuleOnRandomTexts)
{
    QRandomGenerator rng(20240607);
    const QString nameAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.");
    const QString mixedAlphabet = QString::fromUtf16(u"acdeilnorstu.ABC 19\u00e9\u0301\u044f");
    std::vector<QString> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(randomText(rng, 1 + int(rng.bounded(24)), i % 2 ? nameAlphabet : mixedAlphabet));
    // Small edits of real names, where ties between near names are common.
    for (int i = 0; i < 40; ++i) {
        QString name = SFSymbol::fromIndex(int(rng.bounded(SFSymbol::count)))->rawValue();
        name[rng.bounded(name.size())] = nameAlphabet[rng.bounded(nameAlphabet.size())];
        if (rng.bounded(2))
            name.remove(rng.bounded(name.size()), 1);
        texts.push_back(name);
    }
    texts.push_back(randomText(rng, 150, nameAlphabet));
    texts.push_back(randomText(rng, 150, mixedAlphabet));
    texts.push_back(QString(120, u'Z'));
    // Long texts whose characters all occur in names but seldom in their order.
    QString descending;
    for (qsizetype i = nameAlphabet.size() - 1; i >= 0; --i)
        descending += QString(8, nameAlphabet[i]);
    texts.push_back(descending);
    texts.push_back(
        QStringLiteral("arrowtriangle.left.fill.and.line.vertical.and.arrowtriangle.right.fill.and.more"));

    for (const auto &version : {std::pair {16, 0}, std::pair {15, 2}}) {
        VersionGuard guard(version.first, version.second);
        for (const QString &text : texts)
            ASSERT_EQ(SFSymbol::findSymbol(text), referenceFind(text)) << text.toStdString();
    }
}

TEST(FindSymbol, MemoisedAndSafeFromManyThreads)
{
    QRandomGenerator rng(7);
    QStringList texts;
    for (int i = 0; i < 64; ++i)
        texts << randomText(rng, 12, QStringLiteral("abcdefghijklmnopqrstuvwxyz."));
    std::vector<std::optional<SFSymbol>> first;
    for (const QString &t : texts)
        first.push_back(SFSymbol::findSymbol(t));
    // Repeated calls from several threads at once give the first answers.
    const QStringList repeated = texts + texts + texts + texts;
    const QList<int> parallel = QtConcurrent::blockingMapped(repeated, [](const QString &t) {
        const auto s = SFSymbol::findSymbol(t);
        return s ? s->index() : -1;
    });
    for (qsizetype i = 0; i < repeated.size(); ++i)
        ASSERT_EQ(
            parallel[i], first[size_t(i % texts.size())] ? first[size_t(i % texts.size())]->index() : -1);
    // More distinct texts than the memo keeps still give correct answers.
    for (int i = 0; i < 1100; ++i)
        SFSymbol::findSymbol(QStringLiteral("t%1").arg(i));
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(SFSymbol::findSymbol(texts[i]), first[size_t(i)]);
}
