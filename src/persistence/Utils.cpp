/*
 * Converts between encoded bytes and images, turning a null image or a failed save into an absent
 * result.
 */
#include "persistence/Utils.h"

#include <QBuffer>

namespace mivora {

std::optional<QImage> Utils::image(const QByteArray &data)
{
    QImage result = QImage::fromData(data);
    if (result.isNull())
        return std::nullopt;
    return result;
}

std::optional<QByteArray> Utils::data(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return std::nullopt;
    return bytes;
}

} // namespace mivora
