/*
 * Checks the end points of a shimmer gradient and the light and dark shades derived from a seed
 * string. A seed becomes a 64-bit hash, the hash seeds a generator, and two draws give the hue and
 * a brightness term that both shades share. The C library's srand48() and drand48() act as the
 * reference for these draws; their state is process-wide, so the threaded test leaves them alone.
 * That test compares colours computed on two threads with results prepared beforehand.
 */
#include "ui/SeedColor.h"
#include "ui/ShimmerGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <tuple>
#include <vector>

using namespace mivora;

TEST(ShimmerGeometry, pointsPerDirectionAndState)
{
    struct Case
    {
        qreal band;
        bool initial;
        Qt::LayoutDirection direction;
        QPointF start;
        QPointF end;
    };
    // With a band of 1.33 from left to right, the gradient starts between -1.33 and 0, wholly
    // before the unit square, and finishes between 1 and 2.33, wholly past it. Right to left
    // replaces x by 1 - x and leaves y alone: -1.33 becomes 2.33.
    const Case cases[] = {
        {1.33, true, Qt::LeftToRight, {-1.33, -1.33}, {0, 0}},
        {1.33, false, Qt::LeftToRight, {1, 1}, {2.33, 2.33}},
        {1.33, true, Qt::RightToLeft, {2.33, -1.33}, {1, 0}},
        {1.33, false, Qt::RightToLeft, {0, 1}, {-1.33, 2.33}},
        {0.33, true, Qt::LeftToRight, {-0.33, -0.33}, {0, 0}},
        {0.33, false, Qt::RightToLeft, {0, 1}, {-0.33, 1.33}},
        // Only right-to-left mirrors.
        {1.33, true, Qt::LayoutDirectionAuto, {-1.33, -1.33}, {0, 0}},
    };
    for (const Case &c : cases) {
        const auto points = ShimmerGeometry::points(c.band, c.initial, c.direction);
        EXPECT_NEAR(points.start.x(), c.start.x(), 1e-9) << c.band << c.initial << c.direction;
        EXPECT_NEAR(points.start.y(), c.start.y(), 1e-9) << c.band << c.initial << c.direction;
        EXPECT_NEAR(points.end.x(), c.end.x(), 1e-9) << c.band << c.initial << c.direction;
        EXPECT_NEAR(points.end.y(), c.end.y(), 1e-9) << c.band << c.initial << c.direction;
    }
}

TEST(ShimmerGeometry, defaultsAreSharedValues)
{
    EXPECT_EQ(ShimmerGeometry::defaultGradient(), (QList<qreal> {0.3, 1.0, 0.88, 1.0, 0.3}));
    // The duration is in milliseconds: 735 ms played at 0.3 speed takes 2450 ms, accepted within
    // 40 ms either way.
    const AnimationCurve animation = ShimmerGeometry::defaultAnimation();
    EXPECT_TRUE(animation.repeatsForever());
    EXPECT_FALSE(animation.autoreverses());
    // A 0.5 s critically damped spring settles in about 0.73 s; at 0.3 speed.
    EXPECT_NEAR(animation.duration(), 735 / 0.3, 40);
    EXPECT_EQ(animation, ShimmerGeometry::defaultAnimation());
}

TEST(SeedColor, drawsTheSameNumbersAsTheProcessGenerator)
{
    // The process-wide generator is only touched here, on one thread.
    for (const long seed : {0L, 1L, -1L, 42L, 0x7FFFFFFFL, static_cast<long>(0x123456789ABCDEFLL)}) {
        // srand48() uses only the low 32 bits of its argument, so the widest seed counts as
        // 0x89ABCDEF and the local generator has to cut it the same way. The draws are compared
        // exactly, without a tolerance.
        srand48(seed);
        Rand48 local(seed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(local.next(), drand48()) << "seed " << seed << " draw " << i;
    }
}

TEST(SeedColor, shadesFollowTheTwoDrawsOfTheHash)
{
    for (const QString &seed : {QString(), QStringLiteral("thread-1"), QStringLiteral("Тема"),
             QStringLiteral("0c6a6a2e-98c6-4c8b-a0a5-1d9e5f1f6f1d")}) {
        const std::int64_t hash = SeedColor::seedHash(seed);
        srand48(static_cast<long>(hash));
        // The order of the draws matters: the first is the hue, the second the brightness term.
        // Swapping them would change every colour.
        const double hue = drand48();
        const double b = drand48();
        const SeedColor color = SeedColor::fromSeed(seed);
        // Since b lies in [0, 1), light brightness falls from 1.0 towards 0.75 and dark rises from
        // 0.3 towards 0.55. For b = 0.4 they are 0.9 and 0.4. The range checks after this loop
        // follow from these limits.
        for (const auto &[shade, brightness] :
            {std::pair {color.light, 1.0 - 0.25 * b}, std::pair {color.dark, 0.3 + 0.25 * b}}) {
            // QColor stores its components as integers, so the doubles come back slightly rounded
            // and need a tolerance.
            EXPECT_NEAR(shade.hsvHueF(), hue, 1e-4) << seed.toStdString();
            EXPECT_NEAR(shade.hsvSaturationF(), 0.5, 1e-4) << seed.toStdString();
            EXPECT_NEAR(shade.valueF(), brightness, 1e-4) << seed.toStdString();
            EXPECT_EQ(shade.alphaF(), 1.0f);
        }
        EXPECT_GT(color.light.valueF(), 0.75f);
        EXPECT_LT(color.dark.valueF(), 0.55f);
        EXPECT_GE(color.dark.valueF(), 0.3f - 1e-4f);
        EXPECT_EQ(color.resolved(ColorScheme::light), color.light);
        EXPECT_EQ(color.resolved(ColorScheme::dark), color.dark);
    }
}

TEST(SeedColor, goldenHashesAndShades)
{
    // Stable across launches and machines: FNV-1a over UTF-16, low byte first.
    EXPECT_EQ(SeedColor::seedHash(u""), static_cast<std::int64_t>(0xCBF29CE484222325ULL));
    // The single UTF-16 unit feeds two bytes, 0x61 and then 0x00, so this differs from a hash over
    // the UTF-8 text.
    EXPECT_EQ(SeedColor::seedHash(u"a"), static_cast<std::int64_t>(0x089BE207B544F1E4ULL));
    const SeedColor chat = SeedColor::fromSeed(u"chat");
    const SeedColor again = SeedColor::fromSeed(u"chat");
    EXPECT_EQ(chat.light, again.light);
    EXPECT_EQ(chat.dark, again.dark);
    EXPECT_NE(chat.light, SeedColor::fromSeed(u"chat2").light);
    // Fixed colours catch a change in the hash itself, which the previous test would miss because
    // it takes its expected values from seedHash().
    const std::tuple<QString, QString, QString> golden[] = {
        {QStringLiteral("chat"), QStringLiteral("#9e74e8"), QStringLiteral("#433263")},
        {QString(), QStringLiteral("#70a7e1"), QStringLiteral("#354f6b")},
    };
    for (const auto &[seed, light, dark] : golden) {
        EXPECT_EQ(SeedColor::fromSeed(seed).light.name(), light) << seed.toStdString();
        EXPECT_EQ(SeedColor::fromSeed(seed).dark.name(), dark) << seed.toStdString();
    }
}

TEST(SeedColor, threadsComputeAtOnceWithoutDisturbingEachOther)
{
    std::vector<QString> seeds;
    for (int i = 0; i < 200; ++i)
        seeds.push_back(QStringLiteral("seed-%1").arg(i));
    std::vector<SeedColor> expected;
    for (const QString &seed : seeds)
        expected.push_back(SeedColor::fromSeed(seed));

    // Both threads only read the captured vectors, which were filled before either started. A
    // mismatch is returned as false and checked on the main thread.
    auto work = [&] {
        for (int round = 0; round < 50; ++round) {
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                const SeedColor color = SeedColor::fromSeed(seeds[i]);
                if (color.light != expected[i].light || color.dark != expected[i].dark)
                    return false;
            }
        }
        return true;
    };
    // The async policy forces real threads. Without it the work could be deferred until get() and
    // run one after the other, proving nothing about concurrent use.
    auto first = std::async(std::launch::async, work);
    auto second = std::async(std::launch::async, work);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}
