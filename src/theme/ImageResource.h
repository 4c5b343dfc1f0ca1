#pragma once

#include "core/Bundle.h"
#include "core/Export.h"

#include <QImage>
#include <QString>
#include <QUrl>

namespace mivora {

// An image of a bundle, by name: the library's own images are the static symbols below
// (files images/<name>.svg of the library's bundle). Equal, and hashed alike, when name
// and bundle are. A plain value; any thread.
class MIVORA_EXPORT ImageResource
{
public:
    ImageResource(QString name, Bundle bundle);

    // "VantiroLogo": the toolbar logo of the chat's root view.
    static const ImageResource &vantiroLogo();
    // "DoubleTick" and "Tick": read marks.
    static const ImageResource &doubleTick();
    static const ImageResource &tick();
    // "Pattern": the tile of the chat background, a template (only its alpha counts).
    static const ImageResource &pattern();

    const QString &name() const { return m_name; }
    const Bundle &bundle() const { return m_bundle; }

    // The image file, for QML's Image.source.
    QUrl url() const;
    // The image at its natural size times `devicePixelRatio` (which the image carries);
    // a null image when the bundle holds no such image.
    QImage image(qreal devicePixelRatio = 1) const;

    friend bool operator==(const ImageResource &a, const ImageResource &b)
    {
        return a.m_name == b.m_name && a.m_bundle == b.m_bundle;
    }
    friend size_t qHash(const ImageResource &resource, size_t seed = 0)
    {
        return ::qHash(resource.m_bundle, ::qHash(resource.m_name, seed));
    }

private:
    QString fileName() const;

    QString m_name;
    Bundle m_bundle;
};

} // namespace mivora
