#pragma once

#include "ui/RemoteImage.h"

#include <QQmlParserStatus>

#include <memory>

namespace mivora::test {

// A picture item as QML makes one: source and size set, then completed.
inline std::unique_ptr<RemoteImage> makeRemoteImage(const QUrl &source, const QSize &size)
{
    auto image = std::make_unique<RemoteImage>();
    QQmlParserStatus *status = image.get();
    status->classBegin();
    image->setSource(source);
    image->setSourceSize(size);
    status->componentComplete();
    return image;
}

} // namespace mivora::test
