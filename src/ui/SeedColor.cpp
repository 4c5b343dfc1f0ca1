/*
 * Turns a text into a repeatable pair of colours: the text is hashed, the hash seeds a small
 * generator, and its first two draws set hue and brightness at a fixed saturation of one half.
 * Each call builds its own generators, so the result depends on nothing asked before.
 */
#include "ui/SeedColor.h"

namespace mivora {

namespace {
constexpr std::uint64_t stateMask = (std::uint64_t(1) << 48) - 1;
constexpr std::uint64_t multiplier = 0x5DEECE66DULL;
constexpr std::uint64_t increment = 0xB;
} // namespace

Rand48::Rand48(std::int64_t seed)
    : m_state(((static_cast<std::uint64_t>(seed) & 0xFFFFFFFFULL) << 16) | 0x330E)
{ }

double Rand48::next()
{
    // The product may wrap at 64 bits without harm, because the mask keeps only the low 48, which
    // wrapping leaves exact.
    m_state = (multiplier * m_state + increment) & stateMask;
    return static_cast<double>(m_state) / static_cast<double>(std::uint64_t(1) << 48);
}

std::int64_t SeedColor::seedHash(QStringView seed)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const QChar c : seed) {
        const char16_t unit = c.unicode();
        // Splitting by value rather than reading memory keeps the hash independent of the
        // machine's byte order.
        for (const auto byte : {unit & 0xFF, unit >> 8}) {
            hash ^= static_cast<std::uint64_t>(byte);
            hash *= 0x100000001B3ULL;
        }
    }
    return static_cast<std::int64_t>(hash);
}

SeedColor SeedColor::fromSeed(QStringView seed)
{
    // Rand48 keeps only the low 32 bits of this hash, so texts that agree there share their
    // colours.
    const std::int64_t hash = seedHash(seed);
    // Each shade reseeds and draws hue, then brightness: both see the same pair.
    Rand48 lightDraws(hash);
    const double lightHue = lightDraws.next();
    const double lightB = lightDraws.next();
    Rand48 darkDraws(hash);
    const double darkHue = darkDraws.next();
    const double darkB = darkDraws.next();
    return SeedColor {
        .light
        = QColor::fromHsvF(static_cast<float>(lightHue), 0.5f, static_cast<float>(1.0 - 0.25 * lightB)),
        .dark = QColor::fromHsvF(static_cast<float>(darkHue), 0.5f, static_cast<float>(0.3 + 0.25 * darkB)),
    };
}

QColor SeedColors::color(const QString &seed, ColorScheme scheme) const
{
    return SeedColor::fromSeed(seed).resolved(scheme);
}

} // namespace mivora

#include "moc_SeedColor.cpp"
