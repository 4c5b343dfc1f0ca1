/*
 * Maps symbols to and from their names through static tables: one block of text cut up by offsets,
 * and groups that mark where each platform version's cases begin. A symbol is just its table
 * index. Lookup by text goes through a hash and then a version test, while lookup by index and
 * reading a name skip that test. The compile-time checks hold the table to the shape the group
 * searches rely on.
 */
#include "symbols/SFSymbol.h"

#include "platform/version/PlatformVersion.h"
#include "symbols/SymbolTable_p.h"

#include <QHash>

#include <cstdint>

namespace mivora {

namespace {
#include "symbols/SFSymbolTable.inc"

// fromIndex() checks against the header's count and nameAt() then reads the table, so the two
// sizes must agree.
static_assert(kSymbolCount == SFSymbol::count);

constexpr int kGroupCount = int(std::size(kSymbolGroups));

// Requires the first group to start at 0, and each later one to start higher and carry a higher
// version. Starts of 0, 10, 10 fail, as the middle group would be empty.
constexpr bool groupsAscend()
{
    if (kSymbolGroups[0].first != 0)
        return false;
    for (int g = 1; g < kGroupCount; ++g) {
        const auto &a = kSymbolGroups[g - 1];
        const auto &b = kSymbolGroups[g];
        if (b.first <= a.first || b.major < a.major || (b.major == a.major && b.minor <= a.minor))
            return false;
    }
    return kSymbolGroups[kGroupCount - 1].first < kSymbolCount;
}
static_assert(groupsAscend(), "symbol groups must be non-empty and in rising version order");

// One past the group's last index. With starts 0, 10, 25 and 40 names, group 1 ends at 25 and
// group 2 at 40.
int groupEnd(int g)
{
    return g + 1 < kGroupCount ? kSymbolGroups[g + 1].first : kSymbolCount;
}

// Walks back to the last group that starts at or before index: with starts 0, 10, 25, index 12
// gives group 1. Group 0 starts at 0, so any index from 0 up ends the loop.
int groupOf(int index)
{
    int g = kGroupCount - 1;
    while (kSymbolGroups[g].first > index)
        --g;
    return g;
}

// The first group needs no test: it is offered on every version.
bool groupOffered(int g)
{
    return g == 0 || PlatformVersion::isAtLeast(kSymbolGroups[g].major, kSymbolGroups[g].minor);
}

} // namespace

namespace symbols {

QStringView nameAt(int index)
{
    // A name ends where the next begins, so the offset table needs one entry beyond the last name.
    const auto begin = kSymbolOffsets[index];
    return QStringView(kSymbolText + begin, qsizetype(kSymbolOffsets[index + 1] - begin));
}

int indexOf(QStringView name)
{
    // Built once, on first use. The keys are views into the static text, so no name is copied.
    static const QHash<QStringView, std::uint16_t> byName = [] {
        QHash<QStringView, std::uint16_t> map;
        map.reserve(kSymbolCount);
        for (int i = 0; i < kSymbolCount; ++i)
            map.insert(nameAt(i), std::uint16_t(i));
        return map;
    }();
    const auto it = byName.constFind(name);
    return it == byName.constEnd() ? -1 : int(*it);
}

int presentCount()
{
    // Groups rise in version, so the offered cases are always a prefix.
    int count = groupEnd(0);
    for (int g = 1; g < kGroupCount && groupOffered(g); ++g)
        count = groupEnd(g);
    return count;
}

} // namespace symbols

std::optional<SFSymbol> SFSymbol::fromIndex(int index)
{
    if (index < 0 || index >= count)
        return std::nullopt;
    return SFSymbol(Case(index));
}

std::optional<SFSymbol> SFSymbol::fromRawValue(QStringView text)
{
    const int index = symbols::indexOf(text);
    // The sign is tested first because groupOf() would run below group 0 on -1.
    if (index < 0 || !groupOffered(groupOf(index)))
        return std::nullopt;
    return SFSymbol(Case(index));
}

QString SFSymbol::rawValue() const
{
    const QStringView name = symbols::nameAt(index());
    // Points into the static text instead of copying it.
    return QString::fromRawData(name.data(), name.size());
}

SFSymbol::AllCases SFSymbol::allCases()
{
    return AllCases(symbols::presentCount());
}

SFSymbol SFSymbol::symbolForFileUrl(const QUrl &url)
{
    QString path = url.path();
    // Without this, "/a/b.pdf/" would have an empty last component; now it gives "pdf".
    while (path.endsWith(u'/'))
        path.chop(1);
    const QStringView fileName = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    // The last dot counts: "Report.PDF" gives "pdf", and "a.tar.gz" gives "gz", which has no row
    // and falls through to the default.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toString().toLower();

    struct Row
    {
        QStringView extension;
        Case symbol;
    };
    static constexpr Row kRows[] = {
        {u"doc", docFill},
        {u"docx", docFill},
        {u"xls", tablecellsFill},
        {u"xlsx", tablecellsFill},
        {u"ppt", rectangleFillOnRectangleAngledFill},
        {u"pptx", rectangleFillOnRectangleAngledFill},
        {u"pdf", docRichtextFill},
        {u"txt", textAlignleft},
        {u"jpg", photoFill},
        {u"jpeg", photoFill},
        {u"png", photoOnRectangleAngled},
        {u"gif", livephoto},
        {u"mp3", musicQuarternote3},
        {u"wav", waveformPathEcg},
        {u"mp4", filmFill},
        {u"mov", filmFill},
        {u"zip", archiveboxFill},
        {u"rar", archiveboxFill},
        {u"html", scrollFill},
    };
    for (const Row &row : kRows) {
        if (ext == row.extension)
            return row.symbol;
    }
    return folderBadgeQuestionmark;
}

size_t qHash(SFSymbol symbol, size_t seed) noexcept
{
    return qHash(symbols::nameAt(symbol.index()), seed);
}

} // namespace mivora
