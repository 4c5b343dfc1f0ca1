#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace mivora {

// The size units; the raw value is the case name.
enum class DataUnits { byte, kilobyte, megabyte, gigabyte };

MIVORA_EXPORT QString toString(DataUnits unit);
// The unit with exactly this raw value (case-sensitive); nothing else ("KB", "Kilobyte").
MIVORA_EXPORT std::optional<DataUnits> dataUnitsFromRawValue(const QString &text);
// The unit's factor: 1, 1024, 1024², 1024³.
MIVORA_EXPORT double bytes(DataUnits unit);
// `size` units in bytes.
MIVORA_EXPORT double getInBytes(double size, DataUnits unit);

// A byte count in a unit, written "%.0f": no decimals, ties to even, "." and no grouping
// whatever the locale. Counts above 2^53 go through the nearest double.
MIVORA_EXPORT QString getSizeIn(quint64 count, DataUnits unit);
// getSizeIn with the unit's symbol, as the attachment rows and quick look show a
// size: "3 KB" for 3,540 bytes, "2 MB", "17 B".
MIVORA_EXPORT QString getSizeText(quint64 count, DataUnits unit);

// Encodes an image as JPEG data at a quality from 0 to 1; nothing when it cannot. The
// callers hand in the library's encoder (images::jpg); tests hand in their own.
using JPEGEncoder = std::function<std::optional<QByteArray>(const QImage &image, qreal quality)>;
// The image's size as JPEG data at quality 1, in the unit; 0 when it cannot be encoded.
// Encodes the whole image on every call.
MIVORA_EXPORT double getSizeValue(const QImage &image, DataUnits unit, const JPEGEncoder &encode);
// getSizeValue written "%.2f" as getSizeIn writes.
MIVORA_EXPORT QString getSizeString(const QImage &image, DataUnits unit, const JPEGEncoder &encode);

} // namespace mivora
