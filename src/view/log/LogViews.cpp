/*
 * Paints the small nine-patch images behind log rows and supplies the colours and texts those rows
 * show. rowBackground() packs level, parity and scheme into an image URL; the engine passes the
 * part after the provider's name to RowPatchProvider, which splits it again and calls rowPatch().
 * The order of the URL's parts and the parsing must therefore change together. The URLs resolve
 * only in an engine for which create() has installed the provider.
 */
#include "view/log/LogViews.h"

#include "core/RelativeDateText.h"
#include "logging/LogLevel.h"
#include "platform/version/PlatformVersion.h"
#include "ui/StandardButtonType.h"
#include "ui/SystemPalette.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>

#include <cmath>
#include <vector>

namespace mivora {

namespace {

constexpr qreal cornerRadius = 6;
constexpr qreal innerShadowRadius = 1.06;
constexpr qreal dropShadowRadius = 1.66;

// Gaussian blur of a premultiplied image; a shadow's radius is twice its sigma.
void blur(QImage &image, qreal radius)
{
    const qreal sigma = radius / 2;
    // Three sigmas hold nearly all of a Gaussian's weight. Radius 1.66 gives sigma 0.83 and reach
    // ceil(2.49) = 3, so 7 weights; the drop shadow then ends within the patch's 4 pixel margin.
    // The radius must be above 0, as sigma is a divisor below.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-(i * i) / (2 * sigma * sigma));
    // Weights that sum to 1 leave evenly coloured areas unchanged.
    for (double &k : kernel)
        k /= sum;
    const int w = image.width(), h = image.height();
    QImage pass(image.size(), image.format());
    // Rows are blurred into `pass`, then columns back into `image`: 7 + 7 reads per pixel instead
    // of 49. Blurring in place would read neighbours that are already blurred.
    for (int direction = 0; direction < 2; ++direction) {
        const QImage &from = direction == 0 ? image : pass;
        QImage &to = direction == 0 ? pass : image;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double c[4] = {0, 0, 0, 0};
                for (int i = -reach; i <= reach; ++i) {
                    // Beyond the border the edge pixel repeats, so the inner shadow's colour does
                    // not fade at the image's rim.
                    const int sx = direction == 0 ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = direction == 0 ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = reinterpret_cast<const QRgb *>(from.constScanLine(sy))[sx];
                    const double k = kernel[i + reach];
                    c[0] += k * qRed(p);
                    c[1] += k * qGreen(p);
                    c[2] += k * qBlue(p);
                    c[3] += k * qAlpha(p);
                }
                // All four channels get the same weights, so no colour exceeds its alpha, as the
                // premultiplied format requires.
                reinterpret_cast<QRgb *>(to.scanLine(y))[x] = qRgba(int(std::lround(c[0])),
                    int(std::lround(c[1])), int(std::lround(c[2])), int(std::lround(c[3])));
            }
        }
    }
}

class RowPatchProvider : public QQuickImageProvider
{
public:
    RowPatchProvider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    { }

    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        // "3/1/dark" gives level 3, parity 1, dark. A missing or non-numeric number reads as 0,
        // and a scheme other than "dark" as light.
        const QStringList parts = id.split(QLatin1Char('/'));
        const int level = parts.value(0).toInt();
        const int parity = parts.value(1).toInt();
        const auto scheme = parts.value(2) == QLatin1String("dark") ? ColorScheme::dark : ColorScheme::light;
        QImage image = LogViews::rowPatch(level, parity, scheme);
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

LogViews *LogViews::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine owns the provider; the lookup avoids replacing one that is already installed.
    if (engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new RowPatchProvider);
    return new LogViews;
}

bool LogViews::shadowedRows()
{
    return PlatformVersion::isAtLeast(16, 0);
}

bool LogViews::contextMenusAvailable() const
{
    return PlatformVersion::isAtLeast(16, 0);
}

QColor LogViews::rowColor(int parity, ColorScheme scheme)
{
    return SystemPalette::colorOf(parity % 2 == 0 ? SystemPalette::Role::secondaryGroupedBackground
                                                  : SystemPalette::Role::tertiaryBackground,
        scheme);
}

QImage LogViews::rowPatch(int level, int parity, ColorScheme scheme)
{
    // 2 * 10 + 4 = 24 pixels, with the shape from 4 to 20. Margin 4 plus corner radius 6 fills the
    // border of 10, so only the 4 straight middle pixels stretch.
    const int side = 2 * rowPatchBorder + 4;
    const QRectF shape(rowPatchMargin, rowPatchMargin, side - 2 * rowPatchMargin, side - 2 * rowPatchMargin);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);

    // The drop shadow in the opaque separator colour.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before blur() accesses the pixels.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, SystemPalette::colorOf(SystemPalette::Role::opaqueSeparator, scheme));
    }
    blur(image, dropShadowRadius);

    // The inner shadow: the level's colour outside the shape, blurred into it.
    QImage inner(side, side, QImage::Format_ARGB32_Premultiplied);
    // A level that names no LogLevel leaves this layer transparent, so the row has no inner
    // shadow.
    const std::optional<LogLevel> known = logLevelFromRawValue(level);
    inner.fill(known ? logLevelColor(*known) : QColor(Qt::transparent));
    {
        QPainter painter(&inner);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clear mode cuts the shape out; in the default mode a transparent fill would change
        // nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(path, Qt::transparent);
    }
    blur(inner, innerShadowRadius);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill hides the shadow under the shape and leaves only its halo; the inner shadow comes
    // last, clipped so it stays off that halo.
    painter.fillPath(path, rowColor(parity, scheme));
    painter.setClipPath(path);
    painter.drawImage(0, 0, inner);
    painter.end();
    return image;
}

QUrl LogViews::rowBackground(int level, int parity, Ui::ColorScheme scheme) const
{
    // Reducing the parity lets a caller pass a row index: 7 becomes 1, and alike rows share one
    // URL.
    return QUrl(QStringLiteral("image://%1/%2/%3/%4")
                    .arg(QLatin1String(providerId))
                    .arg(level)
                    .arg(parity % 2)
                    .arg(scheme == ColorScheme::dark ? QLatin1String("dark") : QLatin1String("light")));
}

QString LogViews::relative(const QDateTime &date, const QDateTime &now) const
{
    return RelativeDateText::named(date, now);
}

QString LogViews::fullDate(const QDateTime &date) const
{
    return QLocale().toString(date.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm:ss"));
}

QString LogViews::hostText(const QString &key) const
{
    return standardButton::localizedTitle(key);
}

} // namespace mivora

#include "moc_LogViews.cpp"
