// The pictures a host names by URL for the library's views go through the
// library's own network layer, with its limits, not through the engine's
// network access (the host's, which bounds nothing): a picture shows, a body
// without end or a server that stalls ends in the Image's Error, and the
// host's access is asked for nothing.
#include "network/LoopbackHttpServer.h"
#include "network/TransferLimits.h"
#include "support/ResidentMemory.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace mivora;
using namespace mivora::test;

namespace {

QByteArray png(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// /icon.png: a picture 64 by 32; /padded/…: that picture followed by 7 MiB,
// written as the client reads them; /endless: bytes without end, as fast as
// they are taken; /stall: 10 of 1000 bytes, then nothing.
class PictureServer : public networktest::LoopbackHttp
{
private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        if (request.path == QLatin1String("/icon.png")) {
            static const QByteArray icon = png({64, 32});
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                + QByteArray::number(icon.size()) + "\r\n\r\n" + icon);
        } else if (request.path.startsWith(QLatin1String("/padded/"))) {
            static const QByteArray icon = png({64, 32});
            constexpr qint64 padding = 7 * 1024 * 1024;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                + QByteArray::number(icon.size() + padding) + "\r\n\r\n" + icon);
            auto left = std::make_shared<qint64>(padding);
            const auto more = [socket, left] {
                static const QByteArray zeros(256 * 1024, '\0');
                while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
                    const qint64 n = qMin<qint64>(*left, zeros.size());
                    socket->write(zeros.constData(), n);
                    *left -= n;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        } else if (request.path == QLatin1String("/stall")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
            const auto more = [socket] {
                static const QByteArray chunk(64 * 1024, 'x');
                while (socket->bytesToWrite() < 1024 * 1024)
                    socket->write(chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        }
    }
};

// The host's network access, which must not be asked.
class CountingFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        class Counting : public QNetworkAccessManager
        {
        public:
            Counting(std::atomic<int> &count, QObject *parent)
                : QNetworkAccessManager(parent)
                , m_count(count)
            { }

        protected:
            QNetworkReply *createRequest(
                Operation op, const QNetworkRequest &request, QIODevice *data) override
            {
                ++m_count;
                return QNetworkAccessManager::createRequest(op, request, data);
            }

        private:
            std::atomic<int> &m_count;
        };
        return new Counting(requests, parent);
    }

    std::atomic<int> requests {0};
};

// The Image's own warning of a picture that failed is what a failure shows; any other stays.
QtMessageHandler previousHandler = nullptr;
void quietImageErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("QML Image:")))
        return;
    previousHandler(type, context, message);
}

} // namespace

TEST(WebImages, hostPicturesGoThroughTheLibraryWithItsLimits)
{
    PictureServer server;
    CountingFactory factory;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&factory);
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    TransferLimits::setIdleTimeoutForTesting(std::chrono::milliseconds(500));
    previousHandler = qInstallMessageHandler(quietImageErrors);

    const struct
    {
        QString source;
        int status; // Image.Status
        bool fetched; // by the library, from the server
    } cases[] = {
        {server.url(QStringLiteral("/icon.png")).toString(), 1, true},
        {server.url(QStringLiteral("/endless")).toString(), 3, true}, // over the cap
        {server.url(QStringLiteral("/stall")).toString(), 3, true}, // the idle time-out
        {QStringLiteral("qrc:/mivora.chat.sdk/images/VantiroLogo.svg"), 1, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.source.toStdString());
        const qsizetype requestsBefore = server.requests.size();
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import MivoraChat
            Item {
                ContentUnavailableView { title: "Nothing"; image: "%1" }
                LabelButton { titleKey: "Share"; image: "%1" }
            })")
                              .arg(each.source)
                              .toUtf8(),
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        for (const char *name : {"image", "labelImage"}) {
            SCOPED_TRACE(name);
            auto *image = root->findChild<QQuickItem *>(QLatin1String(name));
            ASSERT_TRUE(image);
            // Ready (1) or Error (3): Null (0) and Loading (2) no more.
            const auto status = [image] { return image->property("status").toInt(); };
            ASSERT_TRUE(waitUntil([&] { return status() == 1 || status() == 3; }, std::chrono::seconds(20)))
                << "still loading";
            EXPECT_EQ(image->property("status").toInt(), each.status);
            if (each.status == 1) {
                EXPECT_GT(image->implicitWidth(), 0);
                EXPECT_GT(image->implicitHeight(), 0);
            }
        }
        // Both views show one picture: one GET, or two; none for a resource.
        const qsizetype fetches = server.requests.size() - requestsBefore;
        if (each.fetched) {
            EXPECT_GE(fetches, 1);
        } else {
            EXPECT_EQ(fetches, 0);
        }
    }
    EXPECT_EQ(factory.requests.load(), 0) << "the host's network access was asked";

    qInstallMessageHandler(previousHandler);
    TransferLimits::setIdleTimeoutForTesting(std::nullopt);
}

// Many host pictures of large bodies at once, each from a server of its own
// (Qt opens a few connections to each server, and no more): what they hold
// together while they load stays bounded whatever their number, and each shows.
TEST(WebImages, manyLargePicturesHoldABoundedAmount)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    constexpr int pictures = 24;
    std::vector<std::unique_ptr<PictureServer>> servers;
    QString items;
    for (int i = 0; i < pictures; ++i) {
        servers.push_back(std::make_unique<PictureServer>());
        items += QStringLiteral("LabelButton { titleKey: \"%1\"; image: \"%2\" }\n")
                     .arg(i)
                     .arg(servers.back()->url(QStringLiteral("/padded/%1.png").arg(i)).toString());
    }
    QQmlComponent component(&engine);
    const qint64 before = residentBytes();
    qint64 peak = before;
    component.setData(QStringLiteral("import QtQuick\nimport MivoraChat\nColumn {\n%1}").arg(items).toUtf8(), QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const QList<QQuickItem *> images = root->findChildren<QQuickItem *>(QStringLiteral("labelImage"));
    ASSERT_EQ(images.size(), pictures);
    const bool ended = waitUntil(
        [&] {
            peak = qMax(peak, residentBytes());
            return std::all_of(images.cbegin(), images.cend(), [](QQuickItem *image) {
                const int status = image->property("status").toInt();
                return status == 1 || status == 3;
            });
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ended);
    for (QQuickItem *image : images)
        EXPECT_EQ(image->property("status").toInt(), 1);
    constexpr qint64 mib = 1024 * 1024;
    std::printf("resident growth: peak %lld MiB (%d pictures of 7 MiB)\n", (peak - before) / mib, pictures);
    // All the bodies together are 168 MiB (238 MiB of growth seen when all were
    // fetched at once); four at a time, 3 to 72 MiB.
    EXPECT_LT(peak - before, 120 * mib + freedBlocksKept);
}
