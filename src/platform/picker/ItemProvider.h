#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QObject;

namespace mivora {

// Why a load of an item provider failed.
class MIVORA_EXPORT ItemProviderError : public std::runtime_error
{
public:
    enum class Code {
        unregisteredType, // the item has no representation of the asked type
        unreadableFile, // the item's file is gone or cannot be read
        noData, // a representation gave neither data nor an error
    };
    ItemProviderError(Code code, const QString &typeIdentifier);
    Code code() const { return m_code; }

private:
    Code m_code;
};

// Content handed from one part of the program to another, backed by one local
// file; its type comes from the file name's extension (UniformType). Held by
// shared pointer: a provider that owns its file removes it when its last copy
// goes, so a caller that keeps the content copies it out first.
// The queries are pure (any thread); loads read the file on a worker thread.
class MIVORA_EXPORT ItemProvider : public std::enable_shared_from_this<ItemProvider>
{
public:
    enum class Ownership {
        borrowed, // somebody else's file: never touched
        owned, // ours: removed with the provider
    };

    // A provider for the local file at `fileUrl`, whether the file is there or
    // not (a load then fails); nothing for a URL that is not a local file.
    static std::shared_ptr<ItemProvider> contentsOf(const QUrl &fileUrl, Ownership ownership = Ownership::borrowed);

    ItemProvider(const ItemProvider &) = delete;
    ItemProvider &operator=(const ItemProvider &) = delete;
    ~ItemProvider();

    // Makes the bytes of an extra representation on a worker thread: its data,
    // nothing (the load fails with noData) or an exception (the load fails
    // with it).
    using DataLoader = std::function<std::optional<QByteArray>()>;
    // Offers the item also as `typeIdentifier`, made by `loader`, after the
    // types registered so far. The file's own type stays first. Call before
    // the provider is shared with another thread.
    void registerDataRepresentation(const QString &typeIdentifier, DataLoader loader);

    QUrl fileUrl() const { return m_fileUrl; }
    // The type identifiers the item is offered as, in order of preference.
    QStringList registeredTypeIdentifiers() const { return m_types; }
    // The name to show for the item without its extension (callers append
    // theirs): the file's base name unless set otherwise; nothing when set so.
    std::optional<QString> suggestedName() const;
    void setSuggestedName(std::optional<QString> name);
    // Whether a registered type conforms to `typeIdentifier`.
    bool hasItemConformingTo(const QString &typeIdentifier) const;

    // Called exactly once with the data or the error (ItemProviderError).
    using DataCompletion = std::function<void(std::optional<QByteArray> data, std::exception_ptr error)>;
    // Called exactly once with the file's location or the error; the file
    // stays while the provider lives.
    using FileCompletion = std::function<void(std::optional<QUrl> file, std::exception_ptr error)>;

    // Reads the item's bytes as `typeIdentifier` on a worker thread. The
    // completion runs on `context`'s thread (not at all when `context` is gone
    // by then), or on the worker when `context` is null. The provider stays
    // alive until the completion has run.
    void loadDataRepresentation(const QString &typeIdentifier, QObject *context, DataCompletion completion) const;
    // The same for the item's file.
    void loadFileRepresentation(const QString &typeIdentifier, QObject *context, FileCompletion completion) const;

private:
    ItemProvider(QUrl fileUrl, QStringList types, Ownership ownership);

    // The first registered type conforming to `typeIdentifier`, or -1.
    qsizetype conformingIndex(const QString &typeIdentifier) const;

    QUrl m_fileUrl;
    QStringList m_types;
    // Per entry of m_types: its loader; null for the file itself.
    QList<DataLoader> m_loaders;
    Ownership m_ownership;
    std::optional<QString> m_suggestedName;
    bool m_hasSuggestedName = false;
};

} // namespace mivora
