#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace mivora {

// Image conversions of the file store. Any thread.
class MIVORA_EXPORT Utils
{
public:
    // An image from bytes of any format Qt reads; absent when they are no image.
    static std::optional<QImage> image(const QByteArray &data);
    // The image as JPEG at quality 90; absent when it cannot be encoded.
    static std::optional<QByteArray> data(const QImage &image);
};

} // namespace mivora
