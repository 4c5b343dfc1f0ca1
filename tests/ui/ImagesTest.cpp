/*
 * Checks the image helpers against pictures built in memory, so no test needs a picture file on
 * disk. The photo tests encode a block picture as JPEG, splice in a hand-made EXIF block and
 * follow the bytes through exifOrientation and fromPhoto to fixOrientation, with Qt's own reader
 * as the judge. The other tests pin sizes, pixels, alpha and scale for turning, cropping,
 * resizing, encoding and scaled reading. Lossless results are compared exactly, JPEG ones within a
 * tolerance.
 */
#include "ui/Images.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// A JPEG of `image` with an EXIF block holding `orientation` right after the
// start marker (no block when nothing).
QByteArray jpegWithOrientation(const QImage &image, std::optional<int> orientation, bool bigEndian = false)
{
    // The image must not be null: jpg gives nothing for a null one, and the result is dereferenced
    // here.
    QByteArray jpeg = *images::jpg(image, 1.0);
    if (!orientation)
        return jpeg;
    QByteArray tiff;
    auto u16 = [&](int v) {
        if (bigEndian) {
            tiff.append(char(v >> 8));
            tiff.append(char(v & 0xFF));
        } else {
            tiff.append(char(v & 0xFF));
            tiff.append(char(v >> 8));
        }
    };
    // The halves swap places along with the bytes in them: 8 is written 00 00 00 08 big-endian and
    // 08 00 00 00 little-endian.
    auto u32 = [&](quint32 v) {
        if (bigEndian) {
            u16(int(v >> 16));
            u16(int(v & 0xFFFF));
        } else {
            u16(int(v & 0xFFFF));
            u16(int(v >> 16));
        }
    };
    tiff.append(bigEndian ? "MM" : "II");
    // A TIFF header is the byte order mark, the number 42 and the offset of the first directory.
    // That offset counts from the mark, so 8 means right behind the header.
    u16(42);
    u32(8);
    u16(2); // entries
    u16(0x010F); // make, ASCII, skipped
    u16(2);
    u32(4);
    u32(0);
    u16(0x0112);
    // Type 3 is a 16-bit number, and the count is one. The value sits at the front of its 4-byte
    // field in either byte order, so the filler 0 comes after it.
    u16(3);
    u32(1);
    u16(*orientation);
    u16(0);
    u32(0); // no next IFD
    // The length 6 is spelled out because the literal holds zero bytes: without it the array would
    // end after "Exif".
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is big-endian whatever the TIFF order, and counts its own two bytes but
    // not the marker. Here the TIFF part is 8 + 2 + 2 * 12 + 4 = 38 bytes, app1 is 44 and the
    // length 46.
    segment.append(char((app1.size() + 2) >> 8));
    segment.append(char((app1.size() + 2) & 0xFF));
    segment.append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Blocks of distinct colours, so a lossy round trip still tells them apart.
QImage blocks(int columns, int rows, int size)
{
    QImage image(columns * size, rows * size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int r = 0; r < rows; ++r) {
        // The hue moves 50 degrees per block, counted row by row. In a 4 x 3 grid the last row
        // gets 40, 90, 140 and 190, none used above it; hues repeat from the 37th block on.
        for (int c = 0; c < columns; ++c)
            painter.fillRect(
                c * size, r * size, size, size, QColor::fromHsv((r * columns + c) * 50 % 360, 255, 255));
    }
    return image;
}

// Samples one pixel in 8 each way, starting at 4. In 16-pixel blocks that hits offsets 4 and 12,
// away from the edges where JPEG smears colours. An image under 5 pixels on a side gives no
// samples, so two of equal size then count as the same.
bool sameColours(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    for (int y = 4; y < a.height(); y += 8) {
        for (int x = 4; x < a.width(); x += 8) {
            const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
            if (std::abs(ca.red() - cb.red()) > tolerance || std::abs(ca.green() - cb.green()) > tolerance
                || std::abs(ca.blue() - cb.blue()) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

// EXIF counts orientations from 1 and the enum from 0, so 6 becomes enum value 5. Numbers just
// outside 1 to 8 give nothing instead of falling back to up.
TEST(Images, OrientationTable)
{
    for (int value = 1; value <= 8; ++value)
        EXPECT_EQ(imageOrientationFromExif(value), ImageOrientation(value - 1));
    EXPECT_EQ(imageOrientationFromExif(0), std::nullopt);
    EXPECT_EQ(imageOrientationFromExif(9), std::nullopt);
}

TEST(Images, FixOrientationMovesEveryPixel)
{
    // Stored 3 x 2 pixels, one value each; the expected upright layouts follow
    // where the EXIF orientation puts the stored first row and column.
    QImage stored(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.setPixel(x, y, qRgb(y * 3 + x, 0, 0));
    // Indexed by the enum value, so the entries must keep the enum's order. Each inner list is one
    // upright row: for right, the stored first column 0, 3 read from the bottom gives the top row
    // 3, 0.
    const QList<QList<int>> expected[] = {
        {{0, 1, 2}, {3, 4, 5}}, // up
        {{2, 1, 0}, {5, 4, 3}}, // up mirrored
        {{5, 4, 3}, {2, 1, 0}}, // down
        {{3, 4, 5}, {0, 1, 2}}, // down mirrored
        {{0, 3}, {1, 4}, {2, 5}}, // left mirrored (transpose)
        {{3, 0}, {4, 1}, {5, 2}}, // right (turn clockwise)
        {{5, 2}, {4, 1}, {3, 0}}, // right mirrored (transverse)
        {{2, 5}, {1, 4}, {0, 3}}, // left (turn counter-clockwise)
    };
    for (int o = 0; o < 8; ++o) {
        const QImage upright = images::fixOrientation({stored, ImageOrientation(o)});
        const QList<QList<int>> &rows = expected[o];
        // This has to stop the test on a mismatch, because the loops below index the expected rows
        // by the size of the result.
        ASSERT_EQ(upright.size(), QSize(int(rows[0].size()), int(rows.size()))) << o;
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                EXPECT_EQ(qRed(upright.pixel(x, y)), rows[y][x])
                    << "orientation " << o + 1 << " at " << x << "," << y;
    }
}

TEST(Images, FixOrientationKeepsUpImagesAndTheScale)
{
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Equal cache keys mean the same pixel data: an upright image comes back without being
    // redrawn.
    EXPECT_EQ(images::fixOrientation({image, ImageOrientation::up}).cacheKey(), image.cacheKey());
    image.setDevicePixelRatio(2);
    const QImage upright = images::fixOrientation({image, ImageOrientation::right});
    // The size is in pixels, so the ratio of 2 does not halve it; the turn just swaps 100 and 50.
    EXPECT_EQ(upright.size(), QSize(50, 100));
    EXPECT_EQ(upright.devicePixelRatio(), 2);
}

TEST(Images, FixOrientationRedrawsOnAnOpaqueBackground)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 128));
    EXPECT_TRUE(images::fixOrientation({image, ImageOrientation::up}).hasAlphaChannel())
        << "up: the same image";
    for (const auto orientation : {ImageOrientation::right, ImageOrientation::upMirrored}) {
        const QImage upright = images::fixOrientation({image, orientation});
        EXPECT_FALSE(upright.hasAlphaChannel());
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                EXPECT_EQ(qAlpha(upright.pixel(x, y)), 255) << x << "," << y;
        // The half-transparent red pixel has left this corner: right takes it to (1, 0) and
        // upMirrored to (3, 0). What lands here was fully transparent.
        EXPECT_EQ(upright.pixelColor(0, 0), QColor(Qt::black)) << "transparent areas come out black";
    }
}

TEST(Images, PhotoAgreesWithQtsOwnExifReading)
{
    const QImage source = blocks(4, 3, 16);
    for (int value = 1; value <= 8; ++value) {
        for (const bool bigEndian : {false, true}) {
            const QByteArray data = jpegWithOrientation(source, value, bigEndian);
            EXPECT_EQ(images::exifOrientation(data), value);
            const auto photo = images::fromPhoto(data);
            ASSERT_TRUE(photo) << value;
            EXPECT_EQ(photo->orientation, ImageOrientation(value - 1));
            // fromPhoto leaves the pixels as stored, so even the turned orientations keep the
            // source's width and height. Turning is left to fixOrientation.
            EXPECT_EQ(photo->image.size(), source.size());
            QBuffer buffer;
            buffer.setData(data);
            QImageReader reader(&buffer);
            // QImageReader ignores the EXIF orientation unless told to apply it.
            reader.setAutoTransform(true);
            const QImage qtUpright = reader.read();
            EXPECT_TRUE(sameColours(images::fixOrientation(*photo), qtUpright, 24))
                << "orientation " << value;
        }
    }
}

TEST(Images, PhotoWithoutOrientationIsNoImage)
{
    const QImage source = blocks(2, 2, 8);
    EXPECT_EQ(images::fromPhoto(jpegWithOrientation(source, std::nullopt)), std::nullopt);
    EXPECT_EQ(images::fromPhoto(jpegWithOrientation(source, 0)), std::nullopt);
    EXPECT_EQ(images::fromPhoto(jpegWithOrientation(source, 9)), std::nullopt);
    EXPECT_EQ(images::fromPhoto(QByteArray()), std::nullopt);
    EXPECT_EQ(images::fromPhoto(*images::png(source)), std::nullopt);
    // A truncated block is read safely.
    QByteArray broken = jpegWithOrientation(source, 6);
    // The cut falls inside the first directory entry: the TIFF part starts at byte 12, the entries
    // at 22, and the orientation entry would start at 34. The segment length still promises 46
    // bytes.
    broken.truncate(30);
    EXPECT_EQ(images::exifOrientation(broken), std::nullopt);
}

TEST(Images, ScaleToFillCropsTheCentreInSourcePixels)
{
    // 200 x 100: red quarter, green half, blue quarter.
    QImage wide(200, 100, QImage::Format_ARGB32);
    QPainter painter(&wide);
    painter.fillRect(0, 0, 50, 100, Qt::red);
    painter.fillRect(50, 0, 100, 100, Qt::green);
    painter.fillRect(150, 0, 50, 100, Qt::blue);
    painter.end();

    // An empty target size gives back the source itself, not an empty image.
    EXPECT_EQ(images::scaleToFill(wide, QSize(0, 0)).cacheKey(), wide.cacheKey());
    const QImage same = images::scaleToFill(wide, wide.size());
    EXPECT_EQ(same.convertToFormat(QImage::Format_ARGB32), wide);

    // Filling 40 x 40 takes the larger factor, 40 / 100, so the crop is 100 x 100 source pixels
    // from x = 50 to 149. That is exactly the green part, and a shifted crop would show red or
    // blue at the corners.
    const QImage square = images::scaleToFill(wide, QSize(40, 40));
    ASSERT_EQ(square.size(), QSize(40, 40));
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 39), QPoint(20, 20), QPoint(0, 39)})
        EXPECT_EQ(square.pixelColor(p), QColor(Qt::green)) << p.x() << "," << p.y();

    // The source's scale does not change which pixels are taken.
    QImage retina = wide;
    retina.setDevicePixelRatio(2);
    const QImage fromRetina = images::scaleToFill(retina, QSize(40, 40));
    EXPECT_EQ(fromRetina.devicePixelRatio(), 1);
    EXPECT_EQ(fromRetina.pixelColor(0, 0), QColor(Qt::green));
    // This target has the source's shape, so nothing is cropped: at half size red covers x from 0
    // to 24 and blue from 75 to 99.
    const QImage whole = images::scaleToFill(retina, QSize(100, 50));
    EXPECT_EQ(whole.pixelColor(2, 25), QColor(Qt::red));
    EXPECT_EQ(whole.pixelColor(97, 25), QColor(Qt::blue));

    // Tall target: a centred vertical strip of the green half.
    const QImage tall = images::scaleToFill(wide, QSize(10, 100));
    EXPECT_EQ(tall.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(tall.pixelColor(9, 99), QColor(Qt::green));

    // A null source still yields an image of the size asked for, fully transparent.
    const QImage empty = images::scaleToFill(QImage(), QSize(8, 8));
    EXPECT_EQ(empty.size(), QSize(8, 8));
    EXPECT_EQ(empty.pixelColor(3, 3).alpha(), 0);
}

TEST(Images, ResizedAndEncoded)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    const auto same = images::resized(image, 1.0, false);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->size(), QSize(40, 20));
    EXPECT_EQ(same->devicePixelRatio(), 2);
    EXPECT_EQ(same->pixelColor(5, 5).alpha(), 0);
    // The last argument asks for an opaque result, so the transparent source comes out with alpha
    // 255. Halving works on the 40 x 20 pixels, not on the size at ratio 2.
    const auto half = images::resized(image, 0.5, true);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), QSize(20, 10));
    EXPECT_EQ(half->pixelColor(5, 5).alpha(), 255);
    EXPECT_EQ(images::resized(image, 0, false), std::nullopt);
    EXPECT_EQ(images::resized(QImage(), 1, false), std::nullopt);

    const QImage picture = blocks(2, 2, 16);
    const auto png = images::png(picture);
    ASSERT_TRUE(png);
    // PNG loses nothing, so the pixels must match exactly once the format is the same; the JPEGs
    // below are compared by size alone.
    EXPECT_EQ(QImage::fromData(*png).convertToFormat(QImage::Format_RGB32), picture);
    const auto best = images::jpg(picture, 1.0);
    const auto worst = images::jpg(picture, 0.0);
    ASSERT_TRUE(best && worst);
    EXPECT_GT(best->size(), worst->size());
    EXPECT_EQ(QImage::fromData(*best).size(), picture.size());
    EXPECT_EQ(images::png(QImage()), std::nullopt);
    EXPECT_EQ(images::jpg(QImage(), 0.5), std::nullopt);
}

// A picture of one colour, scaled down on reading (and cut to its centre, as
// a thumbnail is), is that colour in every pixel, whatever form the file keeps
// it in: Qt scales a 1-bit or indexed picture in its own format, dithered.
TEST(Images, readScaledKeepsAOneColourPictureOneColour)
{
    const QColor colour(0x33, 0x99, 0xCC);
    struct Case
    {
        const char *name;
        QImage::Format format;
        QSize scaled;
        // The centred part kept after scaling; a default QSize is invalid and means no cut.
        QSize cut;
    };
    const Case cases[] = {
        {"1-bit palette", QImage::Format_Mono, {97, 73}, {}},
        {"1-bit palette, thumbnail", QImage::Format_Mono, {129, 97}, {97, 97}},
        {"indexed", QImage::Format_Indexed8, {97, 73}, {}},
        {"indexed, thumbnail", QImage::Format_Indexed8, {129, 97}, {97, 97}},
        {"32-bit", QImage::Format_RGB32, {97, 73}, {}},
        {"32-bit, thumbnail", QImage::Format_RGB32, {129, 97}, {97, 97}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QImage stored(320, 240, each.format);
        if (each.format == QImage::Format_RGB32) {
            stored.fill(colour);
        } else {
            // Index 0 is the colour and index 1 is white, so dithering or a mixed-up index shows
            // as white pixels.
            stored.setColorTable({colour.rgb(), qRgb(255, 255, 255)});
            stored.fill(0);
        }
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&out, "PNG"));
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        const QImage read
            = images::readScaled(reader, each.scaled, 64, each.cut).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(read.size(), each.cut.isValid() ? each.cut : each.scaled);
        // Counts the pixels more than 3 off in some channel, so a bad case reports one number
        // instead of thousands of failures.
        int off = 0;
        for (int y = 0; y < read.height(); ++y) {
            for (int x = 0; x < read.width(); ++x) {
                const QColor pixel = read.pixelColor(x, y);
                off += std::abs(pixel.red() - colour.red()) > 3
                    || std::abs(pixel.green() - colour.green()) > 3
                    || std::abs(pixel.blue() - colour.blue()) > 3;
            }
        }
        EXPECT_EQ(off, 0) << "pixels of another colour";
    }
}

// A file that is no picture, or one cut short, reads as null.
TEST(Images, readScaledOfABrokenFileIsNull)
{
    QImage whole(64, 48, QImage::Format_RGB32);
    whole.fill(Qt::red);
    const QByteArray png = *images::png(whole);
    // The first bytes match no picture format; the second start as a real PNG and stop halfway.
    for (const QByteArray &bytes : {QByteArray("PK\x03\x04 not a picture"), png.left(png.size() / 2)}) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        EXPECT_TRUE(images::readScaled(reader, {32, 24}, 64).isNull());
    }
}
