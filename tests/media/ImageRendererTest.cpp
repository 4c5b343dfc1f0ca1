/*
 * Checks the value type for proposed sizes by itself, then the renderer that takes one. The size
 * tests run tables of cases through a loop, covering unset dimensions, signed zero, NaN and
 * infinity. The renderer test first pins the defaults of a fresh object, then writes its fields
 * through the setters while a signal spy counts the notices.
 */
#include "media/ImageRenderer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace mivora;

TEST(ProposedViewSize, membersAndEquality)
{
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    EXPECT_EQ(ProposedViewSize(10.0, std::nullopt).width, 10.0);
    EXPECT_EQ(ProposedViewSize(10.0, std::nullopt).height, std::nullopt);
    EXPECT_EQ(ProposedViewSize(QSizeF(3, 4)), ProposedViewSize(3.0, 4.0));
    EXPECT_EQ(ProposedViewSize::zero(), ProposedViewSize(0.0, 0.0));
    EXPECT_EQ(ProposedViewSize::infinity(), ProposedViewSize(inf, inf));
    EXPECT_EQ(ProposedViewSize::unspecified(), ProposedViewSize(std::nullopt, std::nullopt));

    struct Replacing
    {
        ProposedViewSize size;
        QSizeF by;
        QSizeF expected;
    };
    // A set dimension wins and an unset one comes from `by`: (5, unset) with (10, 20) gives (5,
    // 20). Zero counts as set, so the zero proposal stays (0, 0).
    const Replacing replacing[] = {
        {ProposedViewSize::unspecified(), {10, 20}, {10, 20}},
        {ProposedViewSize(5.0, std::nullopt), {10, 20}, {5, 20}},
        {ProposedViewSize(std::nullopt, 7.0), {10, 20}, {10, 7}},
        {ProposedViewSize::zero(), {10, 20}, {0, 0}},
    };
    for (const Replacing &r : replacing)
        EXPECT_EQ(r.size.replacingUnspecifiedDimensions(r.by), r.expected);

    struct Equality
    {
        ProposedViewSize a;
        ProposedViewSize b;
        bool equal;
    };
    const qreal nan = std::nan("");
    // Unset is not the same as 0, -0.0 equals 0.0, and NaN does not even equal itself. A bitwise
    // comparison would fail the -0.0 and NaN rows.
    const Equality equality[] = {
        {ProposedViewSize::unspecified(), ProposedViewSize::unspecified(), true},
        {ProposedViewSize::zero(), ProposedViewSize::unspecified(), false},
        {ProposedViewSize(0.0, std::nullopt), ProposedViewSize(std::nullopt, std::nullopt), false},
        {ProposedViewSize(1.5, 2.0), ProposedViewSize(1.5, 2.0), true},
        {ProposedViewSize(1.5, 2.0), ProposedViewSize(1.5, 2.5), false},
        {ProposedViewSize(-0.0, 0.0), ProposedViewSize::zero(), true},
        {ProposedViewSize(nan, 1.0), ProposedViewSize(nan, 1.0), false},
        {ProposedViewSize::infinity(), ProposedViewSize::infinity(), true},
    };
    for (const Equality &e : equality) {
        EXPECT_EQ(e.a == e.b, e.equal);
        EXPECT_EQ(e.b == e.a, e.equal);
    }
}

TEST(ImageRenderer, colorModeRanges)
{
    EXPECT_EQ(range(ColorRenderingMode::linear), ImageRenderer::FormatRange::standard);
    EXPECT_EQ(range(ColorRenderingMode::extendedLinear), ImageRenderer::FormatRange::extended);
    EXPECT_EQ(range(ColorRenderingMode::nonLinear), ImageRenderer::FormatRange::automatic);
}

TEST(ImageRenderer, defaultsAndOneNoticePerFieldWrite)
{
    ImageRenderer renderer;
    EXPECT_EQ(renderer.content(), nullptr);
    EXPECT_TRUE(renderer.label().isEmpty());
    EXPECT_EQ(renderer.proposedSize(), ProposedViewSize::unspecified());
    EXPECT_FALSE(renderer.isOpaque());
    EXPECT_EQ(renderer.colorMode(), ColorRenderingMode::nonLinear);
    // Any positive default passes; the number itself is not pinned.
    EXPECT_GT(renderer.scale(), 0);
    // Nothing to draw: a null image, and no notice for the read.
    QSignalSpy changes(&renderer, &ImageRenderer::changed);
    EXPECT_TRUE(renderer.uiImage().isNull());
    EXPECT_EQ(changes.count(), 0);

    QObject content;
    // Each value has to differ from what the field holds by then, or the first write would send no
    // notice. Scale 3 therefore relies on the default not being 3.
    const std::function<void()> writes[] = {
        [&] { renderer.setContent(&content); },
        [&] { renderer.setLabel(QStringLiteral("Chart")); },
        [&] { renderer.setProposedSize(ProposedViewSize::zero()); },
        [&] { renderer.setScale(3); },
        [&] { renderer.setIsOpaque(true); },
        [&] { renderer.setColorMode(ColorRenderingMode::linear); },
    };
    for (const auto &write : writes) {
        // Cleared for each field, so the count of 1 belongs to this write alone.
        changes.clear();
        write();
        EXPECT_EQ(changes.count(), 1);
        write(); // the same value again
        EXPECT_EQ(changes.count(), 1);
    }
    // Content that is no item draws nothing.
    EXPECT_TRUE(renderer.uiImage().isNull());
    // Still the 1 from the loop's last write, the colour mode; reading the image added none.
    EXPECT_EQ(changes.count(), 1);
}
