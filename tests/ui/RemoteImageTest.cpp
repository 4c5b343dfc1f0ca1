// Product pictures: fetched once, decoded again for each size from what is
// kept, the picture shown staying until the next is ready.
#include "ui/Images.h"

#include "network/LoopbackHttpServer.h"
#include "ui/MadeAsQmlDoes.h"
#include "support/FailOnWarnings.h"
#include "support/RefusingPort.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// Serves one picture at every path.
class PictureServer : public networktest::LoopbackHttp
{
public:
    explicit PictureServer(QByteArray picture)
        : m_picture(std::move(picture))
    { }

private:
    void answer(QTcpSocket *socket, const Request &) override
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
            + QByteArray::number(m_picture.size()) + "\r\n\r\n" + m_picture);
    }

    QByteArray m_picture;
};

QByteArray gradientJpeg(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return *images::jpg(image, 0.9);
}

} // namespace

// A card resized step by step (as a window resize does) keeps showing its
// picture, Ready throughout, and each size decodes from the body fetched
// once; another card of that URL at yet another size fetches nothing either.
TEST(RemoteImage, aNewSizeDecodesFromWhatIsKeptWithoutAFetchOrABlank)
{
    PictureServer server(gradientJpeg({800, 600}));
    const QUrl url = server.url(QStringLiteral("/chair.jpg"));
    const auto image = makeRemoteImage(url, {160, 120});
    ASSERT_TRUE(waitUntil([&] { return image->status() != RemoteImage::Status::Loading; }));
    ASSERT_EQ(image->status(), RemoteImage::Status::Ready);
    EXPECT_EQ(image->image().size(), QSize(160, 120));

    QList<RemoteImage::Status> statuses;
    QObject::connect(
        image.get(), &RemoteImage::statusChanged, [&] { statuses.append(image->status()); });
    int blank = 0;
    for (const QSize size : {QSize(200, 150), QSize(120, 90), QSize(240, 180), QSize(100, 75), QSize(280, 210)}) {
        image->setSourceSize(size);
        blank += image->image().isNull();
        const bool decoded = waitUntil([&] {
            blank += image->image().isNull();
            return image->image().size() == size;
        });
        EXPECT_TRUE(decoded) << size.width() << "x" << size.height() << ": " << image->image().width();
    }
    EXPECT_EQ(blank, 0) << "the picture was blanked";
    EXPECT_TRUE(statuses.isEmpty()) << "the status left Ready " << statuses.size() << " times";

    // Back to a size decoded before: at once.
    image->setSourceSize({160, 120});
    EXPECT_EQ(image->image().size(), QSize(160, 120));

    const auto other = makeRemoteImage(url, {64, 48});
    ASSERT_TRUE(waitUntil([&] { return other->status() != RemoteImage::Status::Loading; }));
    EXPECT_EQ(other->status(), RemoteImage::Status::Ready);
    EXPECT_EQ(other->image().size(), QSize(64, 48));

    EXPECT_EQ(server.requests.size(), 1);
}

// A size asked while the GET runs is the size its body decodes at: the GET
// goes on, once.
TEST(RemoteImage, aSizeChangedWhileLoadingKeepsTheFetch)
{
    PictureServer server(gradientJpeg({400, 300}));
    const auto image = makeRemoteImage(server.url(QStringLiteral("/table.jpg")), {40, 30});
    for (const QSize size : {QSize(80, 60), QSize(120, 90)})
        image->setSourceSize(size);
    ASSERT_TRUE(waitUntil([&] { return image->status() != RemoteImage::Status::Loading; }));
    EXPECT_EQ(image->status(), RemoteImage::Status::Ready);
    EXPECT_TRUE(waitUntil([&] { return image->image().size() == QSize(120, 90); }));
    EXPECT_EQ(server.requests.size(), 1);
}

// A picture dropped (another source, or the item gone) while its failed
// transfer's error is already on its way to the GUI thread ends quietly: an
// abort() then makes Qt report the reply's error twice, with a warning that
// fails the test. The GUI thread is held for a moment so that the refusal is
// queued before the drop.
TEST(RemoteImage, aPictureDroppedWhileItsErrorIsOnItsWayEndsQuietly)
{
    const test::RepliesEndedTwiceFail endedTwiceFails;
    const RefusingPort refusing;
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/chair.jpg").arg(refusing.port()));
    for (int round = 0; round < 5; ++round) {
        auto image = makeRemoteImage(refused, {100, 100});
        QThread::msleep(50);
        image->setSource(QUrl());
        EXPECT_EQ(image->status(), RemoteImage::Status::Null);
        image = makeRemoteImage(refused, {100, 100});
        QThread::msleep(50);
        image.reset();
    }
    // The events already queued for the ended transfers, delivered or dropped here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
