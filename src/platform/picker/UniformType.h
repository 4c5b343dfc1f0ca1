#pragma once

#include "core/Export.h"

#include <QString>

class QMimeType;

namespace mivora {

// A content type by its identifier ("public.jpeg"), tied to a MIME type of the
// system's MIME database. Known identifiers: "public.item", "public.data",
// "public.content", "public.image", "public.movie", "public.video",
// "public.text", "public.plain-text", "public.camera-raw-image",
// "org.webmproject.webp", "com.compuserve.gif", "public.tiff",
// "com.microsoft.bmp", "public.heif", "public.heic", "com.apple.live-photo",
// "public.jpeg", "public.png", "public.svg-image",
// "com.apple.quicktime-movie", "public.mpeg", "public.mpeg-2-video",
// "public.mpeg-4", "com.apple.protected-mpeg-4-video", "public.avi". A MIME
// type without an identifier of its own goes by its MIME name. The groups
// (item, content, image, movie, video, text) have no MIME type of their own.
// An identifier that is neither a group nor has a MIME counterpart
// ("com.apple.live-photo", an unknown one) conforms to nothing. Any thread.
class MIVORA_EXPORT UniformType
{
public:
    explicit UniformType(QString identifier);
    static UniformType fromMimeType(const QMimeType &mimeType);
    // The type of a file name's extension; "public.data" when the extension
    // names no type. An invalid MIME type gives a type of no identifier.
    static UniformType forFileName(const QString &fileName);

    QString identifier() const { return m_identifier; }
    // The MIME type's name; empty for a group and a type without one.
    QString mimeTypeName() const { return m_mimeType; }
    // The extension a file of this type is named with ("jpg"); empty for a
    // group, a type without a MIME type and plain data.
    QString preferredFilenameExtension() const;

    // Whether content of this type is also of `other`: the same type, one of
    // its MIME ancestors, or a group containing it ("public.image" holds every
    // "image/" type, "public.item" everything).
    bool conformsTo(const UniformType &other) const;

    bool operator==(const UniformType &other) const { return m_identifier == other.m_identifier; }

private:
    UniformType(QString identifier, QString mimeType);

    QString m_identifier;
    QString m_mimeType;
};

} // namespace mivora
