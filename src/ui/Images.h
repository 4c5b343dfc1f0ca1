#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

class QImageReader;

namespace mivora {

// How the stored pixels of an image are to be turned to show it upright (the
// EXIF orientation values 1 to 8, in order).
enum class ImageOrientation { up, upMirrored, down, downMirrored, leftMirrored, right, rightMirrored, left };

// The orientation of an EXIF orientation value; nothing outside 1...8.
MIVORA_EXPORT std::optional<ImageOrientation> imageOrientationFromExif(int value);

// Decoded pixels with the orientation to show them in.
struct OrientedImage
{
    QImage image;
    ImageOrientation orientation = ImageOrientation::up;
};

// Image helpers; every one returns a new image or data and leaves its input
// untouched. Pure; any thread.
namespace images {

// The EXIF orientation value (the 0x0112 tag of the first image) of JPEG data;
// nothing when there is none.
MIVORA_EXPORT std::optional<int> exifOrientation(const QByteArray &jpeg);

// A captured photo (JPEG data): its pixels as stored and its EXIF orientation.
// Nothing when it does not decode or carries no orientation in 1...8.
MIVORA_EXPORT std::optional<OrientedImage> fromPhoto(const QByteArray &data);

// The pixels turned upright; the very same image when already up. A turned
// image is opaque (transparent areas black). The device pixel ratio is kept.
MIVORA_EXPORT QImage fixOrientation(const OrientedImage &image);

// An image of exactly `target` pixels that the source fills: the largest
// centred part of the source with the target's aspect ratio, scaled to the
// target. A zero target gives the source unchanged; a null source (or a target
// with one zero side) an empty image.
MIVORA_EXPORT QImage scaleToFill(const QImage &image, const QSize &target);

// The image drawn at `percentage` (0.5 halves each side) of its size, at its own
// device pixel ratio; opaque (transparent areas black) when `isOpaque`.
// Nothing when the size comes out empty.
MIVORA_EXPORT std::optional<QImage> resized(const QImage &image, qreal percentage, bool isOpaque);

// The reader's picture decoded at `scaledSize` (its own size when invalid),
// then cut to its centred part of `centredCut` (when valid); both sizes in
// the picture's stored orientation, as QImageReader::setScaledSize takes them.
// Qt scales a picture kept with a colour table (1-bit or 8-bit indexed) in
// that format, dithered: such a picture is read whole and scaled in 32 bits.
// Null when it does not decode, when the reader cannot tell its size before
// reading, or when a bitmap the read makes would take more than `capMiB` MiB
// (weighed before reading; the reader's process-wide limit is left as it is
// and still holds).
MIVORA_EXPORT QImage readScaled(
    QImageReader &reader, const QSize &scaledSize, int capMiB, const QSize &centredCut = {});

// The reader's picture decoded, upright, at the least size that covers `box`
// (aspect kept; a side of 0 follows the other; an empty box: its own size),
// never larger than it is, under `capMiB` as readScaled() reads.
MIVORA_EXPORT QImage readCovering(QImageReader &reader, const QSize &box, int capMiB);

// Encoded data; nothing when the image cannot be encoded.
MIVORA_EXPORT std::optional<QByteArray> png(const QImage &image);
// `quality` from 0 (smallest) to 1 (best).
MIVORA_EXPORT std::optional<QByteArray> jpg(const QImage &image, qreal quality);

} // namespace images

} // namespace mivora
