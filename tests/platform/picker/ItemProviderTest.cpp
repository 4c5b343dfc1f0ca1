/*
 * Exercises uniform type identifiers, with tables for conformance and for the mapping to MIME
 * types, and the item provider that offers a file's content under such identifiers. Loads are
 * asynchronous: a test passes a record to fill in, waits until the completion has run and only
 * then reads the result. Record and context are locals of the test, so they have to live until
 * that completion. Files are written to a temporary directory for each test, and some are deleted
 * on purpose to see how a provider copes.
 */
#include "platform/picker/ItemProvider.h"
#include "platform/picker/UniformType.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace mivora;

TEST(UniformType, conformanceThroughMimeTypesAndGroups)
{
    struct Case
    {
        const char *type;
        const char *to;
        bool conforms;
    };
    // Conformance runs one way: a JPEG is an image, but an image is not a JPEG, and video is a
    // movie but not the reverse. Data and content are separate branches below item: a JPEG belongs
    // to both, a ZIP archive only to data, and neither branch conforms to the other. A name
    // without a MIME counterpart fails even against itself, so equal strings alone must not count
    // as a match.
    const Case cases[] = {
        {"public.jpeg", "public.jpeg", true},
        {"public.jpeg", "public.image", true},
        {"public.jpeg", "public.data", true},
        {"public.jpeg", "public.content", true},
        {"public.jpeg", "public.item", true},
        {"public.jpeg", "public.png", false},
        {"public.jpeg", "public.movie", false},
        {"public.png", "public.image", true},
        {"public.svg-image", "public.image", true},
        {"public.svg-image", "public.text", true}, // SVG is XML, which is text
        {"org.webmproject.webp", "public.image", true},
        {"public.heic", "public.image", true},
        {"public.tiff", "public.image", true},
        {"image/x-canon-cr2", "public.camera-raw-image", true},
        {"image/x-canon-cr2", "public.tiff", true},
        {"public.camera-raw-image", "public.image", true},
        {"com.apple.quicktime-movie", "public.movie", true},
        {"public.mpeg-4", "public.movie", true},
        {"public.mpeg-4", "public.video", true},
        {"public.avi", "public.movie", true},
        {"public.mpeg-4", "public.image", false},
        {"public.plain-text", "public.text", true},
        {"public.plain-text", "public.content", true},
        {"public.plain-text", "public.data", true},
        {"public.plain-text", "public.image", false},
        {"application/zip", "public.data", true},
        {"application/zip", "public.content", false},
        {"application/pdf", "public.content", true},
        {"public.data", "public.item", true},
        {"public.data", "public.content", false},
        // Groups.
        {"public.image", "public.image", true},
        {"public.image", "public.content", true},
        {"public.image", "public.data", true},
        {"public.image", "public.item", true},
        {"public.image", "public.jpeg", false},
        {"public.video", "public.movie", true},
        {"public.movie", "public.video", false},
        {"public.content", "public.data", false},
        {"public.item", "public.data", false},
        // No MIME counterpart: conforms to nothing.
        {"com.apple.live-photo", "public.item", false},
        {"com.apple.live-photo", "com.apple.live-photo", false},
        {"com.apple.protected-mpeg-4-video", "public.movie", false},
        {"com.example.unknown", "public.item", false},
        {"public.jpeg", "com.example.unknown", false},
        {"public.jpeg", "com.apple.live-photo", false},
    };
    // EXPECT lets the loop go on after a mismatch, so one run lists the failing pairs by name.
    for (const Case &c : cases) {
        EXPECT_EQ(UniformType(QLatin1String(c.type)).conformsTo(UniformType(QLatin1String(c.to))), c.conforms)
            << c.type << " to " << c.to;
    }
}

TEST(UniformType, identifiersAndMimeTypesMapBothWays)
{
    const QMimeDatabase database;
    struct Case
    {
        const char *identifier;
        const char *mimeType;
    };
    // Each row is checked in both directions, so an identifier and its MIME type must lead back to
    // each other. Where no identifier exists the MIME name takes its place, as for ZIP.
    const Case cases[] = {
        {"public.jpeg", "image/jpeg"},
        {"public.png", "image/png"},
        {"com.compuserve.gif", "image/gif"},
        {"com.microsoft.bmp", "image/bmp"},
        {"public.heif", "image/heif"},
        {"public.svg-image", "image/svg+xml"},
        {"public.camera-raw-image", "image/x-dcraw"},
        {"com.apple.quicktime-movie", "video/quicktime"},
        {"public.mpeg-4", "video/mp4"},
        {"public.avi", "video/x-msvideo"},
        {"public.plain-text", "text/plain"},
        {"public.data", "application/octet-stream"},
        {"application/zip", "application/zip"}, // no identifier of its own
    };
    for (const Case &c : cases) {
        const UniformType type(QLatin1String(c.identifier));
        EXPECT_EQ(type.mimeTypeName(), QLatin1String(c.mimeType)) << c.identifier;
        // The lookup goes through the MIME database of the system. A name it does not know gives
        // an invalid type, whose identifier is empty, and the row fails.
        const UniformType back = UniformType::fromMimeType(database.mimeTypeForName(QLatin1String(c.mimeType)));
        EXPECT_EQ(back.identifier(), QLatin1String(c.identifier)) << c.mimeType;
    }
    // A MIME name or an alias names the same type as its identifier.
    EXPECT_EQ(UniformType(QStringLiteral("image/jpeg")), UniformType(QStringLiteral("public.jpeg")));
    // video/avi is an alias of video/x-msvideo, the name used in the table, so it has to be
    // resolved before it is mapped.
    EXPECT_EQ(UniformType(QStringLiteral("video/avi")).identifier(), QStringLiteral("public.avi"));
    // Groups and types without a MIME counterpart have no MIME type.
    for (const char *none : {"public.image", "public.item", "com.apple.live-photo", "com.example.unknown"})
        EXPECT_TRUE(UniformType(QLatin1String(none)).mimeTypeName().isEmpty()) << none;
    // Only the name counts: none of these files exists. The suffix is matched regardless of case,
    // and an unknown one falls back to public.data, the counterpart of application/octet-stream.
    EXPECT_EQ(UniformType::forFileName(QStringLiteral("a/B.JPG")).identifier(), QStringLiteral("public.jpeg"));
    EXPECT_EQ(UniformType::forFileName(QStringLiteral("notes.txt")).identifier(), QStringLiteral("public.plain-text"));
    EXPECT_EQ(UniformType::forFileName(QStringLiteral("blob.unknownext")).identifier(), QStringLiteral("public.data"));
    EXPECT_TRUE(UniformType::fromMimeType(QMimeType()).identifier().isEmpty());
}

namespace {

// What a completion delivered, and on which thread. It may be filled in on a worker while the
// test's thread waits.
struct Loaded
{
    // Atomic because it is also the signal that the rest is ready. The completions raise it last,
    // so a thread that sees it above zero can read the plain fields.
    std::atomic<int> calls = 0;
    std::optional<QByteArray> data;
    std::optional<QUrl> file;
    std::exception_ptr error;
    Qt::HANDLE thread = nullptr;
};

// Rethrowing is the only way to look inside an exception_ptr. No error and an exception of another
// type both give nothing, so a comparison with an expected code fails for either.
std::optional<ItemProviderError::Code> codeOf(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ItemProviderError &e) {
        return e.code();
    } catch (...) {
    }
    return std::nullopt;
}

// The completion keeps a reference to the record, which therefore has to outlive the load; callers
// wait with settle before it goes out of scope.
void loadData(const ItemProvider &provider, const QString &type, QObject *context, Loaded &loaded)
{
    provider.loadDataRepresentation(
        type, context, [&loaded](std::optional<QByteArray> data, std::exception_ptr error) {
            loaded.data = std::move(data);
            loaded.error = error;
            loaded.thread = QThread::currentThreadId();
            // Last on purpose: settle starts reading as soon as this is above zero.
            ++loaded.calls;
        });
}

// Same order as in loadData, with the counter last, but the result is a URL instead of bytes.
void loadFile(const ItemProvider &provider, const QString &type, QObject *context, Loaded &loaded)
{
    provider.loadFileRepresentation(type, context, [&loaded](std::optional<QUrl> file, std::exception_ptr error) {
        loaded.file = std::move(file);
        loaded.error = error;
        loaded.thread = QThread::currentThreadId();
        ++loaded.calls;
    });
}

// Waits for the first call, then a little longer for a second one that must not come.
void settle(const Loaded &loaded)
{
    // Waiting also lets events through, without which a completion bound for this thread would not
    // arrive.
    ASSERT_TRUE(test::waitUntil([&] { return loaded.calls > 0; }));
    test::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(loaded.calls, 1);
}

QUrl writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    QFile file(dir.filePath(name));
    // EXPECT and not ASSERT, which can only be used in functions returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // The file is flushed and closed when the local goes out of scope on return, so the caller can
    // read the full content.
    return QUrl::fromLocalFile(file.fileName());
}

} // namespace

TEST(ItemProvider, describesItsFile)
{
    QTemporaryDir dir;
    const QUrl url = writeFile(dir, QStringLiteral("Photo.Of.Cat.jpg"), "jpeg bytes");
    auto provider = ItemProvider::contentsOf(url);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->fileUrl(), url);
    EXPECT_EQ(provider->registeredTypeIdentifiers(), QStringList {QStringLiteral("public.jpeg")});
    // Only the last suffix is cut off; the other dots belong to the name.
    EXPECT_EQ(provider->suggestedName(), QStringLiteral("Photo.Of.Cat"));
    EXPECT_TRUE(provider->hasItemConformingTo(QStringLiteral("public.image")));
    EXPECT_TRUE(provider->hasItemConformingTo(QStringLiteral("public.content")));
    EXPECT_FALSE(provider->hasItemConformingTo(QStringLiteral("public.movie")));
    EXPECT_FALSE(provider->hasItemConformingTo(QStringLiteral("com.apple.live-photo")));

    // A provider needs a local file, so a web address and an empty URL give none.
    EXPECT_FALSE(ItemProvider::contentsOf(QUrl(QStringLiteral("https://example.com/a.jpg"))));
    EXPECT_FALSE(ItemProvider::contentsOf(QUrl()));
    // A file that is not there still makes a provider; its loads fail.
    EXPECT_TRUE(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt")))));
}

TEST(ItemProvider, loadsCompleteOnceOnTheContextsThread)
{
    QTemporaryDir dir;
    auto provider = ItemProvider::contentsOf(writeFile(dir, QStringLiteral("a.png"), "png bytes"));
    QObject context;
    Loaded data;
    // The completion is queued for the context's thread, which is this one. It cannot run before
    // settle lets events through, so the count of zero below does not depend on timing.
    loadData(*provider, QStringLiteral("public.image"), &context, data);
    EXPECT_EQ(data.calls, 0); // never inside the call
    settle(data);
    EXPECT_EQ(data.data, QByteArray("png bytes"));
    EXPECT_FALSE(data.error);
    EXPECT_EQ(data.thread, QThread::currentThreadId());

    Loaded file;
    loadFile(*provider, QStringLiteral("public.png"), &context, file);
    settle(file);
    // The file's own URL comes back, not that of a temporary copy.
    EXPECT_EQ(file.file, provider->fileUrl());
    EXPECT_FALSE(file.error);

    // Without a context: on the worker.
    Loaded onWorker;
    // No check for zero calls here: without a context the worker may have finished before the next
    // line runs.
    loadData(*provider, QStringLiteral("public.data"), nullptr, onWorker);
    settle(onWorker);
    EXPECT_EQ(onWorker.data, QByteArray("png bytes"));
    EXPECT_NE(onWorker.thread, QThread::currentThreadId());
}

TEST(ItemProvider, failedLoadsCompleteOnceWithTheirError)
{
    QTemporaryDir dir;
    const QUrl url = writeFile(dir, QStringLiteral("a.txt"), "text");
    auto provider = ItemProvider::contentsOf(url);
    QObject context;

    // A text file offers nothing that conforms to an image, so the type is refused although the
    // file can be read.
    Loaded wrongType;
    loadData(*provider, QStringLiteral("public.image"), &context, wrongType);
    settle(wrongType);
    EXPECT_FALSE(wrongType.data);
    EXPECT_EQ(codeOf(wrongType.error), ItemProviderError::Code::unregisteredType);

    // The file vanishes before the loads.
    ASSERT_TRUE(QFile::remove(url.toLocalFile()));
    Loaded data;
    loadData(*provider, QStringLiteral("public.plain-text"), &context, data);
    settle(data);
    EXPECT_FALSE(data.data);
    EXPECT_EQ(codeOf(data.error), ItemProviderError::Code::unreadableFile);
    Loaded file;
    // Asks for a broader type than the file's own: plain text conforms to it, so the load gets as
    // far as the missing file.
    loadFile(*provider, QStringLiteral("public.text"), &context, file);
    settle(file);
    EXPECT_FALSE(file.file);
    EXPECT_EQ(codeOf(file.error), ItemProviderError::Code::unreadableFile);
}

TEST(ItemProvider, anOwnedFileGoesWithTheLastCopyOfItsProvider)
{
    QTemporaryDir dir;
    const QUrl owned = writeFile(dir, QStringLiteral("owned.txt"), "mine");
    const QUrl borrowed = writeFile(dir, QStringLiteral("borrowed.txt"), "theirs");
    {
        auto provider = ItemProvider::contentsOf(owned, ItemProvider::Ownership::owned);
        auto copy = provider;
        // One of two copies goes; the other still holds the file.
        provider.reset();
        EXPECT_TRUE(QFile::exists(owned.toLocalFile()));
        // A load keeps the file until its completion has run.
        Loaded loaded;
        QObject context;
        loadFile(*copy, QStringLiteral("public.plain-text"), &context, loaded);
        // From here on only the running load holds the file. Its completion needs this thread's
        // events, which nothing has let through yet, so the file must still be there in the next
        // check.
        copy.reset();
        EXPECT_TRUE(QFile::exists(owned.toLocalFile()));
        settle(loaded);
        EXPECT_EQ(loaded.file, owned);
    }
    // Polled, as the load lets go of the file at a moment the test does not control.
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(owned.toLocalFile()); }));

    // Ownership is left out here, and the default leaves the file alone when its only provider
    // goes.
    ItemProvider::contentsOf(borrowed).reset();
    EXPECT_TRUE(QFile::exists(borrowed.toLocalFile()));
}

TEST(ItemProvider, extraRepresentationsComeAfterTheFileAndLoadOnAWorker)
{
    QTemporaryDir dir;
    auto provider = ItemProvider::contentsOf(writeFile(dir, QStringLiteral("a.webp"), "webp bytes"));
    // Written by the function below on a worker and read here, hence atomic.
    std::atomic<Qt::HANDLE> madeOn = nullptr;
    provider->registerDataRepresentation(QStringLiteral("public.jpeg"), [&madeOn]() -> std::optional<QByteArray> {
        madeOn = QThread::currentThreadId();
        return QByteArray("jpeg bytes");
    });
    // A function that returns nothing does not give an empty success: the load ends with the
    // noData error.
    provider->registerDataRepresentation(QStringLiteral("public.png"), [] { return std::optional<QByteArray>(); });
    provider->registerDataRepresentation(QStringLiteral("public.tiff"), []() -> std::optional<QByteArray> {
        // The exception is thrown on the worker and has to reach the completion as its error, with
        // the code unchanged.
        throw ItemProviderError(ItemProviderError::Code::unreadableFile, QStringLiteral("public.tiff"));
    });
    // The file's own type stands first and the others follow in the order they were registered,
    // which decides the load below.
    EXPECT_EQ(provider->registeredTypeIdentifiers(),
        (QStringList {QStringLiteral("org.webmproject.webp"), QStringLiteral("public.jpeg"), QStringLiteral("public.png"),
            QStringLiteral("public.tiff")}));
    EXPECT_TRUE(provider->hasItemConformingTo(QStringLiteral("public.jpeg")));

    QObject context;
    Loaded image; // the first conforming type: the file
    // All four types are images, so the order of registration picks the file and none of the
    // functions is needed.
    loadData(*provider, QStringLiteral("public.image"), &context, image);
    settle(image);
    EXPECT_EQ(image.data, QByteArray("webp bytes"));

    Loaded jpeg;
    loadData(*provider, QStringLiteral("public.jpeg"), &context, jpeg);
    settle(jpeg);
    EXPECT_EQ(jpeg.data, QByteArray("jpeg bytes"));
    // Only the completion goes to the context's thread; the bytes are made elsewhere, so a slow
    // function does not block this one.
    EXPECT_NE(madeOn.load(), QThread::currentThreadId());

    Loaded nothing;
    loadData(*provider, QStringLiteral("public.png"), &context, nothing);
    settle(nothing);
    EXPECT_FALSE(nothing.data);
    EXPECT_EQ(codeOf(nothing.error), ItemProviderError::Code::noData);

    Loaded thrown;
    loadData(*provider, QStringLiteral("public.tiff"), &context, thrown);
    settle(thrown);
    EXPECT_EQ(codeOf(thrown.error), ItemProviderError::Code::unreadableFile);
}

TEST(ItemProvider, suggestedNameCanBeSetOrRemoved)
{
    QTemporaryDir dir;
    auto provider = ItemProvider::contentsOf(writeFile(dir, QStringLiteral("clip.mp4"), "mp4"));
    EXPECT_EQ(provider->suggestedName(), QStringLiteral("clip"));
    provider->setSuggestedName(QStringLiteral("Holiday"));
    EXPECT_EQ(provider->suggestedName(), QStringLiteral("Holiday"));
    provider->setSuggestedName(std::nullopt);
    // Removing the name leaves none at all; it does not fall back to "clip" from the file.
    EXPECT_FALSE(provider->suggestedName());
}
