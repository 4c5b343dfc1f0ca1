// Product pictures: fetched once, decoded again for each size from what is
// kept, the picture shown staying until the next is ready, one decode at a time.
#include "ui/Images.h"

#include "network/LoopbackHttpServer.h"
#include "support/FailOnWarnings.h"
#include "support/RefusingPort.h"
#include "support/ResidentMemory.h"
#include "support/Wait.h"
#include "ui/MadeAsQmlDoes.h"

#include <QBuffer>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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
    QObject::connect(image.get(), &RemoteImage::statusChanged, [&] { statuses.append(image->status()); });
    int blank = 0;
    for (const QSize size :
        {QSize(200, 150), QSize(120, 90), QSize(240, 180), QSize(100, 75), QSize(280, 210)}) {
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

namespace {

// Serves by path: "/small.jpg" the picture, "/large.jpg" the picture followed
// by 9 MiB of padding (under what the bodies kept across items take), "/huge.jpg"
// by 20 MiB (past it, under the cap), "/text.jpg" a body that is no picture,
// anything else 404.
class ShapesServer : public networktest::LoopbackHttp
{
public:
    explicit ShapesServer(QByteArray picture)
        : m_picture(std::move(picture))
    { }

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        QByteArray body = m_picture;
        if (request.path.endsWith(u"/large.jpg"))
            body += QByteArray(9 * 1024 * 1024, '\0');
        else if (request.path.endsWith(u"/huge.jpg"))
            body += QByteArray(20 * 1024 * 1024, '\0');
        else if (request.path.endsWith(u"/text.jpg"))
            body = "no picture at all";
        else if (!request.path.endsWith(u"/small.jpg"))
            return void(socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QByteArray m_picture;
};

// Holds every worker of the global pool until released, so that what is
// queued there waits.
class HeldPool
{
public:
    HeldPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] {
            m_started.release();
            m_gate.acquire();
        });
        m_started.acquire();
    }
    ~HeldPool()
    {
        release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release()
    {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    const int m_threads;
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
};

} // namespace

// Through resize steps: a body kept (small, or large within what is kept
// across items) is fetched once; one past it once more for each new size, the
// picture shown staying (Ready, never blank) until the new one is ready; a
// failed picture stays failed (no new size fetches it again).
TEST(RemoteImage, resizeStepsFetchAtMostOnceASizeAndNeverBlank)
{
    ShapesServer server(gradientJpeg({400, 300}));
    const struct
    {
        const char *path;
        RemoteImage::Status status;
        qsizetype maxGets;
    } cases[] = {
        {"/small.jpg", RemoteImage::Status::Ready, 1},
        {"/large.jpg", RemoteImage::Status::Ready, 1},
        {"/huge.jpg", RemoteImage::Status::Ready, 6},
        {"/missing.jpg", RemoteImage::Status::Error, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const qsizetype before = server.requests.size();
        const auto image = makeRemoteImage(server.url(QString::fromLatin1(c.path)), {40, 30});
        ASSERT_TRUE(waitUntil([&] { return image->status() != RemoteImage::Status::Loading; }));
        ASSERT_EQ(image->status(), c.status);
        int blank = 0;
        for (const QSize size :
            {QSize(80, 60), QSize(120, 90), QSize(60, 45), QSize(100, 75), QSize(140, 105)}) {
            image->setSourceSize(size);
            EXPECT_EQ(image->status(), c.status) << "the status changed";
            if (c.status == RemoteImage::Status::Ready) {
                EXPECT_TRUE(waitUntil([&] {
                    blank += image->image().isNull();
                    return image->image().size() == size;
                })) << size.width();
            }
        }
        EXPECT_EQ(blank, 0) << "the picture was blanked";
        EXPECT_GE(server.requests.size() - before, 1);
        EXPECT_LE(server.requests.size() - before, c.maxGets);
    }
}

// A source the server failed (404, or a body that is no picture) is failed at
// once for the items made next (a chat's rows made again), with no GET.
TEST(RemoteImage, aSourceTheServerFailedIsNotFetchedAgainForAWhile)
{
    ShapesServer server(gradientJpeg({400, 300}));
    for (const char *path : {"/gone.jpg", "/text.jpg"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(QString::fromLatin1(path));
        const qsizetype before = server.requests.size();
        const auto first = makeRemoteImage(url, {40, 30});
        ASSERT_TRUE(waitUntil([&] { return first->status() != RemoteImage::Status::Loading; }));
        EXPECT_EQ(first->status(), RemoteImage::Status::Error);
        for (int again = 0; again < 2; ++again) {
            const auto next = makeRemoteImage(url, {40, 30});
            EXPECT_EQ(next->status(), RemoteImage::Status::Error);
        }
        EXPECT_EQ(server.requests.size() - before, 1);
    }
}

namespace {

// Serves at every path the picture followed by `padding` bytes, written as the
// client reads them (so that the server holds little of them itself).
class PaddedServer : public networktest::LoopbackHttp
{
public:
    PaddedServer(QByteArray picture, qint64 padding)
        : m_picture(std::move(picture))
        , m_padding(padding)
    { }

private:
    void answer(QTcpSocket *socket, const Request &) override
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
            + QByteArray::number(m_picture.size() + m_padding) + "\r\n\r\n" + m_picture);
        auto left = std::make_shared<qint64>(m_padding);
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
    }

    QByteArray m_picture;
    qint64 m_padding;
};

} // namespace

// Many cards of large bodies at once, each its own URL: what they hold
// together stays bounded whatever their number, while they load and once
// shown (no card keeps its body), and every card shows its picture.
TEST(RemoteImage, manyCardsOfLargeBodiesHoldABoundedAmount)
{
    constexpr int cards = 24;
    constexpr qint64 bodyMiB = 20;
    PaddedServer server(gradientJpeg({400, 300}), bodyMiB * 1024 * 1024);
    const qint64 before = residentBytes();
    qint64 peak = before;
    std::vector<std::unique_ptr<RemoteImage>> shown;
    for (int i = 0; i < cards; ++i)
        shown.push_back(makeRemoteImage(server.url(QStringLiteral("/card%1.jpg").arg(i)), {113, 113}));
    const bool ready = waitUntil(
        [&] {
            peak = qMax(peak, residentBytes());
            return std::all_of(shown.begin(), shown.end(),
                [](const auto &card) { return card->status() != RemoteImage::Status::Loading; });
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ready);
    for (const auto &card : shown)
        EXPECT_EQ(card->status(), RemoteImage::Status::Ready);
    const qint64 after = residentBytes();
    constexpr qint64 mib = 1024 * 1024;
    std::printf("resident growth: peak %lld MiB, all shown %lld MiB (%d cards of %lld MiB)\n",
        (peak - before) / mib, (after - before) / mib, cards, bodyMiB);
    // All the bodies together are 480 MiB (606 MiB of growth seen when each card
    // kept its body); by turns, a peak of 79 to 122 MiB, and none kept once shown.
    EXPECT_LT(peak - before, 200 * mib + freedBlocksKept);
    EXPECT_LT(after - before, 48 * mib + freedBlocksKept);
    EXPECT_EQ(server.requests.size(), cards);
}

// A decode a newer size overtakes before it starts does not run: its picture
// is not kept (another item of that size decodes anew), and the newest size
// is shown.
TEST(RemoteImage, aSupersededDecodeIsNotKept)
{
    PictureServer server(gradientJpeg({400, 300}));
    const QUrl url = server.url(QStringLiteral("/lamp.jpg"));
    const auto image = makeRemoteImage(url, {40, 30});
    ASSERT_TRUE(waitUntil([&] { return image->status() == RemoteImage::Status::Ready; }));
    {
        HeldPool held;
        image->setSourceSize({80, 60});
        image->setSourceSize({120, 90});
        held.release();
        EXPECT_TRUE(waitUntil([&] { return image->image().size() == QSize(120, 90); }));
    }
    EXPECT_EQ(image->status(), RemoteImage::Status::Ready);
    const auto other = makeRemoteImage(url, {80, 60});
    EXPECT_EQ(other->status(), RemoteImage::Status::Loading) << "the overtaken size was kept";
    EXPECT_TRUE(waitUntil([&] { return other->image().size() == QSize(80, 60); }));
    EXPECT_EQ(server.requests.size(), 1);
}
