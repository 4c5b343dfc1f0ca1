/*
 * Splits a duration into days, hours, minutes and seconds and prints it from the largest non-zero
 * unit down.
 */
#include "core/Durations.h"

namespace mivora::durations {

QString timeString(double seconds)
{
    // The cast drops the fraction: 93784.9 becomes 93784, printed as "1d 2h 3m 4s".
    const qint64 whole = qint64(seconds);
    const qint64 days = whole / 86400;
    const qint64 rest = whole % 86400;
    const qint64 hours = rest / 3600;
    const qint64 minutes = rest % 3600 / 60;
    const qint64 secs = rest % 3600 % 60;
    if (days >= 1)
        return QStringLiteral("%1d %2h %3m %4s").arg(days).arg(hours).arg(minutes).arg(secs);
    if (rest >= 3600)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(secs);
    if (rest >= 60)
        return QStringLiteral("%1m %2s").arg(minutes).arg(secs);
    return QStringLiteral("%1s").arg(secs);
}

} // namespace mivora::durations
