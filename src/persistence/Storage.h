#pragma once

#include "core/Export.h"
#include "persistence/File.h"
#include "persistence/StorageError.h"
#include "persistence/TypeWrapper.h"
#include "json/AnyCodable.h"
#include "json/Coding.h"

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mivora {

// Values kept as files in one private folder (0700, files 0600), one file per
// key, with a memory cache in front and an optional maximum age checked when a
// value is read. Files are replaced atomically (FileWriter): a failed write, a
// full disk included, leaves the old file in place; a new file in place whose
// folder cannot be synced is saved (FileWriter logs it).
//
// A key names one file directly in the folder: "%" and "/" are percent-encoded
// ("%25", "%2F"), and the keys "." and ".." become "%2E" and "%2E%2E"; any other
// key is the file name itself. A name longer than the file system allows (255
// bytes) is cut to its first characters followed by "%23" and the SHA-256 of the
// key in hexadecimal; the whole key is then kept in the folder's "%keys"
// sub-folder so that listings give it back. The empty key and keys with a NUL
// character or broken UTF-16 are refused with StorageError::Kind::invalidKey.
//
// Errors are thrown: StorageError, FileSystemError for the file system's own
// failures, and the encoders' and decoders' errors.
// Any thread; callers writing one key from several threads serialise themselves.
class MIVORA_EXPORT Storage
{
public:
    // How old a stored file may be when it is read.
    class Expiry
    {
    public:
        // The largest allowed age in seconds; a file exactly that old is still valid.
        static Expiry maxAge(double seconds) { return Expiry(seconds); }
        // No age check.
        static Expiry never() { return Expiry(std::nullopt); }
        const std::optional<double> &limit() const { return m_limit; }

    private:
        explicit Expiry(std::optional<double> limit)
            : m_limit(limit)
        { }
        std::optional<double> m_limit;
    };

    struct MIVORA_EXPORT Options
    {
        // The defaults below; also prints them under "Options:" on standard output.
        Options();

        // Base location when `directoryUrl` is absent.
        QStandardPaths::StandardLocation searchPathDirectory = QStandardPaths::AppDataLocation;
        // Path of the store's folder below the base: the configured app group's
        // identifier (else the library's, "mivora.chat.sdk") followed by "/MivoraChats".
        // It must name a folder below the base: empty, "." or ".." are refused.
        QString folder;
        // A base folder that replaces the standard location.
        std::optional<QUrl> directoryUrl;
        // The coders of codable values (default settings).
        JSONEncoder encoder;
        JSONDecoder decoder;
        // The current time, for age checks.
        std::function<QDateTime()> clock;
    };

    using Input = QString;
    using Output = AnyCodable;

    // The store's memory cache holds values up to this many bytes (their encoded size).
    static constexpr qsizetype memoryCostLimit = 64 * 1024 * 1024;

    // Builds the store and its folder; throws FileSystemError when the folder
    // cannot be located (an options' folder that names no folder below the
    // base), created or protected.
    explicit Storage(Options options);
    // The store with default options, built twice: a first try (its failure
    // logged), then once more from new default options. Never throws: when the
    // folder cannot be made either time, every operation of the store throws
    // that error.
    Storage();
    virtual ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    // The library's store, created on first use. Any thread.
    static std::shared_ptr<Storage> shared();
    // Replaces the library's store for later calls of shared().
    static void setShared(std::shared_ptr<Storage> storage);

    // Not to be changed while other threads use the store.
    const Options &options() const { return m_options; }
    void setOptions(Options options) { m_options = std::move(options); }
    const QUrl &folderUrl() const { return m_folderUrl; }

    // The file name of a key (no folder), or absent for a refused key.
    static std::optional<QString> fileName(const QString &key);
    // The key a file name stands for, or absent when the name is not one the
    // store makes or is a long key's cut name (which does not hold the key).
    static std::optional<QString> key(const QString &fileName);

    // The key's file in the store folder.
    virtual QUrl fileUrl(const QString &key) const;
    // Whether the key's file exists; the memory cache is not consulted.
    virtual bool exists(const QString &key) const;
    // Drops the key from memory, then deletes its file; throws when there is no file.
    virtual void remove(const QString &key);
    // Empties memory and the folder; the folder is made (and protected) again.
    virtual void removeAll();
    // Creates the directory (with its parents) when nothing exists at the path.
    virtual void createFolderIfNeeded(const QUrl &url);
    // Owner-only access: 0700 for a directory, 0600 for a file.
    virtual void applyFileProtection(const QUrl &url);

    // Data, kept as it is.
    void save(const QByteArray &object, const QString &key);
    QByteArray loadData(const QString &key, Expiry expiry = Expiry::never());
    // Images, written as JPEG (StorageError encodeData/decodeData).
    void save(const QImage &object, const QString &key);
    QImage loadImage(const QString &key, Expiry expiry = Expiry::never());

    // Codable values and lists, written as JSON by the options' encoder; a value
    // the encoder refuses on its own is written as {"object": value}. Throws the
    // wrapper's EncodingError when both fail (nothing changes then).
    template<class T> void save(const T &object, const QString &key) requires Encodable<T>
    {
        saveObject<T>(key, object, [&] { return encodeValue(object); });
    }
    // Reads JSON of T or of {"object": T}; throws the wrapper's DecodingError
    // when neither decodes. A value of type T still in memory is answered as is.
    template<class T> T load(const QString &key, Expiry expiry = Expiry::never()) requires Decodable<T>
    {
        return loadObject<T>(key, expiry, [this](const QByteArray &bytes) { return decodeValue<T>(bytes); });
    }
    // Loads the key as T from a new store with default options; this store is not used.
    template<class T> T loadFromDefaultStore(const QString &key) requires Decodable<T>
    {
        Storage store;
        return store.load<T>(key);
    }

    // The key's file with its attributes; throws when there is none.
    File file(const QString &key) const;
    // Throws StorageError missingFileAttributeKey when the file has no date.
    QDateTime modificationDate(const QString &key) const;
    // Every regular file of the folder whose name the store made for a key, in
    // directory order. Entries removed while the listing runs are left out.
    QList<File> files() const;
    bool isEmpty() const;
    // The sum of the files' sizes.
    quint64 folderSize() const;
    // Removes (from memory and disk) every file the predicate accepts. A
    // predicate error is thrown before anything is removed; the first removal
    // error stops the loop.
    void removeAll(const std::function<bool(const File &)> &predicate);

    // The save step every typed save runs: `toBytes` (which may throw) gives the
    // file's bytes, `object` is what memory keeps. A refused write throws
    // StorageError createFile and leaves the old file and no memory entry.
    template<class T>
    void saveObject(const QString &key, T object, const std::function<QByteArray()> &toBytes)
    {
        const QString path = filePath(key);
        const QByteArray bytes = toBytes();
        // The file first: a load that reads the file after the new value is in
        // memory must not find the old file and keep it.
        writeFile(key, path, bytes);
        remember(key, std::any(std::move(object)), bytes.size());
    }

    // The load step every typed load runs: the age check, then memory, then the
    // file through `fromBytes` (which may throw).
    template<class T>
    T loadObject(const QString &key, Expiry expiry, const std::function<T(const QByteArray &)> &fromBytes)
    {
        const QString path = filePath(key);
        checkAge(key, expiry);
        quint64 readAt = 0;
        if (std::optional<T> held = recall<T>(key, readAt))
            return std::move(*held);
        const QByteArray bytes = readFile(path);
        T value = fromBytes(bytes);
        rememberRead(key, std::any(value), bytes.size(), readAt);
        return value;
    }

private:
    template<class T> QByteArray encodeValue(const T &object) const
    {
        try {
            return m_options.encoder.encode(object);
        } catch (const EncodingError &) {
            return m_options.encoder.encode(TypeWrapper<T> {object});
        }
    }
    template<class T> T decodeValue(const QByteArray &bytes) const
    {
        try {
            return m_options.decoder.decode<T>(bytes);
        } catch (const DecodingError &) {
            return m_options.decoder.decode<TypeWrapper<T>>(bytes).object;
        }
    }

    void checkUsable() const;
    QString filePath(const QString &key) const;
    void checkAge(const QString &key, const Expiry &expiry) const;
    void remember(const QString &key, std::any object, qsizetype cost);
    // Keeps a value read from disk unless the key was saved, removed or emptied
    // since `readAt` (a save made meanwhile holds the newer value).
    void rememberRead(const QString &key, std::any object, qsizetype cost, quint64 readAt);
    void forget(const QString &key);
    QString indexPath(const QString &fileName) const;
    // Keeps a long key in full for its cut name. Throws FileSystemError.
    void writeIndex(const QString &key, const QString &fileName);
    std::optional<QString> listedKey(const QString &fileName) const;
    void writeFile(const QString &key, const QString &path, const QByteArray &bytes);
    QByteArray readFile(const QString &path) const;
    void makeFolder();

    // The value in memory, if it is a T; `readAt` is the change count at the look-up.
    template<class T> std::optional<T> recall(const QString &key, quint64 &readAt) const
    {
        std::lock_guard lock(m_cacheMutex);
        readAt = m_changes;
        if (const std::any *held = m_cache.object(key)) {
            if (const T *value = std::any_cast<T>(held))
                return *value;
        }
        return std::nullopt;
    }

    Options m_options;
    QUrl m_folderUrl;
    QString m_folderPath;
    std::exception_ptr m_creationError;
    mutable std::mutex m_cacheMutex;
    mutable QCache<QString, std::any> m_cache {memoryCostLimit};
    // Counts saves and removals; the count at each key's last change, and at the last emptying.
    quint64 m_changes = 0;
    QHash<QString, quint64> m_changedAt;
    quint64 m_emptiedAt = 0;
};

} // namespace mivora
