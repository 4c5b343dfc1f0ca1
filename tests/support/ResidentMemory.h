#pragma once

#include <QFile>
#include <QtGlobal>

#include <unistd.h>

namespace mivora::test {

// The resident memory of this process, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// What AddressSanitizer keeps resident of freed blocks (its quarantine, 256 MiB
// by default), for a bound on growth; none in a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 freedBlocksKept = qint64(256) * 1024 * 1024;
#else
constexpr qint64 freedBlocksKept = 0;
#endif

} // namespace mivora::test
