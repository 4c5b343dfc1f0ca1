#pragma once

#include "core/Error.h"
#include "core/Export.h"
#include "platform/picker/ItemProvider.h"
#include "platform/picker/PhotoLibrary.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mivora {

// A picked item that cannot be loaded as the requested type: "Could not load
// photo as " and the type's name (QImage goes by "UIImage", QByteArray by
// "Data"). A plain value; any thread.
class MIVORA_EXPORT PhotoError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    explicit PhotoError(QString typeName);
    QString typeName() const { return m_typeName; }

private:
    QString m_typeName;
};

// The name a requested type goes by in a PhotoError.
template<class T> QString photoTypeName()
{
    return QString::fromLatin1(QMetaType::fromType<T>().name());
}
template<> inline QString photoTypeName<QImage>()
{
    return QStringLiteral("UIImage");
}
template<> inline QString photoTypeName<QByteArray>()
{
    return QStringLiteral("Data");
}

// The loads of an item provider as coroutines. Each suspends its caller until
// the provider answers and resumes it on the caller's thread, which must run
// an event loop; the work itself runs on workers.
namespace itemLoading {

// The identifiers loadData() tries, in order; "public.image" after them.
MIVORA_EXPORT const QStringList &preferredTypeIdentifiers();
// The identifier loadData() asks for: the first preferred one the provider
// has an item conforming to, else "public.image".
MIVORA_EXPORT QString preferredTypeIdentifier(const ItemProvider &provider);

// The provider's bytes as `typeIdentifier`; throws the provider's error
// (ItemProviderError::noData when it gave neither).
MIVORA_EXPORT QCoro::Task<QByteArray> loadDataRepresentation(
    std::shared_ptr<const ItemProvider> provider, QString typeIdentifier);
// The bytes of preferredTypeIdentifier(); its errors pass through.
MIVORA_EXPORT QCoro::Task<QByteArray> loadData(std::shared_ptr<const ItemProvider> provider);

// An object read from the provider: QByteArray (from "public.data", the bytes
// as they are) or QImage (from "public.image", decoded on a worker). Throws
// the provider's error, or ItemProviderError::noData when no such object
// comes out.
template<class T> QCoro::Task<T> loadObject(std::shared_ptr<const ItemProvider> provider);
template<> MIVORA_EXPORT QCoro::Task<QByteArray> loadObject<QByteArray>(std::shared_ptr<const ItemProvider> provider);
template<> MIVORA_EXPORT QCoro::Task<QImage> loadObject<QImage>(std::shared_ptr<const ItemProvider> provider);

} // namespace itemLoading

// How a picker hands its items over.
enum class PickerAssetRepresentationMode {
    automatic, // as current
    current, // the file as it is
    compatible, // stills that are not JPEG or PNG also as "public.jpeg"
};

// One item a photo picker gave: an item provider over the original file. A
// value; copies share the provider. The loads may be called from any thread
// with an event loop; each completes exactly once.
class MIVORA_EXPORT PickerResult
{
public:
    PickerResult() = default;
    PickerResult(std::shared_ptr<ItemProvider> itemProvider, std::optional<QString> assetIdentifier);
    // The result for a library asset: "compatible" registers a JPEG made on a
    // worker (quality 0.9) for stills that are not JPEG or PNG.
    static PickerResult forAsset(const PhotoAsset &asset, PickerAssetRepresentationMode mode);

    const std::shared_ptr<ItemProvider> &itemProvider() const { return m_provider; }
    // A hex digest of the asset's path in its library: safe in file names.
    std::optional<QString> assetIdentifier() const { return m_assetIdentifier; }
    bool isNull() const { return !m_provider; }

    // A hash of the result, seeded once per process: the same for the same
    // result within a run, not a key to keep.
    qint64 id() const;

    bool operator==(const PickerResult &other) const
    {
        return m_provider == other.m_provider && m_assetIdentifier == other.m_assetIdentifier;
    }

    // The item as "public.item": the provider's suggested name (else the
    // file's name) and the file's size text (empty when unknown). Throws the
    // provider's error.
    QCoro::Task<std::pair<QString, QString>> fileAttributes() const { return attributesOf(m_provider); }

    // The item's data (loadData) as T: QImage (decoded on a worker; undecodable
    // bytes throw) or QByteArray. Every failure throws PhotoError of T; any
    // other T throws it without loading.
    template<class T> QCoro::Task<std::optional<T>> loadTransfer() const;
    // The same, reported through `completion` exactly once, on a worker thread.
    template<class T>
    void loadTransfer(std::function<void(std::optional<T> value, std::exception_ptr error)> completion) const;

    // The image of the item's data, passed once through compress(): prints
    // "Compressed <a> to <b> bytes" (JPEG sizes, in debug form) and returns
    // it. Throws the PhotoError of the load, CompressionError::initError when
    // the data is no image, CompressionError::processError (after printing
    // "Failed to compress image  error: <text>.") when the pass fails.
    QCoro::Task<QImage> image() const { return imageOf(m_provider); }

private:
    static QCoro::Task<std::optional<QImage>> transferImage(std::shared_ptr<ItemProvider> provider);
    static QCoro::Task<std::optional<QByteArray>> transferBytes(std::shared_ptr<ItemProvider> provider);
    template<class T> static QCoro::Task<std::optional<T>> failedTransfer()
    {
        throw PhotoError(photoTypeName<T>());
        co_return std::nullopt;
    }
    void loadImage(std::function<void(std::optional<QImage>, std::exception_ptr)> completion) const;
    static QCoro::Task<std::pair<QString, QString>> attributesOf(std::shared_ptr<ItemProvider> provider);
    static QCoro::Task<QImage> imageOf(std::shared_ptr<ItemProvider> provider);
    void loadBytes(std::function<void(std::optional<QByteArray>, std::exception_ptr)> completion) const;

    std::shared_ptr<ItemProvider> m_provider;
    std::optional<QString> m_assetIdentifier;
};

template<class T> QCoro::Task<std::optional<T>> PickerResult::loadTransfer() const
{
    if constexpr (std::is_same_v<T, QImage>)
        return transferImage(m_provider);
    else if constexpr (std::is_same_v<T, QByteArray>)
        return transferBytes(m_provider);
    else
        return failedTransfer<T>();
}

template<class T>
void PickerResult::loadTransfer(std::function<void(std::optional<T>, std::exception_ptr)> completion) const
{
    if constexpr (std::is_same_v<T, QImage>) {
        loadImage(std::move(completion));
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        loadBytes(std::move(completion));
    } else {
        QThreadPool::globalInstance()->start([completion = std::move(completion)] {
            completion(std::nullopt, std::make_exception_ptr(PhotoError(photoTypeName<T>())));
        });
    }
}

} // namespace mivora

Q_DECLARE_METATYPE(mivora::PickerResult)
