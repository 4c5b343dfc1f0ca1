#pragma once

#include "core/Export.h"
#include "ui/UiEnums.h"

#include <QColor>
#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>

namespace mivora {

// The 48-bit linear congruential generator of the POSIX rand48 family, with
// its state held here instead of process-wide: seeded as srand48 seeds and
// drawing as drand48 draws, so it yields the same numbers without touching
// (or racing on) the global generator.
class MIVORA_EXPORT Rand48
{
public:
    // The state srand48(seed) sets up: the low 32 bits of `seed` above 0x330E.
    explicit Rand48(std::int64_t seed);
    // The next number in [0, 1), as drand48 gives it.
    double next();

private:
    std::uint64_t m_state;
};

// A colour derived from a text, the same for the same text on every launch:
// a pale shade for light appearance and a deep one for dark, of one hue.
// Value type; any thread.
class MIVORA_EXPORT SeedColor
{
    Q_GADGET
    Q_PROPERTY(QColor light MEMBER light CONSTANT)
    Q_PROPERTY(QColor dark MEMBER dark CONSTANT)

public:
    static SeedColor fromSeed(QStringView seed);

    // The shade for `scheme`.
    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }

    // FNV-1a (64 bits) over the text's UTF-16 code units, low byte first:
    // stable across launches and platforms.
    static std::int64_t seedHash(QStringView seed);

    QColor light;
    QColor dark;
};

// SeedColor in QML: SeedColors.color("text", scheme), or .seedColor("text")
// for both shades.
class MIVORA_EXPORT SeedColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QColor color(const QString &seed, mivora::Ui::ColorScheme scheme) const;
    Q_INVOKABLE mivora::SeedColor seedColor(const QString &seed) const { return SeedColor::fromSeed(seed); }
};

} // namespace mivora
