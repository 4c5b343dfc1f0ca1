/*
 * Turns byte counts and images into sizes in a binary unit and writes them as text that ignores
 * the locale. A figure is divided by the unit's factor in inUnit and then written by fixed, whole
 * for counts and with two decimals for images, whose byte length comes from encoding them first.
 * The caller picks the unit; nothing here moves to a larger or smaller one.
 */
#include "attachments/DataUnits.h"

#include <charconv>

namespace mivora {

namespace {

// The value written as printf's "%.<precision>f" writes it in the C locale.
QString fixed(double value, int precision)
{
    // The largest double has 309 digits before the point, so sign, point and the 0 or 2 decimals
    // asked for here fit.
    char buffer[400];
    const std::to_chars_result result
        = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, precision);
    // to_chars writes no terminating null, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
}

// The value in bytes taken down to the unit (exact: the factors are powers of two).
double inUnit(double value, DataUnits unit)
{
    return value / bytes(unit);
}

// The unit's symbol after a size, with its space.
QLatin1String symbol(DataUnits unit)
{
    switch (unit) {
    case DataUnits::byte:
        return QLatin1String(" B");
    case DataUnits::kilobyte:
        return QLatin1String(" KB");
    case DataUnits::megabyte:
        return QLatin1String(" MB");
    case DataUnits::gigabyte:
        return QLatin1String(" GB");
    }
    return QLatin1String();
}

} // namespace

QString toString(DataUnits unit)
{
    switch (unit) {
    case DataUnits::byte:
        return QStringLiteral("byte");
    case DataUnits::kilobyte:
        return QStringLiteral("kilobyte");
    case DataUnits::megabyte:
        return QStringLiteral("megabyte");
    case DataUnits::gigabyte:
        return QStringLiteral("gigabyte");
    }
    return {};
}

std::optional<DataUnits> dataUnitsFromRawValue(const QString &text)
{
    // A new unit has to join this list as well as the switches, or its name is not recognised.
    for (DataUnits unit : {DataUnits::byte, DataUnits::kilobyte, DataUnits::megabyte, DataUnits::gigabyte}) {
        if (toString(unit) == text)
            return unit;
    }
    return std::nullopt;
}

double bytes(DataUnits unit)
{
    switch (unit) {
    case DataUnits::byte:
        return 1;
    case DataUnits::kilobyte:
        return 1024;
    case DataUnits::megabyte:
        return 1048576;
    case DataUnits::gigabyte:
        return 1073741824;
    }
    // Reached only by a value outside the enumeration; 1 keeps inUnit from dividing by zero.
    return 1;
}

double getInBytes(double size, DataUnits unit)
{
    return size * bytes(unit);
}

QString getSizeIn(quint64 count, DataUnits unit)
{
    // 2,560 bytes in kilobytes are 2.5, written "2"; 500 bytes are 0.49, written "0".
    return fixed(inUnit(double(count), unit), 0);
}

QString getSizeText(quint64 count, DataUnits unit)
{
    return getSizeIn(count, unit) + symbol(unit);
}

double getSizeValue(const QImage &image, DataUnits unit, const JPEGEncoder &encode)
{
    const std::optional<QByteArray> data = encode(image, 1.0);
    if (!data)
        return 0;
    return inUnit(double(data->size()), unit);
}

QString getSizeString(const QImage &image, DataUnits unit, const JPEGEncoder &encode)
{
    // 1,572,864 bytes of JPEG data in megabytes give "1.50"; a failed encoding gives "0.00".
    return fixed(getSizeValue(image, unit, encode), 2);
}

} // namespace mivora
