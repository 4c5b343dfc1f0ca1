/*
 * Decodes, turns, scales and encodes pictures, giving an empty optional or a null image on
 * failure. fromPhoto walks a JPEG's segments to the orientation in its EXIF block and decodes the
 * pixels unturned, leaving the turn to fixOrientation. readCovering picks a size and hands over to
 * readScaled, which weighs the bitmaps against a cap before it decodes. scaleToFill and resized
 * paint a decoded picture into a new one, and png and jpg share one encoder. Nothing is kept
 * between calls, but a reader passed in has its settings changed and is read from.
 */
#include "ui/Images.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace mivora {

std::optional<ImageOrientation> imageOrientationFromExif(int value)
{
    // EXIF counts from 1 and the enum from 0, so 6 becomes the enumerator with value 5. The range
    // test keeps the cast within the eight orientations.
    if (value < 1 || value > 8)
        return std::nullopt;
    return ImageOrientation(value - 1);
}

namespace images {

namespace {

// Reads numbers of either byte order from a slice of the data. It holds a reference, so the array
// must outlive it, and u16 and u32 check nothing: callers ask `has` first or know the size.
class Bytes
{
public:
    Bytes(const QByteArray &data, qsizetype start, qsizetype end, bool bigEndian)
        : m_data(data)
        , m_start(start)
        , m_end(end)
        , m_bigEndian(bigEndian)
    { }

    // Offsets are relative to the TIFF header.
    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && m_start + offset + count <= m_end;
    }
    quint16 u16(qsizetype offset) const
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_start + offset);
        // The bytes 01 12 read as 0x0112 in big-endian order and as 0x1201 in little-endian order.
        return m_bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    }
    quint32 u32(qsizetype offset) const
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_start + offset);
        return m_bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                           : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }

private:
    const QByteArray &m_data;
    qsizetype m_start;
    qsizetype m_end;
    bool m_bigEndian;
};

// The orientation tag of the TIFF structure in data[start, end).
std::optional<int> orientationInTiff(const QByteArray &data, qsizetype start, qsizetype end)
{
    // The header takes 8 bytes: byte order, the number 42 and the directory's offset. This test
    // covers the unchecked reads up to the offset.
    if (end - start < 8)
        return std::nullopt;
    const QByteArray order = data.mid(start, 2);
    if (order != "II" && order != "MM")
        return std::nullopt;
    const Bytes tiff(data, start, end, order == "MM");
    if (tiff.u16(2) != 42)
        return std::nullopt;
    const qsizetype ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2))
        return std::nullopt;
    const int entries = tiff.u16(ifd);
    for (int i = 0; i < entries; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: with the directory at 8,
        // entry 1 starts at 8 + 2 + 12 = 22.
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (!tiff.has(entry, 12))
            return std::nullopt;
        if (tiff.u16(entry) != 0x0112)
            continue;
        // SHORT, one value, held in the entry itself.
        if (tiff.u16(entry + 2) != 3 || tiff.u32(entry + 4) != 1)
            return std::nullopt;
        // A SHORT fills the first two bytes of the 4-byte value field. Reading all four would turn
        // a big-endian 6 into 6 << 16.
        return int(tiff.u16(entry + 8));
    }
    return std::nullopt;
}

} // namespace

// Steps from segment to segment by their lengths, without decoding the picture. Data that is no
// JPEG, is cut short or has no EXIF block gives nothing; the number returned is not yet checked
// against 1 to 8.
std::optional<int> exifOrientation(const QByteArray &jpeg)
{
    const auto byte = [&](qsizetype i) { return uchar(jpeg[i]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF)
            return std::nullopt;
        const uchar marker = byte(i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // image data or end: no more headers
            return std::nullopt;
        // The length counts its own two bytes but not the marker. With i = 2 and the bytes 00 10
        // it is 16: the body starts at 6 and the next segment at 20.
        const qsizetype length = qsizetype(byte(i + 2)) << 8 | byte(i + 3);
        if (length < 2 || i + 2 + length > jpeg.size())
            return std::nullopt;
        const qsizetype body = i + 4;
        const qsizetype end = i + 2 + length;
        // Other kinds of data, such as XMP, use this marker too, so the walk goes on when the
        // signature is absent. The explicit 6 is needed because the text holds zero bytes, where
        // the array would otherwise end.
        if (marker == 0xE1 && end - body >= 6 && jpeg.mid(body, 6) == QByteArray("Exif\0\0", 6))
            return orientationInTiff(jpeg, body + 6, end);
        i = end;
    }
    return std::nullopt;
}

std::optional<OrientedImage> fromPhoto(const QByteArray &data)
{
    const auto value = exifOrientation(data);
    if (!value)
        return std::nullopt;
    const auto orientation = imageOrientationFromExif(*value);
    if (!orientation)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // The pixels must stay as stored, or fixOrientation would turn them a second time.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return OrientedImage {image, *orientation};
}

QImage fixOrientation(const OrientedImage &oriented)
{
    const QImage &image = oriented.image;
    const auto rotated = [&](int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    QImage result;
    switch (oriented.orientation) {
    case ImageOrientation::up:
        return image;
    case ImageOrientation::upMirrored:
        result = image.mirrored(true, false);
        break;
    case ImageOrientation::down:
        result = image.mirrored(true, true);
        break;
    case ImageOrientation::downMirrored:
        result = image.mirrored(false, true);
        break;
    case ImageOrientation::leftMirrored:
        // A clockwise quarter turn followed by a left-right flip swaps rows and columns: the pixel
        // at (x, y) ends at (y, x).
        result = rotated(90).mirrored(true, false);
        break;
    case ImageOrientation::right:
        result = rotated(90);
        break;
    case ImageOrientation::rightMirrored:
        result = rotated(90).mirrored(false, true);
        break;
    case ImageOrientation::left:
        result = rotated(270);
        break;
    }
    if (result.hasAlphaChannel()) {
        // Redrawn opaque: transparent areas come out black.
        QImage opaque(result.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter painter(&opaque);
        painter.drawImage(QPoint(0, 0), result);
        painter.end();
        result = opaque;
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QImage scaleToFill(const QImage &image, const QSize &target)
{
    // A target of 0x0 means no scaling, while a single zero or a negative side gives a null image.
    if (target.width() == 0 && target.height() == 0)
        return image;
    if (target.width() <= 0 || target.height() <= 0)
        return QImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        QImage empty(target, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    // The largest centred part of the source with the target's aspect ratio.
    const qreal scale
        = std::max(qreal(target.width()) / image.width(), qreal(target.height()) / image.height());
    // The division can land a hair above the source's own side, and min keeps the cut inside.
    const qreal cropWidth = std::min<qreal>(image.width(), target.width() / scale);
    const qreal cropHeight = std::min<qreal>(image.height(), target.height() / scale);
    const QRectF crop(
        (image.width() - cropWidth) / 2, (image.height() - cropHeight) / 2, cropWidth, cropHeight);

    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    // Set on the copy, so that the cut counts in pixels whatever the picture's ratio; the caller's
    // image keeps its own.
    source.setDevicePixelRatio(1);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(target)), source, crop);
    painter.end();
    return result;
}

namespace {

bool hasColourTable(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB
        || format == QImage::Format_Indexed8;
}

QRect centred(const QSize &part, const QSize &in)
{
    return QRect(
        (in.width() - part.width()) / 2, (in.height() - part.height()) / 2, part.width(), part.height());
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits and take 12 bytes. The
// 64-bit arithmetic keeps large sizes from overflowing an int.
qint64 bitmapBytes(const QSize &size, int bitsPerPixel)
{
    return (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4 * size.height();
}

int bitsOf(QImage::Format format)
{
    // An unknown format is weighed as 32 bits per pixel.
    return format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
}

// The size a handler that scales as it decodes first decodes `full` at to
// give `scaled`: at most Qt's JPEG reader's, a half, a quarter or an eighth
// as far as the scaled size allows.
QSize decodedSize(const QSize &full, const QSize &scaled)
{
    if (scaled.width() <= 0 || scaled.height() <= 0)
        return full;
    // Rounding down keeps the decoded size from falling below the wanted one: 4000x3000 for
    // 900x675 gives min(4, 4) = 4, thus 1000x750.
    const int ratio = qMin(full.width() / scaled.width(), full.height() / scaled.height());
    const int step = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    return QSize((full.width() + step - 1) / step, (full.height() + step - 1) / step);
}

} // namespace

// Sizes given here are in the stored orientation, before any turn by the reader. An invalid
// scaledSize means full size and an invalid cut means none; a null image means an unknown size, a
// read over the cap or a failed decode.
QImage readScaled(QImageReader &reader, const QSize &scaledSize, int capMiB, const QSize &centredCut)
{
    // The largest bitmap the read makes is weighed before it starts; the
    // reader's own limit (the process's, the host's) is left alone.
    const qint64 cap = qint64(capMiB) * 1024 * 1024;
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    const QImage::Format stored = reader.imageFormat();
    const QSize wanted = scaledSize.isValid() ? scaledSize : full;
    if (stored != QImage::Format_Invalid && !hasColourTable(stored)) {
        const QSize decoded = scaledSize.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)
            ? decodedSize(full, scaledSize)
            : full;
        const int bits = bitsOf(stored);
        // The decoded bitmap and the scaled one are weighed apart and the larger decides. The
        // scaled one counts at least 32 bits per pixel.
        if (std::max(bitmapBytes(decoded, bits), bitmapBytes(wanted, qMax(bits, 32))) > cap)
            return {};
        if (scaledSize.isValid())
            reader.setScaledSize(scaledSize);
        if (centredCut.isValid())
            reader.setScaledClipRect(centred(centredCut, wanted));
        return reader.read();
    }
    // Read whole, then turned to 32 bits: a nearest step (colours kept) first
    // when the 32-bit copy of the whole would pass the cap.
    const bool stepFirst = bitmapBytes(full, 32) > cap && wanted.width() * 2 < full.width()
        && wanted.height() * 2 < full.height();
    // For 20000x20000 at 8 bits, wanted at 1000x1000 under a cap of 512 MiB, the 32-bit whole
    // would take 1.6 billion bytes. With the nearest step it is 400 million for the read and 16
    // million for the 2000x2000 copy, so it goes ahead.
    if (std::max(bitmapBytes(full, bitsOf(stored)), bitmapBytes(stepFirst ? wanted * 2 : full, 32)) > cap)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // The picture read is upright: sizes in its stored orientation turn with it.
    const bool turned
        = reader.autoTransform() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const auto upright = [turned](const QSize &size) { return turned ? size.transposed() : size; };
    // image.size() is already upright, so only the caller's size is transposed.
    const QSize size = scaledSize.isValid() ? upright(scaledSize) : image.size();
    if (hasColourTable(image.format())) {
        if (stepFirst)
            image = image.scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Smooth scaling mixes neighbouring colours, which a colour table can't hold, so the
        // conversion comes before it.
        image = image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The cut comes last because it is measured in the scaled picture.
    if (centredCut.isValid())
        image = image.copy(centred(upright(centredCut), image.size()));
    return image;
}

QImage readCovering(QImageReader &reader, const QSize &box, int capMiB)
{
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    QSize scaled;
    if (full.isValid() && !full.isEmpty() && (box.width() > 0 || box.height() > 0)) {
        // A side of zero or less adds no demand. For 4000x3000 and a 200x200 box the larger ratio
        // is 200 / 3000, which gives 267x200.
        const qreal scale = std::max(box.width() > 0 ? qreal(box.width()) / full.width() : 0.0,
            box.height() > 0 ? qreal(box.height()) / full.height() : 0.0);
        // Pictures are never enlarged: at a scale of 1 or more `scaled` stays invalid and the read
        // is at full size. The minimum of 1 keeps a very thin picture from rounding to nothing.
        if (scale < 1)
            scaled = QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale)));
    }
    return readScaled(reader, scaled, capMiB);
}

std::optional<QImage> resized(const QImage &image, qreal percentage, bool isOpaque)
{
    if (image.isNull())
        return std::nullopt;
    const qreal ratio = image.devicePixelRatio();
    // `percentage` is a factor, not a number out of 100: 0.5 turns 300x200 pixels into 150x100. A
    // result that rounds to zero gives nothing.
    const QSize pixels(qRound(image.width() * percentage), qRound(image.height() * percentage));
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return std::nullopt;
    QImage result(pixels, isOpaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    result.fill(isOpaque ? QColor(Qt::black) : QColor(Qt::transparent));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    source.setDevicePixelRatio(1);
    painter.drawImage(QRect(QPoint(0, 0), pixels), source);
    painter.end();
    // Put back after painting, which works in plain pixels, so the size in logical units shrinks
    // or grows by the same factor.
    result.setDevicePixelRatio(ratio);
    return result;
}

namespace {

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default, which is what png asks for.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return data;
}

} // namespace

std::optional<QByteArray> png(const QImage &image)
{
    return encode(image, "png", -1);
}

std::optional<QByteArray> jpg(const QImage &image, qreal quality)
{
    // Quality runs from 0 to 1 and is clamped first: 0.85 becomes 85, and 1.7 becomes 100. The
    // clamp also keeps a negative value from selecting the default.
    return encode(image, "jpeg", qRound(std::clamp<qreal>(quality, 0, 1) * 100));
}

} // namespace images

} // namespace mivora
