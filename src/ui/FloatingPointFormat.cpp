/*
 * Writes a double with the greater number of fraction digits and then trims zeros as text, so that
 * the locale does the rounding; reading back goes through the same locale.
 */
#include "ui/FloatingPointFormat.h"

#include <algorithm>
#include <cmath>

namespace mivora {

FloatingPointFormat FloatingPointFormat::standard()
{
    return FloatingPointFormat {};
}

QString FloatingPointFormat::format(double value) const
{
    QLocale loc = effectiveLocale();
    loc.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    // If the minimum exceeds the maximum, the minimum wins.
    const int most = std::max(minimumFractionDigits, maximumFractionDigits);
    QString text = loc.toString(value, 'f', std::max(most, 0));
    // Trailing zeros beyond the least number of fraction digits go.
    const QString point = loc.decimalPoint();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0) {
        const QString zero = loc.zeroDigit();
        qsizetype end = text.size();
        const qsizetype keep = pointAt + point.size() + std::max(minimumFractionDigits, 0);
        // With 0 to 2 digits, "2.50" becomes "2.5", and "3.00" becomes "3." and then loses its
        // separator below.
        while (end > keep && text.mid(end - zero.size(), zero.size()) == zero)
            end -= zero.size();
        if (end == pointAt + point.size())
            end = pointAt;
        text.truncate(end);
    }
    // With 0 to 1 digits, -0.04 is written "-0.0" and trimmed to "-0"; the sign goes.
    if (text == loc.negativeSign() + loc.zeroDigit())
        text = loc.zeroDigit();
    return text;
}

std::optional<double> FloatingPointFormat::parse(const QString &text) const
{
    QLocale loc = effectiveLocale();
    bool ok = false;
    const double value = loc.toDouble(text.trimmed(), &ok);
    // QLocale also reads infinity and NaN, which are refused here. The grouping field plays no
    // part in parsing.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace mivora

#include "moc_FloatingPointFormat.cpp"
