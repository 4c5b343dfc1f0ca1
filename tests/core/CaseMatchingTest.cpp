#include "core/CaseMatching.h"

#include <gtest/gtest.h>

using namespace mivora;

TEST(CaseMatching, FirstCaseContainingOrFoldedEqualWins)
{
    const QStringList raw {QStringLiteral("image"), QStringLiteral("file"), QStringLiteral("video"),
        QStringLiteral("location"), QStringLiteral("contact"), QStringLiteral("product")};
    struct Case
    {
        const char16_t *text;
        std::optional<qsizetype> index;
    };
    const Case cases[] = {
        {u"image", 0},
        {u"IMAGE", 0},
        {u"vid", 2},
        {u"o", 2}, // the first raw value holding it
        {u"cat", 3},
        {u"vídeo", 2}, // diacritics ignored for equality
        {u"ｆｉｌｅ", 1}, // full-width letters
        {u"photo", std::nullopt},
        {u"images", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(firstCaseIndex(raw, text), c.index) << text.toStdString();
    }

    enum class Kind { a, b };
    const auto kind = firstCase(QList<Kind> {Kind::a, Kind::b}, QStringLiteral("B"),
        [](Kind k) { return k == Kind::a ? QStringLiteral("alpha") : QStringLiteral("beta"); });
    EXPECT_EQ(kind, Kind::b);
}
