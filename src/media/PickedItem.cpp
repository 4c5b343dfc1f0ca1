/*
 * Turns a picked asset into bytes, an image or a name and size, through the ItemProvider each
 * PickerResult holds. The provider reports through completions; outcomeOf() turns those into
 * futures that the coroutines await, while loadImage() and loadBytes() pass results on by
 * callback. The type to request comes from a fixed priority list. In the coroutines, decoding and
 * recompression run on the thread pool. Failures of the transfer functions surface as PhotoError,
 * while imageOf() adds CompressionError for what goes wrong after the load.
 */
#include "media/PickedItem.h"

#include "attachments/DataUnits.h"
#include "core/Console.h"
#include "core/Urls.h"
#include "network/Compression.h"
#include "ui/Images.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHashFunctions>
#include <QImageReader>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

namespace {

// What a provider's completion gave.
template<class Value> struct Outcome
{
    std::optional<Value> value;
    std::exception_ptr error;

    // Rethrows a stored error, else moves the value out, so it is meant to be called once. An
    // empty result means the provider reported neither a value nor an error, which the caller has
    // to handle.
    std::optional<Value> take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(value);
    }
};

template<class Value> using Completion = std::function<void(std::optional<Value>, std::exception_ptr)>;

// A future of what `start` hands its completion (called on any thread).
template<class Value> QFuture<Outcome<Value>> outcomeOf(const std::function<void(Completion<Value>)> &start)
{
    // Shared because std::function needs a copyable closure and QPromise can only be moved. The
    // closure also keeps the promise alive until the provider answers.
    auto promise = std::make_shared<QPromise<Outcome<Value>>>();
    // Taken before `start` runs, since the completion may be called at once, from inside it.
    // `start` itself has returned before this function does, so callers may capture their locals
    // by reference in it.
    QFuture<Outcome<Value>> future = promise->future();
    promise->start();
    start([promise](std::optional<Value> value, std::exception_ptr error) {
        // An error travels as part of the result, not as the future's exception, and is thrown by
        // take() in the awaiting coroutine. finish() is what lets that coroutine go on.
        promise->addResult(Outcome<Value> {std::move(value), error});
        promise->finish();
    });
    return future;
}

std::optional<QImage> decodeImage(const QByteArray &data)
{
    QImage image;
    // No format is named, so it is detected from the content.
    if (!image.loadFromData(data))
        return std::nullopt;
    return image;
}

// The image() work after the load, on a worker.
struct Recompressed
{
    std::optional<QImage> first;
    std::optional<QImage> second;
    QString line;
    QString failure;
};

Recompressed recompress(const QByteArray &data)
{
    Recompressed out;
    out.first = decodeImage(data);
    if (!out.first)
        return out;
    // Exceptions are turned into text here, so the worker hands back a plain result and imageOf()
    // chooses what to throw.
    try {
        out.second = decodeImage(compress(data));
        if (!out.second)
            out.failure = CompressionError::invalidImage().localizedDescription();
    } catch (const Error &error) {
        out.failure = error.localizedDescription();
    } catch (const std::exception &error) {
        out.failure = QString::fromUtf8(error.what());
    }
    if (out.second) {
        // Both sizes are worked out from the decoded images with images::jpg, not from the lengths
        // of the byte arrays.
        const auto size = [](const QImage &image) { return getSizeString(image, DataUnits::byte, images::jpg); };
        out.line = QStringLiteral("Compressed ") + size(*out.first) + QStringLiteral(" to ") + size(*out.second)
            + QStringLiteral(" bytes");
    }
    return out;
}

} // namespace

PhotoError::PhotoError(QString typeName)
    : Error(QStringLiteral("Could not load photo as ") + typeName)
    , m_typeName(std::move(typeName))
{ }

namespace itemLoading {

// The order is the priority: a provider that offers both WebP and JPEG is loaded as WebP. Moving
// an entry changes which data loadData(), loadImage() and loadBytes() receive.
const QStringList &preferredTypeIdentifiers()
{
    static const QStringList identifiers {
        QStringLiteral("public.camera-raw-image"),
        QStringLiteral("org.webmproject.webp"),
        QStringLiteral("com.compuserve.gif"),
        QStringLiteral("public.tiff"),
        QStringLiteral("com.microsoft.bmp"),
        QStringLiteral("public.heif"),
        QStringLiteral("public.heic"),
        QStringLiteral("com.apple.live-photo"),
        QStringLiteral("public.jpeg"),
        QStringLiteral("public.png"),
        QStringLiteral("public.svg-image"),
        QStringLiteral("public.movie"),
        QStringLiteral("public.video"),
        QStringLiteral("com.apple.quicktime-movie"),
        QStringLiteral("public.mpeg"),
        QStringLiteral("public.mpeg-2-video"),
        QStringLiteral("public.mpeg-4"),
        QStringLiteral("com.apple.protected-mpeg-4-video"),
        QStringLiteral("public.avi"),
    };
    return identifiers;
}

// Walks the priority list, not the provider's own order, and takes the first type the provider can
// satisfy. With no match it asks for the general image type, and the load itself then shows
// whether there is one.
QString preferredTypeIdentifier(const ItemProvider &provider)
{
    for (const QString &identifier : preferredTypeIdentifiers()) {
        if (provider.hasItemConformingTo(identifier))
            return identifier;
    }
    return QStringLiteral("public.image");
}

// The provider is taken by value, so the coroutine keeps it alive while it is suspended. A
// provider error is rethrown as it is; an answer with neither data nor error becomes noData.
QCoro::Task<QByteArray> loadDataRepresentation(std::shared_ptr<const ItemProvider> provider, QString typeIdentifier)
{
    QFuture<Outcome<QByteArray>> loading = outcomeOf<QByteArray>([&](Completion<QByteArray> completion) {
        provider->loadDataRepresentation(typeIdentifier, nullptr, std::move(completion));
    });
    Outcome<QByteArray> outcome = co_await loading;
    std::optional<QByteArray> data = outcome.take();
    if (!data)
        throw ItemProviderError(ItemProviderError::Code::noData, typeIdentifier);
    co_return std::move(*data);
}

QCoro::Task<QByteArray> loadData(std::shared_ptr<const ItemProvider> provider)
{
    const QString identifier = preferredTypeIdentifier(*provider);
    QCoro::Task<QByteArray> loading = loadDataRepresentation(provider, identifier);
    co_return co_await std::move(loading);
}

template<> QCoro::Task<QByteArray> loadObject<QByteArray>(std::shared_ptr<const ItemProvider> provider)
{
    // Asks for the general data type and skips the priority list, unlike loadData().
    QCoro::Task<QByteArray> loading = loadDataRepresentation(provider, QStringLiteral("public.data"));
    co_return co_await std::move(loading);
}

template<> QCoro::Task<QImage> loadObject<QImage>(std::shared_ptr<const ItemProvider> provider)
{
    const QString identifier = QStringLiteral("public.image");
    QCoro::Task<QByteArray> loading = loadDataRepresentation(provider, identifier);
    const QByteArray data = co_await std::move(loading);
    // The closure copies `data`, which is cheap since QByteArray shares its contents, and decoding
    // stays off the awaiting thread.
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run([data] { return decodeImage(data); });
    std::optional<QImage> image = co_await decoding;
    if (!image)
        throw ItemProviderError(ItemProviderError::Code::noData, identifier);
    co_return std::move(*image);
}

} // namespace itemLoading

PickerResult::PickerResult(std::shared_ptr<ItemProvider> itemProvider, std::optional<QString> assetIdentifier)
    : m_provider(std::move(itemProvider))
    , m_assetIdentifier(std::move(assetIdentifier))
{ }

PickerResult PickerResult::forAsset(const PhotoAsset &asset, PickerAssetRepresentationMode mode)
{
    auto provider = ItemProvider::contentsOf(QUrl::fromLocalFile(asset.filePath));
    // A hash of the path relative to the library: picking the same file again gives the same
    // identifier, while moving or renaming it within the library gives another.
    const QString identifier = QString::fromLatin1(
        QCryptographicHash::hash(asset.relativePath.toUtf8(), QCryptographicHash::Sha256).toHex());
    // JPEG and PNG files are left as they are in compatible mode; other stills gain a JPEG form
    // beside the original. Videos and the other modes get no extra form.
    if (provider && mode == PickerAssetRepresentationMode::compatible && asset.isImage()
        && asset.mimeType != QLatin1String("image/jpeg") && asset.mimeType != QLatin1String("image/png")) {
        // The closure owns a copy of the path, as `asset` is a reference that may be gone when the
        // conversion runs. The file is read at that point, not here.
        provider->registerDataRepresentation(QStringLiteral("public.jpeg"),
            [path = asset.filePath]() -> std::optional<QByteArray> {
                QImageReader reader(path);
                // Applies the stored orientation to the pixels, so the JPEG is upright without
                // relying on metadata.
                reader.setAutoTransform(true);
                const QImage image = reader.read();
                if (image.isNull())
                    return std::nullopt;
                return images::jpg(image, 0.9);
            });
    }
    return PickerResult(std::move(provider), identifier);
}

// Results with equal identifiers share an id. Without an identifier the provider's address is
// hashed, so just results sharing one provider agree. The seed normally differs between processes,
// so the value must not be stored or compared across runs.
qint64 PickerResult::id() const
{
    const size_t seed = QHashSeed::globalSeed();
    const size_t hash = m_assetIdentifier ? qHash(*m_assetIdentifier, seed)
                                          : ::qHash(reinterpret_cast<quintptr>(m_provider.get()), seed);
    return static_cast<qint64>(hash);
}

QCoro::Task<std::pair<QString, QString>> PickerResult::attributesOf(std::shared_ptr<ItemProvider> provider)
{
    using Attributes = std::pair<QString, QString>;
    QFuture<Outcome<Attributes>> loading = outcomeOf<Attributes>([&](Completion<Attributes> completion) {
            provider->loadFileRepresentation(QStringLiteral("public.item"), nullptr,
                [provider, completion = std::move(completion)](std::optional<QUrl> file, std::exception_ptr error) {
                    if (error) {
                        completion(std::nullopt, error);
                        return;
                    }
                    const std::optional<QString> suggested = provider->suggestedName();
                    // No file and no error still counts as success: the name is the suggested one
                    // or empty, and the size is empty.
                    if (!file) {
                        completion(std::pair {suggested.value_or(QString()), QString()}, nullptr);
                        return;
                    }
                    // A suggested name wins over the file's own name. A size that cannot be read
                    // becomes an empty string instead of an error.
                    const QString name = suggested ? *suggested : QFileInfo(file->toLocalFile()).fileName();
                    completion(std::pair {name, urls::fileSizeString(*file).value_or(QString())}, nullptr);
                });
        });
    Outcome<Attributes> outcome = co_await loading;
    std::optional<Attributes> attributes = outcome.take();
    // Each path of the completion without an error supplies a pair, so after take() has not thrown
    // the value is present.
    co_return std::move(*attributes);
}

// Replaces whatever went wrong in the load with one PhotoError naming the requested type. The
// returned optional is therefore filled whenever the call returns normally.
QCoro::Task<std::optional<QByteArray>> PickerResult::transferBytes(std::shared_ptr<ItemProvider> provider)
{
    std::optional<QByteArray> data;
    try {
        QCoro::Task<QByteArray> loading = itemLoading::loadData(provider);
        data = co_await std::move(loading);
    } catch (...) {
        throw PhotoError(photoTypeName<QByteArray>());
    }
    co_return data;
}

QCoro::Task<std::optional<QImage>> PickerResult::transferImage(std::shared_ptr<ItemProvider> provider)
{
    QByteArray data;
    try {
        QCoro::Task<QByteArray> loading = itemLoading::loadData(provider);
        data = co_await std::move(loading);
    } catch (...) {
        throw PhotoError(photoTypeName<QImage>());
    }
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run([data] { return decodeImage(data); });
    std::optional<QImage> image = co_await decoding;
    // Data that loads but does not decode ends in the same error as a failed load, so callers have
    // one case to handle.
    if (!image)
        throw PhotoError(photoTypeName<QImage>());
    co_return image;
}

void PickerResult::loadImage(std::function<void(std::optional<QImage>, std::exception_ptr)> completion) const
{
    m_provider->loadDataRepresentation(itemLoading::preferredTypeIdentifier(*m_provider), nullptr,
        [completion = std::move(completion)](std::optional<QByteArray> data, std::exception_ptr) {
            // Decoded on the thread that delivers the completion, unlike transferImage(), which
            // uses the pool. The provider's own error is dropped in favour of PhotoError, and the
            // caller gets either an image or an error, not both.
            std::optional<QImage> image = data ? decodeImage(*data) : std::nullopt;
            if (image)
                completion(std::move(image), nullptr);
            else
                completion(std::nullopt, std::make_exception_ptr(PhotoError(photoTypeName<QImage>())));
        });
}

void PickerResult::loadBytes(std::function<void(std::optional<QByteArray>, std::exception_ptr)> completion) const
{
    // A failed load is reported as the failure it is, never as success.
    m_provider->loadDataRepresentation(itemLoading::preferredTypeIdentifier(*m_provider), nullptr,
        [completion = std::move(completion)](std::optional<QByteArray> data, std::exception_ptr) {
            // Tests for presence, not length, so an empty byte array is passed on as a success.
            if (data)
                completion(std::move(data), nullptr);
            else
                completion(std::nullopt, std::make_exception_ptr(PhotoError(photoTypeName<QByteArray>())));
        });
}

// Loads the bytes, recompresses them and returns the picture decoded from the compressed data, not
// the original. A failed load passes through as PhotoError; undecodable data gives initError, and
// a failed compression gives processError.
QCoro::Task<QImage> PickerResult::imageOf(std::shared_ptr<ItemProvider> provider)
{
    QCoro::Task<std::optional<QByteArray>> loading = transferBytes(provider);
    const std::optional<QByteArray> data = co_await std::move(loading);
    if (!data)
        throw CompressionError::initError();
    QFuture<Recompressed> working = QtConcurrent::run([bytes = *data] { return recompress(bytes); });
    const Recompressed out = co_await working;
    if (!out.first)
        throw CompressionError::initError();
    if (!out.second) {
        // The reason is printed because processError() is thrown without it.
        console::debugPrint(QStringLiteral("Failed to compress image  error: ") + out.failure + QStringLiteral("."));
        throw CompressionError::processError();
    }
    console::debugPrint(out.line);
    co_return *out.second;
}

} // namespace mivora
