/*
 * Checks the text and numbers made from byte counts and image sizes in a chosen unit. The two
 * tests that compare formatted text first switch the process and Qt to a German locale, so a
 * decimal or grouping mark taken from the locale would break them. Image sizes are measured
 * through an encoder handed in as a function; a fake one returns data of an exact length, which
 * makes the expected text computable by hand.
 */
#include "attachments/DataUnits.h"
#include "ui/Images.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace mivora;

namespace {

// The process locale and Qt's default set to one that writes a decimal comma.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // Where the system has no such locale, setlocale changes nothing and only Qt's default
        // turns German.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        QLocale::setDefault(QLocale::system());
    }

private:
    // A copy, as the buffer setlocale returns may be overwritten by the next call to it.
    std::string m_previous;
};

// An encoder that ignores the image. Without a size it reports a failed encoding; quality, when
// given, receives the quality asked for and must outlive the encoder.
JPEGEncoder encoderOfSize(std::optional<qsizetype> size, qreal *quality = nullptr)
{
    return [size, quality](const QImage &, qreal q) -> std::optional<QByteArray> {
        if (quality)
            *quality = q;
        if (!size)
            return std::nullopt;
        return QByteArray(*size, 'x');
    };
}

} // namespace

TEST(DataUnits, CountsInAUnitRoundHalfToEvenWithAFullStop)
{
    const DecimalCommaLocale locale;
    struct Case
    {
        quint64 count;
        DataUnits unit;
        const char *text;
    };
    // 1536 / 1024 is 1.5 and rounds to 2, while 2560 / 1024 is 2.5 and also rounds to 2. The last
    // count, 2^64 - 1, has no exact double; the nearest is 2^64, the text expected.
    const Case cases[] = {
        {0, DataUnits::byte, "0"},
        {0, DataUnits::gigabyte, "0"},
        {1536, DataUnits::kilobyte, "2"},
        {1500, DataUnits::kilobyte, "1"},
        {512, DataUnits::kilobyte, "0"}, // 0.5
        {2560, DataUnits::kilobyte, "2"}, // 2.5
        {3584, DataUnits::kilobyte, "4"}, // 3.5
        {1048576, DataUnits::megabyte, "1"},
        {1048576, DataUnits::kilobyte, "1024"},
        {5, DataUnits::gigabyte, "0"},
        {1234567890123, DataUnits::byte, "1234567890123"},
        {18446744073709551615u, DataUnits::byte, "18446744073709551616"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getSizeIn(c.count, c.unit), QString::fromLatin1(c.text)) << c.count;
}

TEST(DataUnits, ImageSizeIsItsJPEGDataInTheUnit)
{
    const DecimalCommaLocale locale;
    const QImage image(4, 4, QImage::Format_RGB32);
    qreal quality = 0;
    EXPECT_EQ(getSizeString(image, DataUnits::megabyte, encoderOfSize(2097152, &quality)), "2.00");
    EXPECT_EQ(quality, 1.0);
    EXPECT_EQ(getSizeString(image, DataUnits::byte, encoderOfSize(2097152)), "2097152.00");
    EXPECT_EQ(getSizeString(image, DataUnits::kilobyte, encoderOfSize(1535)), "1.50"); // 1.4990…
    EXPECT_EQ(getSizeString(image, DataUnits::kilobyte, encoderOfSize(1029)), "1.00"); // 1.0048…
    // 1152 / 1024 and 1408 / 1024 are exact in binary, so these are true ties and not rounding
    // noise.
    EXPECT_EQ(getSizeString(image, DataUnits::kilobyte, encoderOfSize(1152)), "1.12"); // 1.125: ties to even
    EXPECT_EQ(getSizeString(image, DataUnits::kilobyte, encoderOfSize(1408)), "1.38"); // 1.375
    // A failed encoding counts as size zero, not as an error.
    EXPECT_EQ(getSizeValue(image, DataUnits::kilobyte, encoderOfSize(std::nullopt)), 0.0);
    EXPECT_EQ(getSizeString(image, DataUnits::kilobyte, encoderOfSize(std::nullopt)), "0.00");

    // The library's encoder, as the callers hand it in.
    QImage filled(64, 64, QImage::Format_RGB32);
    filled.fill(Qt::darkCyan);
    EXPECT_GT(getSizeValue(filled, DataUnits::byte, images::jpg), 0.0);
}

TEST(DataUnits, FactorsAndRawValues)
{
    EXPECT_EQ(bytes(DataUnits::gigabyte), 1073741824.0);
    EXPECT_EQ(getInBytes(1.5, DataUnits::kilobyte), 1536.0);
    EXPECT_EQ(dataUnitsFromRawValue(QStringLiteral("kilobyte")), DataUnits::kilobyte);
    // Raw values are matched with their case, and short unit names are not known.
    EXPECT_EQ(dataUnitsFromRawValue(QStringLiteral("Kilobyte")), std::nullopt);
    EXPECT_EQ(dataUnitsFromRawValue(QStringLiteral("KB")), std::nullopt);
    EXPECT_EQ(toString(DataUnits::megabyte), "megabyte");
}
