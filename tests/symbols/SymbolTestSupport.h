#pragma once

#include "platform/version/PlatformVersion.h"
#include "symbols/SFSymbol.h"

#include <ostream>

namespace mivora {

// Readable failures: the symbol's name instead of its bytes.
inline void PrintTo(SFSymbol symbol, std::ostream *os)
{
    *os << symbol.rawValue().toStdString();
}

namespace test {

// Sets the platform version for one scope and restores the default after it.
struct VersionGuard
{
    VersionGuard(int major, int minor, int patch = 0) { PlatformVersion::setCurrent(major, minor, patch); }
    ~VersionGuard() { PlatformVersion::reset(); }
    VersionGuard(const VersionGuard &) = delete;
    VersionGuard &operator=(const VersionGuard &) = delete;
};

} // namespace test
} // namespace mivora
