// Every decoder of the library holds to a cap of its own, weighed before it
// reads, and leaves the process's image allocation limit (the host's) as it
// found it.
#include "media/QuickLook.h"
#include "ui/Images.h"
#include "view/chat/bubble/DecodedImageCache.h"

#include "network/LoopbackHttpServer.h"
#include "support/QmlModule.h"
#include "ui/MadeAsQmlDoes.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    if (format == QImage::Format_Indexed8)
        image.setColorTable({qRgb(0x33, 0x99, 0xCC), qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(format == QImage::Format_Indexed8 ? QColor(Qt::color0) : QColor(0x33, 0x99, 0xCC));
    return image;
}

QImage readScaled(const QByteArray &bytes, const QSize &scaled, int capMiB)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return images::readScaled(reader, scaled, capMiB);
}

// Serves the file of the path's name from `files`.
class FileServer : public networktest::LoopbackHttp
{
public:
    QHash<QString, QByteArray> files;

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        const QByteArray body = files.value(request.path.mid(1));
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

// Sets the process's limit as a host would, and puts it back.
class HostLimit
{
public:
    explicit HostLimit(int mib)
        : m_before(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mib);
    }
    ~HostLimit() { QImageReader::setAllocationLimit(m_before); }

private:
    int m_before;
};

} // namespace

// The largest bitmap a read makes is what is weighed: the whole picture, or
// what a reader that scales as it reads decodes at (a JPEG an eighth here; a
// PNG row by row), or the whole picture kept with a colour table and its
// 32-bit copy.
TEST(DecodeCaps, aReadOverItsCapIsRefusedBeforeItStarts)
{
    const QSize big(4200, 4200); // 67.3 MiB in 32 bits
    const QImage bigColours = filled(big, QImage::Format_RGB32);
    const QByteArray png = encoded(bigColours, "PNG");
    const QByteArray jpeg = encoded(bigColours, "JPG");
    const QByteArray indexed = encoded(filled(big, QImage::Format_Indexed8), "PNG");
    const struct
    {
        const char *name;
        QByteArray bytes;
        QSize scaled;
        int capMiB;
        bool reads;
    } cases[] = {
        {"PNG whole, over", png, {}, 64, false},
        {"PNG whole, under", png, {}, 68, true},
        {"PNG scaled: decoded scaled", png, {400, 400}, 64, true},
        {"BMP scaled: read whole first", encoded(bigColours, "BMP"), {400, 400}, 64, false},
        {"JPEG scaled: decoded at an eighth", jpeg, {400, 400}, 64, true},
        {"JPEG scaled a little: decoded whole", jpeg, {4000, 4000}, 64, false},
        {"indexed, its 32-bit copy over", indexed, {}, 64, false},
        {"indexed, a nearest step first", indexed, {400, 400}, 64, true},
        {"no picture", QByteArray("not a picture"), {}, 64, false},
    };
    const int limit = QImageReader::allocationLimit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage read = readScaled(c.bytes, c.scaled, c.capMiB);
        EXPECT_EQ(!read.isNull(), c.reads);
        if (c.reads) {
            EXPECT_EQ(read.size(), c.scaled.isValid() ? c.scaled : big);
        }
        EXPECT_EQ(QImageReader::allocationLimit(), limit);
    }
}

// A host's picture that reads under the host's limit reads the same after each
// of the library's decoders has run, over its cap or under it, and the limit
// stays the host's.
TEST(DecodeCaps, theDecodersLeaveTheHostsLimitAsItWas)
{
    const HostLimit host(100);
    // 67.3 MiB in 32 bits: over a decoder's 64, under the host's 100.
    const QByteArray hostPicture = encoded(filled({4200, 4200}, QImage::Format_RGB32), "BMP");
    const auto hostReads = [&] {
        QBuffer buffer;
        buffer.setData(hostPicture);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).read().size() == QSize(4200, 4200);
    };
    ASSERT_TRUE(hostReads());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileServer server;
    const QHash<QString, QImage> pictures {
        {QStringLiteral("small.png"), filled({300, 200}, QImage::Format_RGB32)},
        // 137 MiB kept with a colour table, which is read whole: over every cap.
        {QStringLiteral("huge.png"), filled({12000, 12000}, QImage::Format_Indexed8)},
    };
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        const QByteArray bytes = encoded(it.value(), "PNG");
        server.files.insert(it.key(), bytes);
        QFile file(folder.filePath(it.key()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ASSERT_TRUE(importLibraryModule());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    QQmlComponent component(&engine);
    component.setData("import MivoraChat\nPhotoPickerController {}", QUrl());
    const std::unique_ptr<QObject> picker(component.create());
    ASSERT_TRUE(picker) << component.errorString().toStdString();
    auto *thumbnails = dynamic_cast<QQuickAsyncImageProvider *>(engine.imageProvider(QStringLiteral("mivorapicker")));
    ASSERT_TRUE(thumbnails);

    QuickLookController quickLook;
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> decodes;
    } decoders[] = {
        {"product picture",
            [&](const QString &name) {
                const auto image = makeRemoteImage(server.url(u'/' + name), {100, 100});
                EXPECT_TRUE(waitUntil([&] { return image->status() != RemoteImage::Status::Loading; }));
                return image->status() == RemoteImage::Status::Ready;
            }},
        {"picker thumbnail",
            [&](const QString &name) {
                const QString id = QString::fromLatin1(
                    QUrl::toPercentEncoding(QUrl::fromLocalFile(folder.filePath(name)).toString()));
                const std::unique_ptr<QQuickImageResponse> response(
                    thumbnails->requestImageResponse(id, {96, 96}));
                QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
                EXPECT_TRUE(waitUntil([&] { return finished.size() > 0; }));
                const std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
                return texture && !texture->image().isNull();
            }},
        {"quick look's check",
            [&](const QString &name) {
                const QUrl url = QUrl::fromLocalFile(folder.filePath(name));
                std::optional<bool> checked;
                const QMetaObject::Connection connection = QObject::connect(&quickLook,
                    &QuickLookController::pictureChecked, [&](const QUrl &which, bool decodes) {
                        if (which == url)
                            checked = decodes;
                    });
                quickLook.checkPicture(url);
                EXPECT_TRUE(waitUntil([&] { return checked.has_value(); }));
                QObject::disconnect(connection);
                return checked.value_or(false);
            }},
        {"chat pictures",
            [&](const QString &name) {
                return !DecodedImageCache::decodeCovering(folder.filePath(name), {100, 100}).isNull();
            }},
    };
    for (const auto &decoder : decoders) {
        SCOPED_TRACE(decoder.name);
        EXPECT_TRUE(decoder.decodes(QStringLiteral("small.png")));
        EXPECT_EQ(QImageReader::allocationLimit(), 100);
        EXPECT_TRUE(hostReads());
        EXPECT_FALSE(decoder.decodes(QStringLiteral("huge.png")));
        EXPECT_EQ(QImageReader::allocationLimit(), 100);
        EXPECT_TRUE(hostReads());
    }
}
