/*
 * Checks how a picked item becomes data, an image or file attributes by way of its provider, and
 * which error a caller gets on failure. Tests build providers over files in a temporary directory,
 * wrap them in a picker result and wait on the loading task, whose outcome carries a value or an
 * error. The error depends on the route: loadTransfer reports a PhotoError naming the requested
 * type, the data and attribute loads let the provider's error through, and image() gives a
 * CompressionError for undecodable bytes. The last test starts from assets found by a library scan
 * instead.
 */
#include "media/PickedItem.h"
#include "network/Compression.h"

#include "support/ConsoleCapture.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace mivora;
using namespace mivora::test;

namespace {

// Encodes a plain blue image. The default sides differ, so a swap of width and height would show
// in a size check.
QByteArray encoded(const char *format, QSize size = QSize(6, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A provider over a file of `name` whose further representations give their
// type's identifier as bytes.
std::shared_ptr<ItemProvider> providerOf(
    const QTemporaryDir &dir, const QString &name, const QByteArray &data, const QStringList &extra = {})
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing flushes the data to disk before a provider is made over the file; bytes still
    // buffered would be missing from a read.
    file.close();
    auto provider = ItemProvider::contentsOf(QUrl::fromLocalFile(file.fileName()));
    for (const QString &type : extra)
        provider->registerDataRepresentation(type, [type] { return std::optional<QByteArray>(type.toUtf8()); });
    return provider;
}

// The message of the error if the outcome holds an E, otherwise an empty string, so comparing with
// a text also checks the error's type.
template<class E, class T> QString describe(const TaskOutcome<T> &outcome)
{
    const std::optional<E> error = errorOf<E>(outcome);
    return error ? QString::fromUtf8(error->what()) : QString();
}

} // namespace

TEST(PickedItem, loadDataTakesTheFirstPreferredType)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *file;
        QStringList extra;
        QByteArray expected;
    };
    // Rank decides, not which type the file itself has: a.png gives way to the added JPEG, while
    // a.webp stays ahead of it. The expected bytes name the representation that won.
    const Case cases[] = {
        {"a.jpg", {QStringLiteral("public.png")}, "jpeg"}, // JPEG before PNG
        {"a.png", {QStringLiteral("public.jpeg")}, "public.jpeg"},
        {"a.jpg", {QStringLiteral("public.camera-raw-image")}, "public.camera-raw-image"}, // raw first
        {"a.mov", {}, "movie"}, // a movie only
        {"a.webp", {QStringLiteral("public.jpeg")}, "webp"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.file);
        // Short markers stand in for real pictures, which works because loadData hands the bytes
        // over without decoding them.
        const QByteArray own = name.endsWith(QLatin1String(".jpg")) ? "jpeg"
            : name.endsWith(QLatin1String(".mov"))                 ? "movie"
            : name.endsWith(QLatin1String(".webp"))                ? "webp"
                                                                   : "png";
        // The two a.jpg rows share one path; opening for writing truncates the file, so the second
        // row starts afresh.
        auto provider = providerOf(dir, name, own, c.extra);
        const auto outcome = awaitTask(itemLoading::loadData(provider));
        EXPECT_EQ(outcome.value, c.expected) << c.file;
    }
    // None of the types: asked for "public.image", the provider's own error comes through.
    auto text = providerOf(dir, QStringLiteral("a.txt"), "text");
    EXPECT_EQ(itemLoading::preferredTypeIdentifier(*text), QStringLiteral("public.image"));
    const auto failed = awaitTask(itemLoading::loadData(text));
    ASSERT_TRUE(errorOf<ItemProviderError>(failed));
    EXPECT_EQ(errorOf<ItemProviderError>(failed)->code(), ItemProviderError::Code::unregisteredType);
    // Pins the length of the preference list, so a type added or dropped shows up here.
    EXPECT_EQ(itemLoading::preferredTypeIdentifiers().size(), 19);
}

TEST(PickedItem, loadTransferByType)
{
    QTemporaryDir dir;
    const PickerResult video(providerOf(dir, QStringLiteral("clip.mp4"), "video bytes"), QStringLiteral("v"));
    const PickerResult photo(providerOf(dir, QStringLiteral("p.png"), encoded("PNG")), QStringLiteral("p"));

    // One item, three targets: a video gives no image, its raw bytes pass through unchanged, and
    // QString is refused. The messages say UIImage for QImage and, further down, Data for
    // QByteArray, while QString appears under its own name.
    const auto asImage = awaitTask(video.loadTransfer<QImage>());
    EXPECT_EQ(describe<PhotoError>(asImage), QStringLiteral("Could not load photo as UIImage"));
    EXPECT_EQ(awaitTask(video.loadTransfer<QByteArray>()).value, std::optional<QByteArray>("video bytes"));
    const auto third = awaitTask(video.loadTransfer<QString>());
    EXPECT_EQ(describe<PhotoError>(third), QStringLiteral("Could not load photo as QString"));
    EXPECT_FALSE(third.value);

    const auto image = awaitTask(photo.loadTransfer<QImage>());
    // The outcome's value is itself an optional, so both layers are checked before the size is
    // read through them.
    ASSERT_TRUE(image.value && *image.value);
    EXPECT_EQ((*image.value)->size(), QSize(6, 4));

    // A failed load is a PhotoError of the type, the provider's error dropped.
    const PickerResult gone(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")))),
        QStringLiteral("g"));
    EXPECT_EQ(describe<PhotoError>(awaitTask(gone.loadTransfer<QByteArray>())),
        QStringLiteral("Could not load photo as Data"));
}

TEST(PickedItem, completionFormReportsOnceOffTheGuiThread)
{
    QTemporaryDir dir;
    const PickerResult photo(providerOf(dir, QStringLiteral("p.png"), encoded("PNG")), QStringLiteral("p"));
    const PickerResult gone(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")))),
        QStringLiteral("g"));
    struct Report
    {
        std::atomic<int> calls = 0;
        bool hasValue = false;
        QString error;
        // Starts as true, the failing value, so the check below passes only if the completion has
        // cleared it.
        bool onGui = true;
    };
    // Makes the completion for one report. `value` is generic because each transfer type brings
    // its own optional. The report is held by reference and has to stay alive until the call.
    auto record = [](Report &report) {
        return [&report](auto value, std::exception_ptr error) {
            report.hasValue = value.has_value();
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const PhotoError &e) {
                report.error = e.localizedDescription();
            }
            report.onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Raised last: the test reads the plain fields once it sees the count above 0, so they
            // must be written by then. The atomic makes those writes visible to the waiting
            // thread.
            ++report.calls;
        };
    };
    Report image, bytes, failedBytes, failedImage, other;
    // All five loads start before the first wait and may overlap, so each one has a report of its
    // own.
    photo.loadTransfer<QImage>(record(image));
    photo.loadTransfer<QByteArray>(record(bytes));
    gone.loadTransfer<QByteArray>(record(failedBytes));
    gone.loadTransfer<QImage>(record(failedImage));
    photo.loadTransfer<QString>(record(other));
    for (Report *report : {&image, &bytes, &failedBytes, &failedImage, &other})
        ASSERT_TRUE(waitUntil([&] { return report->calls > 0; }));
    // Gives a mistaken second call time to arrive; without the pause the count of 1 could be
    // checked too early to notice it.
    spinFor(std::chrono::milliseconds(30));
    for (Report *report : {&image, &bytes, &failedBytes, &failedImage, &other}) {
        EXPECT_EQ(report->calls, 1);
        EXPECT_FALSE(report->onGui);
    }
    EXPECT_TRUE(image.hasValue);
    EXPECT_TRUE(bytes.hasValue);
    // A failed load is a failure, not a success with nothing.
    EXPECT_FALSE(failedBytes.hasValue);
    EXPECT_EQ(failedBytes.error, QStringLiteral("Could not load photo as Data"));
    EXPECT_EQ(failedImage.error, QStringLiteral("Could not load photo as UIImage"));
    EXPECT_EQ(other.error, QStringLiteral("Could not load photo as QString"));
}

TEST(PickedItem, imagePrintsItsSizesAndFailsOnUndecodableData)
{
    QTemporaryDir dir;
    const PickerResult photo(providerOf(dir, QStringLiteral("p.jpg"), encoded("JPEG", QSize(40, 30))), QStringLiteral("p"));
    ConsoleCapture console;
    const auto image = awaitTask(photo.image());
    ASSERT_TRUE(image.value);
    EXPECT_EQ(image.value->size(), QSize(40, 30));
    const QString line = QString::fromStdString(console.take());
    // The whole output has to match, quotes and newline included, so an extra line would fail too.
    const QRegularExpression form(QStringLiteral("^\"Compressed (\\d+\\.\\d\\d) to (\\d+\\.\\d\\d) bytes\"\n$"));
    const QRegularExpressionMatch match = form.match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    // Compared as text: 812.00 to 812.00 would pass, 812.00 to 640.00 would not.
    EXPECT_EQ(match.captured(1), match.captured(2));

    const PickerResult junk(providerOf(dir, QStringLiteral("junk.jpg"), "not a jpeg"), QStringLiteral("j"));
    const auto failed = awaitTask(junk.image());
    ASSERT_TRUE(errorOf<CompressionError>(failed));
    EXPECT_EQ(errorOf<CompressionError>(failed)->kind(), CompressionError::Kind::initError);
    // The success line was already taken above, so this covers the failed load alone, which must
    // print no sizes.
    EXPECT_TRUE(console.take().empty());
}

TEST(PickedItem, fileAttributesAndIdentity)
{
    QTemporaryDir dir;
    // The content is filler, not a decodable PNG; the attributes need only its name and its
    // length, which returns below as "532 bytes".
    auto provider = providerOf(dir, QStringLiteral("holiday.png"), QByteArray(532, 'x'));
    const PickerResult named(provider, QStringLiteral("n"));
    auto attributes = awaitTask(named.fileAttributes());
    ASSERT_TRUE(attributes.value);
    EXPECT_EQ(attributes.value->first, QStringLiteral("holiday"));
    EXPECT_EQ(attributes.value->second, QStringLiteral("532 bytes"));

    // Without a suggested name the full file name is used, suffix included. The change reaches
    // `named` because the result shares the provider instead of copying it.
    provider->setSuggestedName(std::nullopt);
    attributes = awaitTask(named.fileAttributes());
    EXPECT_EQ(attributes.value->first, QStringLiteral("holiday.png"));

    const PickerResult gone(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")))),
        QStringLiteral("g"));
    EXPECT_TRUE(errorOf<ItemProviderError>(awaitTask(gone.fileAttributes())));

    EXPECT_EQ(named.id(), named.id());
    // The id follows from the values, not the object: a second result with the same provider and
    // "n" has the same id, while "m" gives another.
    EXPECT_EQ(named.id(), PickerResult(provider, QStringLiteral("n")).id());
    EXPECT_NE(named.id(), PickerResult(provider, QStringLiteral("m")).id());
}

TEST(PickedItem, assetsOfALibrary)
{
    QTemporaryDir dir;
    QImage image(10, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("still.bmp")), "BMP"));
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("photo.png")), "PNG"));
    const QList<PhotoAsset> assets = PhotoLibrary({dir.path()}).scan();
    ASSERT_EQ(assets.size(), 2);
    for (const PhotoAsset &asset : assets) {
        const PickerResult current = PickerResult::forAsset(asset, PickerAssetRepresentationMode::current);
        const PickerResult compatible = PickerResult::forAsset(asset, PickerAssetRepresentationMode::compatible);
        EXPECT_EQ(current.itemProvider()->registeredTypeIdentifiers().size(), 1);
        // Worked out for each asset, so the loop does not depend on the order of the scan. Of the
        // two files only the BMP gains a JPEG in compatible mode; the PNG is offered without one.
        const bool transcoded = asset.mimeType == QLatin1String("image/bmp");
        EXPECT_EQ(compatible.itemProvider()->registeredTypeIdentifiers().contains(QStringLiteral("public.jpeg")),
            transcoded);
        // A digest of the path: hex only, the same for the same asset.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(*current.assetIdentifier()).hasMatch());
        // The representation mode plays no part in the identifier.
        EXPECT_EQ(current.assetIdentifier(), compatible.assetIdentifier());
        if (transcoded) {
            const auto jpeg = awaitTask(itemLoading::loadDataRepresentation(compatible.itemProvider(),
                QStringLiteral("public.jpeg")));
            ASSERT_TRUE(jpeg.value);
            // FF D8 opens every JPEG stream, so BMP bytes handed over under the JPEG type would
            // fail here. Decoding then shows that the picture kept its 10 by 8 size.
            EXPECT_TRUE(jpeg.value->startsWith("\xff\xd8"));
            EXPECT_EQ(QImage::fromData(*jpeg.value).size(), QSize(10, 8));
        }
    }
}
