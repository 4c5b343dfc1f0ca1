/*
 * Turns a double into its shortest round-trip text. The standard library supplies the digits and
 * the exponent in scientific form, and the code then places the decimal point itself or keeps an
 * exponent, depending on the size of the value.
 */
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace mivora {

QString roundTripText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
            : value > 0          ? QStringLiteral("inf")
                                 : QStringLiteral("-inf");
    char buffer[40];
    // With no precision given, to_chars writes the fewest digits that read back exactly.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(written.ptr - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits(text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    const double magnitude = std::fabs(value);
    // Zero is excluded here and takes the positional path, giving "0.0".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0)) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1)
            mantissa += '.' + digits.substr(1);
        return QString::fromStdString((negative ? "-" : "") + mantissa + (exponent < 0 ? "e-" : "e+")
            + (std::abs(exponent) < 10 ? "0" : "") + std::to_string(std::abs(exponent)));
    }
    std::string whole;
    std::string fraction;
    // For 0.0005 the digits are "5" and the exponent -4, so three zeros go in front.
    if (exponent < 0) {
        whole = "0";
        fraction = std::string(std::size_t(-exponent - 1), '0') + digits;
    } else {
        const std::size_t point = std::size_t(exponent) + 1;
        // Pads whole numbers with zeros: 1.7e9 has digits "17" and needs ten places before the
        // point.
        digits.resize(std::max(digits.size(), point), '0');
        whole = digits.substr(0, point);
        fraction = digits.substr(point);
    }
    if (fraction.empty())
        fraction = "0";
    return QString::fromStdString((negative ? "-" : "") + whole + '.' + fraction);
}

} // namespace mivora
