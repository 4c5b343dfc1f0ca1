// The decoded-picture cache: kept pictures are not decoded again, one decode per
// picture at a time, eviction by bytes, a replaced file decoded anew; and entries
// made again for one picture show it without a second decode.
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "view/chat/bubble/AttachmentRowState.h"
#include "view/chat/bubble/DecodedImageCache.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>

using namespace mivora;

namespace {

// Counts the decodes it does; may hold each until released.
struct CountingDecoder
{
    std::atomic<int> calls = 0;
    QSemaphore *gate = nullptr;

    DecodedImageCache::Decoder function()
    {
        return [this](const QString &path, const QSize &box) {
            ++calls;
            if (gate)
                gate->acquire();
            return DecodedImageCache::decodeCovering(path, box);
        };
    }
};

class DecodedImageCacheTest : public ::testing::Test
{
protected:
    QString picture(const QString &name, QSize size, QColor color = Qt::red)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    template<class T> static T wait(QFuture<T> future)
    {
        future.waitForFinished();
        return future.result();
    }

    QTemporaryDir folder;
    CountingDecoder decoder;
};

} // namespace

TEST_F(DecodedImageCacheTest, aKeptPictureIsNotDecodedAgain)
{
    DecodedImageCache cache(64 * 1024 * 1024, decoder.function());
    const QString path = picture("a.png", {400, 300});
    const QImage first = wait(cache.picture(path, {200, 100}));
    EXPECT_EQ(first.size(), QSize(200, 150)) << "the least size covering the box";

    EXPECT_EQ(cache.kept(path, {200, 100}).cacheKey(), first.cacheKey()) << "kept: known at once";
    const QImage again = wait(cache.picture(path, {200, 100}));
    EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the same pixels, shared";
    EXPECT_EQ(decoder.calls, 1);
    EXPECT_EQ(cache.bytes(), first.sizeInBytes());

    // Another box is another picture.
    EXPECT_EQ(wait(cache.picture(path, {100, 50})).size(), QSize(100, 75));
    EXPECT_EQ(decoder.calls, 2);
}

TEST_F(DecodedImageCacheTest, askersOfARunningDecodeShareIt)
{
    QSemaphore gate;
    decoder.gate = &gate;
    DecodedImageCache cache(64 * 1024 * 1024, decoder.function());
    const QString path = picture("b.png", {64, 64});
    // Each asker hears of the result (a future takes one continuation).
    QObject context;
    QList<qint64> heard;
    for (int i = 0; i < 3; ++i)
        cache.picture(path, {64, 64}).then(&context, [&](const QImage &image) { heard << image.cacheKey(); });
    ASSERT_TRUE(test::waitUntil([&] { return decoder.calls == 1; }));
    EXPECT_TRUE(heard.isEmpty());
    gate.release(4);
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard.count(heard.first()), 3) << "the same pixels";
    EXPECT_EQ(decoder.calls, 1);

    // The header's size, likewise.
    QList<QSize> sizes;
    const QString sized = picture("s.png", {30, 20});
    for (int i = 0; i < 2; ++i)
        cache.pictureSize(sized).then(&context, [&](const QSize &size) { sizes << size; });
    ASSERT_TRUE(test::waitUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes, QList<QSize>({QSize(30, 20), QSize(30, 20)}));
}

TEST_F(DecodedImageCacheTest, evictsTheLeastRecentlyUsedBeyondItsBytes)
{
    // 100x100 RGB32 is 40,000 bytes: two fit.
    DecodedImageCache cache(90000, decoder.function());
    const QString paths[] = {picture("1.png", {100, 100}), picture("2.png", {100, 100}), picture("3.png", {100, 100})};
    wait(cache.picture(paths[0], {100, 100}));
    wait(cache.picture(paths[1], {100, 100}));
    EXPECT_EQ(cache.bytes(), 80000);
    wait(cache.picture(paths[0], {100, 100})); // used last: stays
    EXPECT_EQ(decoder.calls, 2);
    wait(cache.picture(paths[2], {100, 100}));
    EXPECT_EQ(decoder.calls, 3);
    EXPECT_LE(cache.bytes(), 90000);

    EXPECT_FALSE(cache.kept(paths[0], {100, 100}).isNull());
    EXPECT_FALSE(cache.kept(paths[2], {100, 100}).isNull());
    EXPECT_TRUE(cache.kept(paths[1], {100, 100}).isNull());
    wait(cache.picture(paths[1], {100, 100}));
    EXPECT_EQ(decoder.calls, 4) << "evicted, decoded again";

    // A picture larger than the whole cache is handed out, not kept.
    const QImage large = wait(cache.picture(picture("large.png", {300, 300}), {300, 300}));
    EXPECT_EQ(large.size(), QSize(300, 300));
    EXPECT_LE(cache.bytes(), 90000);
}

TEST_F(DecodedImageCacheTest, aReplacedFileIsDecodedAnew)
{
    DecodedImageCache cache(64 * 1024 * 1024, decoder.function());
    const QString path = picture("c.png", {80, 60}, Qt::red);
    EXPECT_EQ(wait(cache.picture(path, {80, 60})).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(wait(cache.pictureSize(path)), QSize(80, 60));

    struct Case
    {
        const char *what;
        QSize size;
        QColor color;
    };
    // The same length and a new time; a new length (the time may not have moved).
    const Case cases[] = {{"same length", {80, 60}, Qt::blue}, {"new length", {90, 50}, Qt::green}};
    qint64 seconds = 10;
    for (const Case &c : cases) {
        picture("c.png", c.size, c.color);
        if (c.size == QSize(80, 60)) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds++),
                QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(wait(cache.picture(path, {80, 60})).pixelColor(1, 1), c.color) << c.what;
        EXPECT_EQ(wait(cache.pictureSize(path)), c.size) << c.what;
    }
    EXPECT_EQ(decoder.calls, 3);

    // A missing file decodes to nothing, and nothing is kept for it.
    QFile::remove(path);
    EXPECT_TRUE(wait(cache.picture(path, {80, 60})).isNull());
    EXPECT_FALSE(wait(cache.pictureSize(path)).isValid());
}

// The files are looked at on workers only: neither an ask nor what is known at
// once touches the file system on the asking (GUI) thread.
TEST_F(DecodedImageCacheTest, filesAreLookedAtOffTheAskingThread)
{
    std::atomic<int> looks = 0;
    std::atomic<int> onAsker = 0;
    QThread *const asker = QThread::currentThread();
    DecodedImageCache cache(64 * 1024 * 1024, decoder.function(), [&](const QString &path) {
        ++looks;
        if (QThread::currentThread() == asker)
            ++onAsker;
        const QFileInfo info(path);
        return std::pair(info.exists() ? info.size() : qint64(-1), info.lastModified().toMSecsSinceEpoch());
    });
    const QString path = picture("t.png", {40, 30});
    EXPECT_TRUE(cache.kept(path, {40, 30}).isNull());
    EXPECT_FALSE(cache.knownSize(path).isValid());
    EXPECT_EQ(wait(cache.pictureSize(path)), QSize(40, 30));
    EXPECT_FALSE(wait(cache.picture(path, {40, 30})).isNull());
    // Known at once now, by the file as it was last looked at.
    EXPECT_EQ(cache.knownSize(path), QSize(40, 30));
    EXPECT_FALSE(cache.kept(path, {40, 30}).isNull());
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(onAsker, 0);
}

// Entries made again for one local picture (a list's delegates scrolled away and
// back) know its size and show it at once, from the one decode of the first.
TEST_F(DecodedImageCacheTest, anEntryMadeAgainShowsThePictureAtOnce)
{
    AttachmentDownloader downloader;
    downloader.setFolder(QUrl::fromLocalFile(folder.path()));
    AttachmentEntry::setDownloader(&downloader);
    DecodedImageCache::shared().clear();
    const QString path = picture("entry.png", {640, 480}, Qt::darkCyan);
    const auto image = std::make_shared<ImageAttachment>(
        ImageAttachment::Parameters {.url = QUrl::fromLocalFile(path), .filename = "entry.png", .mid = "i1"});
    AttachmentRowState state(std::make_shared<ChatMessage>(ChatMessage::Parameters {
                                 .mid = "m", .type = MsgBound::inbound, .attachments = QList<AttachData> {AttachData(image)}}),
        ChatBubbleShape::Direction::inbound);

    auto first = std::make_unique<AttachmentEntry>();
    first->setAttachment(state.attachment(0));
    ASSERT_TRUE(test::waitUntil([&] { return first->pictureSize().isValid(); }));
    EXPECT_EQ(first->pictureSize(), QSize(640, 480));
    first->decode({320, 240});
    ASSERT_TRUE(test::waitUntil([&] { return first->hasPicture(); }));
    const qint64 pixels = first->picture().cacheKey();
    first.reset();

    AttachmentEntry again;
    again.setAttachment(state.attachment(0));
    EXPECT_EQ(again.pictureSize(), QSize(640, 480)) << "known without a read";
    again.decode({320, 240});
    EXPECT_TRUE(again.hasPicture()) << "shown without a decode";
    EXPECT_EQ(again.picture().cacheKey(), pixels);
    AttachmentEntry::setDownloader(nullptr);
}
