#pragma once

#include "core/Export.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace mivora {

// Pictures a host names by URL for the library's views (a LabelButton's or
// StandardButton's `image`, ContentUnavailableView's): an http(s) one is
// fetched through the library's network layer, as every request of the
// library is (DataLoader on the download session: its idle time-out, a body
// of at most maxBodySize bytes, a bounded read buffer), and decoded on a
// worker within decodeCapMiB MiB, at the size the Image asks for; never through
// the engine's network access, which bounds none of that. At most 4 such
// pictures are fetched or decoded at once, whatever the number of Images (each
// holds its body meanwhile); the others wait their turn. A picture that
// fails shows the Image's Error status. Any other URL (qrc:, file:, image:)
// is the engine's, as given. In QML the singleton WebImages:
//     Image { source: WebImages.source(root.image) }
// The first use in an engine adds an image provider to it, named
// "mivoraweb"; the engine's network access stays the host's.
class MIVORA_EXPORT WebImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // An icon or an empty state's picture: a few kB, a large one a few hundred.
    static constexpr qint64 maxBodySize = 8 * 1024 * 1024;
    static constexpr int decodeCapMiB = 32;

    static WebImages *create(QQmlEngine *engine, QJSEngine *);

    // What an Image shows for `url`: image://mivoraweb/... for an http(s)
    // URL, `url` itself for any other.
    Q_INVOKABLE QUrl source(const QUrl &url) const;

private:
    WebImages() = default;
};

} // namespace mivora
