#include "platform/camera/CameraBackend.h"

#include <QBuffer>
#include <QImageWriter>

namespace mivora {

CameraBackendError::CameraBackendError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{ }

CameraInput::~CameraInput() = default;
CameraSession::~CameraSession() = default;
CameraBackend::~CameraBackend() = default;

QByteArray camera::jpegWithOrientation(const QImage &image, int exifOrientation, int quality)
{
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (image.isNull() || !writer.write(image))
            return {};
    }
    if (encoded.size() < 2)
        return {};
    // APP1 "Exif": a big-endian TIFF header and one IFD with the orientation tag.
    static const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, // header, IFD at 8
        0, 1, // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1, // tag 0x0112, SHORT, count 1
        0, 0, 0, 0, // value (set below)
        0, 0, 0, 0}; // no next IFD
    QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    body[6 + 18] = char((exifOrientation >> 8) & 0xFF);
    body[6 + 19] = char(exifOrientation & 0xFF);
    const int length = int(body.size()) + 2;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(body);
    return encoded.left(2) + segment + encoded.mid(2);
}

} // namespace mivora
