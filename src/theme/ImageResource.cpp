/*
 * Names SVG files inside a bundle and either gives their URL or renders them to a QImage. The four
 * library images are function-local statics, built on first call and shared by reference
 * afterwards. url() and image() both go through fileName(), so they agree on the file.
 */
#include "theme/ImageResource.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <utility>

namespace mivora {

ImageResource::ImageResource(QString name, Bundle bundle)
    : m_name(std::move(name))
    , m_bundle(std::move(bundle))
{ }

const ImageResource &ImageResource::vantiroLogo()
{
    static const ImageResource resource(QStringLiteral("VantiroLogo"), Bundle::framework());
    return resource;
}

const ImageResource &ImageResource::doubleTick()
{
    static const ImageResource resource(QStringLiteral("DoubleTick"), Bundle::framework());
    return resource;
}

const ImageResource &ImageResource::tick()
{
    static const ImageResource resource(QStringLiteral("Tick"), Bundle::framework());
    return resource;
}

const ImageResource &ImageResource::pattern()
{
    static const ImageResource resource(QStringLiteral("Pattern"), Bundle::framework());
    return resource;
}

QString ImageResource::fileName() const
{
    return QStringLiteral("images/%1.svg").arg(m_name);
}

QUrl ImageResource::url() const
{
    return m_bundle.url(fileName());
}

QImage ImageResource::image(qreal devicePixelRatio) const
{
    const QString path = m_bundle.path(fileName());
    // A missing file, a ratio of zero or below, or an unreadable SVG gives a null image, which
    // callers must test for.
    if (!QFile::exists(path) || devicePixelRatio <= 0)
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize natural = renderer.defaultSize();
    // Rounds up so no fraction of a pixel is cut off: 15 units at ratio 1.5 need 22.5 pixels and
    // get 23.
    QImage image(QSize(int(std::ceil(natural.width() * devicePixelRatio)),
                     int(std::ceil(natural.height() * devicePixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the SVG paints nothing.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // Set after painting, so the SVG is drawn in plain pixels across the whole image; from here on
    // the logical size is pixels divided by the ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace mivora
