/*
 * Keeps objects as files in a folder of its own, one file per key, with a memory cache beside
 * them. A key becomes a file name by escaping or, when too long, by cutting it and adding a
 * digest; the full key then goes into an index file so that listings can recover it. Cache changes
 * are numbered under a mutex, which lets a slow read be told from newer writes and removals. The
 * constructors make the folder first, and a default store that could not do so keeps the error and
 * throws it on later use.
 */
#include "persistence/Storage.h"

#include "core/Bundle.h"
#include "core/Console.h"
#include "core/LoggingCategories.h"
#include "core/Urls.h"
#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "persistence/ApplicationGroup.h"
#include "persistence/FileSystemError.h"
#include "persistence/FileWriter.h"
#include "persistence/Utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mivora {
namespace {

namespace fs = std::filesystem;

const QString modificationDateKey = QStringLiteral("modificationDate");

// A long key's name: its first characters, this mark ("#", which keys never
// encode), then the key's SHA-256 in hexadecimal.
const QString cutMark = QStringLiteral("%23");
// SHA-256 gives 32 bytes, each written as two hexadecimal digits.
constexpr qsizetype digestLength = 64;
// The sub-folder that keeps long keys in full, one file per digest.
const QString indexFolder = QStringLiteral("%keys");

fs::path toPath(const QString &path)
{
    return fs::path(path.toStdString());
}

QString toLocalPath(const QUrl &url)
{
    // A URL without a scheme, such as "/tmp/a", is not a local file, so its path is taken as it
    // stands.
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

QString locationName(QStandardPaths::StandardLocation location)
{
    switch (location) {
    case QStandardPaths::AppDataLocation:
        return QStringLiteral("AppDataLocation");
    case QStandardPaths::AppLocalDataLocation:
        return QStringLiteral("AppLocalDataLocation");
    case QStandardPaths::CacheLocation:
        return QStringLiteral("CacheLocation");
    case QStandardPaths::TempLocation:
        return QStringLiteral("TempLocation");
    default:
        return QString::number(int(location));
    }
}

// Guards the pointer behind sharedStorage, which hands out a reference: hold the mutex for as long
// as that reference is used.
std::mutex storageMutex;
std::shared_ptr<Storage> &sharedStorage()
{
    static std::shared_ptr<Storage> storage;
    return storage;
}

// The file's attributes; throws the file system's error.
File statFile(const QString &name, const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw FileSystemError(
            path, QStringLiteral("opened"), std::error_code(errno, std::generic_category()));
    // Nanoseconds are cut to whole milliseconds: 5 s and 123456789 ns give 5123.
    const qint64 msecs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return File {name, QUrl::fromLocalFile(path), QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC),
        quint64(info.st_size)};
}

// Lower-case digits are refused because the store writes its escapes in upper case.
bool isHexDigitChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// One character of a key as it appears in its file name.
void appendEncoded(QString &name, QStringView character)
{
    // The percent sign needs an escape of its own, or the keys "a/b" and "a%2Fb" would share a
    // file. They become "a%2Fb" and "a%252Fb".
    if (character == u"%")
        name += QLatin1String("%25");
    else if (character == u"/")
        name += QLatin1String("%2F");
    else
        name += character;
}

bool isCutName(const QString &name)
{
    // The mark must start 67 characters before the end, with something in front of it. An uncut
    // name cannot match, as a percent sign in a key always turns into "%25".
    return name.size() > cutMark.size() + digestLength
        && QStringView(name).sliced(name.size() - digestLength - cutMark.size(), cutMark.size()) == cutMark;
}

// The folder path below the base: "." and empty segments dropped, ".." never
// climbing above the base.
QString folderBelowBase(const QString &folder)
{
    // For example "/a/./b/../c" gives "a/c", and "../../x" gives "x".
    QStringList kept;
    for (const QString &segment : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace

Storage::Options::Options()
    : folder(ApplicationGroup::identifier().value_or(Bundle::framework().identifier())
        + QStringLiteral("/MivoraChats"))
    , clock([] { return QDateTime::currentDateTimeUtc(); })
{
    console::print(
        QStringLiteral("Options:\n  - searchPathDirectory: %1\n  - folder: %2\n  - directoryUrl: nil")
            .arg(locationName(searchPathDirectory), folder));
}

// A failure to make the folder leaves this constructor as an exception, unlike the default one, so
// no unusable store comes out of it.
Storage::Storage(Options options)
    : m_options(std::move(options))
{
    makeFolder();
}

// Failing to make the folder does not throw here. When both tries fail, the second error is kept
// and checkUsable throws it again on later use.
Storage::Storage()
{
    bool built = false;
    try {
        makeFolder();
        built = true;
    } catch (const Error &error) {
        sharedLoggerService().global->error(
            QStringLiteral("Storage init Error: \"") + error.localizedDescription(),
            std::current_exception());
    }
    // Built once more from new default options, whatever the first try gave (so
    // the options are made, and printed, twice). Should only this try fail, the
    // first store stays.
    Options first = m_options;
    // makeFolder sets the path and URL before its last steps, which can still fail, so the working
    // values are copied first.
    const QUrl firstUrl = m_folderUrl;
    const QString firstPath = m_folderPath;
    try {
        m_options = Options();
        makeFolder();
    } catch (...) {
        if (built) {
            m_options = std::move(first);
            m_folderUrl = firstUrl;
            m_folderPath = firstPath;
        } else {
            m_creationError = std::current_exception();
        }
    }
}

Storage::~Storage() = default;

// Sets the folder's path and URL, then creates the folder and narrows its permissions, in this
// order because permissions need something that exists.
void Storage::makeFolder()
{
    QString base;
    if (m_options.directoryUrl) {
        base = toLocalPath(*m_options.directoryUrl);
    } else {
        base = QStandardPaths::writableLocation(m_options.searchPathDirectory);
        if (base.isEmpty())
            throw FileSystemError(locationName(m_options.searchPathDirectory), QStringLiteral("located"),
                QStringLiteral("no such standard location"));
        std::error_code code;
        fs::create_directories(toPath(base), code);
        if (code)
            throw FileSystemError(base, QStringLiteral("created"), code);
    }
    // The folder is always below the base, even when it starts with "/" or holds "..",
    // and never the base itself: emptying the store would empty the host's folder.
    const QString below = folderBelowBase(m_options.folder);
    // Folders such as "", "." and "a/.." leave nothing below the base and end here.
    if (below.isEmpty())
        throw FileSystemError(base + QLatin1Char('/') + m_options.folder, QStringLiteral("located"),
            QStringLiteral("the store's folder must name a folder below its base"));
    m_folderPath = QDir::cleanPath(base + QLatin1Char('/') + below);
    m_folderUrl = QUrl::fromLocalFile(m_folderPath + QLatin1Char('/'));
    createFolderIfNeeded(m_folderUrl);
    applyFileProtection(m_folderUrl);
}

std::shared_ptr<Storage> Storage::shared()
{
    // Held while the store is built, so callers racing for the first use get the same one. The
    // mutex is not recursive: nothing run by the constructor may call shared or setShared.
    std::lock_guard lock(storageMutex);
    auto &storage = sharedStorage();
    if (!storage)
        storage = std::make_shared<Storage>();
    return storage;
}

void Storage::setShared(std::shared_ptr<Storage> storage)
{
    std::lock_guard lock(storageMutex);
    // Callers that already hold the old store keep it alive and go on using it.
    sharedStorage() = std::move(storage);
}

// Gives each valid key a name of its own that fits the file system. A NUL would end the path early
// and broken UTF-16 has no exact byte form, so such keys get no name.
std::optional<QString> Storage::fileName(const QString &key)
{
    if (key.isEmpty() || key.contains(QChar(u'\0')) || !key.isValidUtf16())
        return std::nullopt;
    // Unescaped, "." and ".." would address the folder itself and its parent.
    if (key == QLatin1String("."))
        return QStringLiteral("%2E");
    if (key == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    QString name;
    name.reserve(key.size());
    for (QChar c : key)
        appendEncoded(name, QStringView(&c, 1));
    // The limit counts encoded bytes, not characters: "é" takes two in UTF-8.
    if (QFile::encodeName(name).size() <= fileNameLimit)
        return name;

    // Too long for the file system: whole characters of the name up to the
    // room left by the mark and the digest, no escape cut in two.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The digest covers the whole key, so long keys with the same beginning still get different
    // names.
    QString cut = cutToUtf8Bytes(name, fileNameLimit - cutMark.size() - digest.size());
    // An escape has three characters. In a cut of length 10, a last percent sign at position 8 has
    // lost a digit and is dropped, while one at 7 is whole and stays.
    if (const qsizetype escape = cut.lastIndexOf(u'%'); escape >= 0 && escape > cut.size() - 3)
        cut.truncate(escape);
    return cut + cutMark + QLatin1String(digest);
}

// Undoes the escapes of an uncut name: "a%2Fb" gives "a/b". The result is then named again and
// compared, which refuses "%41" because the key "A" is stored as "A". Cut names fail the same
// test, since "#" is never escaped; listedKey handles those.
std::optional<QString> Storage::key(const QString &fileName)
{
    QString key;
    key.reserve(fileName.size());
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != u'%') {
            key += fileName[i];
            continue;
        }
        if (i + 2 >= fileName.size() || !isHexDigitChar(fileName[i + 1]) || !isHexDigitChar(fileName[i + 2]))
            return std::nullopt;
        key += QChar(fileName.mid(i + 1, 2).toUShort(nullptr, 16));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    // Only the one name the store makes for a key stands for it.
    if (Storage::fileName(key) != fileName)
        return std::nullopt;
    return key;
}

QString Storage::indexPath(const QString &fileName) const
{
    // Expects a cut name, whose last 64 characters are the digest. No key can be stored under the
    // index folder's name, because a percent sign from a key is never followed by "k".
    return m_folderPath + QLatin1Char('/') + indexFolder + QLatin1Char('/') + fileName.right(digestLength);
}

void Storage::writeIndex(const QString &key, const QString &fileName)
{
    const QString path = indexPath(fileName);
    const QByteArray bytes = key.toUtf8();
    {
        // An index that already holds this key is left alone, so saving a long key again does not
        // rewrite it. The block closes the file before any write.
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return;
    }
    const QUrl folder = QUrl::fromLocalFile(m_folderPath + QLatin1Char('/') + indexFolder + QLatin1Char('/'));
    createFolderIfNeeded(folder);
    applyFileProtection(folder);
    FileWriter::writeFile(path, bytes);
}

// An uncut name is decoded directly. A cut one has lost part of its key, which only the index file
// can supply; without a readable index the file is not listed.
std::optional<QString> Storage::listedKey(const QString &fileName) const
{
    if (!isCutName(fileName))
        return key(fileName);
    QFile index(indexPath(fileName));
    if (!index.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = index.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString key = decoder.decode(bytes);
    // Naming the key again proves that the index belongs to this file, so a damaged index cannot
    // yield a wrong key.
    if (decoder.hasError() || Storage::fileName(key) != fileName)
        return std::nullopt;
    return key;
}

void Storage::checkUsable() const
{
    if (m_creationError)
        std::rethrow_exception(m_creationError);
}

// Throws the kept creation error first, then invalidKey for a key without a name.
QString Storage::filePath(const QString &key) const
{
    checkUsable();
    const std::optional<QString> name = fileName(key);
    if (!name)
        throw StorageError(StorageError::Kind::invalidKey);
    return m_folderPath + QLatin1Char('/') + *name;
}

QUrl Storage::fileUrl(const QString &key) const
{
    return QUrl::fromLocalFile(filePath(key));
}

bool Storage::exists(const QString &key) const
{
    // Tests beforehand what would make filePath throw, so such cases answer false. The answer
    // comes from the disk, not from the cache.
    if (m_creationError || !fileName(key))
        return false;
    return QFileInfo::exists(filePath(key));
}

// Puts a newly saved object into the cache and counts as a change, so a read that began earlier
// cannot overwrite it through rememberRead.
void Storage::remember(const QString &key, std::any object, qsizetype cost)
{
    std::lock_guard lock(m_cacheMutex);
    m_changedAt.insert(key, ++m_changes);
    // The cache owns the new object and may drop it at once if its cost is above the limit. A cost
    // of at least 1 keeps empty objects from piling up without ever counting.
    m_cache.insert(key, new std::any(std::move(object)), std::max<qsizetype>(cost, 1));
}

// Caches what a read found unless the key changed meanwhile. With readAt 5 and a write numbered 6,
// the older object is discarded. A key with no recorded change counts as 0, and a read takes no
// number itself.
void Storage::rememberRead(const QString &key, std::any object, qsizetype cost, quint64 readAt)
{
    std::lock_guard lock(m_cacheMutex);
    if (m_emptiedAt > readAt || m_changedAt.value(key) > readAt)
        return;
    m_cache.insert(key, new std::any(std::move(object)), std::max<qsizetype>(cost, 1));
}

void Storage::forget(const QString &key)
{
    std::lock_guard lock(m_cacheMutex);
    // Forgetting is a change too, so a read already under way cannot bring the object back.
    m_changedAt.insert(key, ++m_changes);
    m_cache.remove(key);
}

void Storage::writeFile(const QString &key, const QString &path, const QByteArray &bytes)
{
    try {
        // The index goes first: a failure between the two writes then leaves an index without a
        // file, which listings do not show, and not a file whose key is unknown.
        if (const QString name = QFileInfo(path).fileName(); isCutName(name))
            writeIndex(key, name);
        FileWriter::writeFile(path, bytes);
    } catch (const FileSystemError &error) {
        // The details go to the log because the error thrown to the caller carries only its kind.
        qCWarning(lcStorage) << "write failed:" << error.localizedDescription();
        // Memory follows what is on disk: the old file, if any.
        forget(key);
        throw StorageError(StorageError::Kind::createFile);
    }
}

QByteArray Storage::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Tells a missing file, which callers can recognise by its error code, from other failures
        // to open.
        if (!file.exists())
            throw FileSystemError(
                path, QStringLiteral("opened"), std::make_error_code(std::errc::no_such_file_or_directory));
        throw FileSystemError(path, QStringLiteral("opened"), file.errorString());
    }
    return file.readAll();
}

void Storage::checkAge(const QString &key, const Expiry &expiry) const
{
    if (!expiry.limit())
        return;
    const double limit = *expiry.limit();
    const QDateTime modified = modificationDate(key);
    // The age is in seconds: a file changed 90000 ms ago is 90.0 old and expired for a limit of
    // 60. An age equal to the limit still passes, and so does a date in the future, whose age is
    // negative.
    const double age = double(modified.msecsTo(m_options.clock())) / 1000.0;
    if (age > limit)
        throw StorageError::expired(limit);
}

void Storage::remove(const QString &key)
{
    const QString path = filePath(key);
    // Done before the file is touched, so the cached object is dropped even when the removal
    // fails.
    forget(key);
    // The error number is saved at once, because removing the index below may change it.
    const int failure = ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
    if (const QString name = QFileInfo(path).fileName(); isCutName(name))
        ::unlink(QFile::encodeName(indexPath(name)).constData());
    if (failure != 0)
        throw FileSystemError(
            path, QStringLiteral("removed"), std::error_code(failure, std::generic_category()));
}

void Storage::removeAll()
{
    checkUsable();
    {
        std::lock_guard lock(m_cacheMutex);
        // One number stands for all keys, which is why the numbers per key can be cleared: a read
        // that began earlier is refused by this one.
        m_emptiedAt = ++m_changes;
        m_changedAt.clear();
        m_cache.clear();
    }
    std::error_code code;
    // Takes everything in the folder, including the index and files the store did not make. This
    // is why makeFolder insists on a folder below the base.
    fs::remove_all(toPath(m_folderPath), code);
    if (code)
        throw FileSystemError(m_folderPath, QStringLiteral("removed"), code);
    // Made again at once with the same permissions, so the store stays usable.
    createFolderIfNeeded(m_folderUrl);
    applyFileProtection(m_folderUrl);
}

void Storage::createFolderIfNeeded(const QUrl &url)
{
    const fs::path path = toPath(toLocalPath(url));
    std::error_code code;
    if (fs::exists(fs::symlink_status(path, code)))
        return;
    // Creates missing parents as well, and resets the code, so an error left by the query above is
    // not taken for a failure here.
    fs::create_directories(path, code);
    if (code)
        throw FileSystemError(toLocalPath(url), QStringLiteral("created"), code);
}

void Storage::applyFileProtection(const QUrl &url)
{
    const fs::path path = toPath(toLocalPath(url));
    std::error_code code;
    const bool directory = fs::is_directory(path, code);
    if (!code) {
        // Replaces the whole mode, which drops the rights of group and others: 0700 for a folder,
        // which needs the execute bit to be entered, and 0600 for a file.
        fs::permissions(path,
            directory ? fs::perms::owner_all : (fs::perms::owner_read | fs::perms::owner_write),
            fs::perm_options::replace, code);
    }
    if (code)
        throw FileSystemError(toLocalPath(url), QStringLiteral("protected"), code);
}

void Storage::save(const QByteArray &object, const QString &key)
{
    // Data needs no coding, so the function that supplies the bytes returns the object itself.
    saveObject<QByteArray>(key, object, [&] { return object; });
}

QByteArray Storage::loadData(const QString &key, Expiry expiry)
{
    return loadObject<QByteArray>(key, expiry, [](const QByteArray &bytes) { return bytes; });
}

void Storage::save(const QImage &object, const QString &key)
{
    // An image that cannot be turned into bytes fails with encodeData; loadImage answers bytes
    // that are no image with decodeData.
    saveObject<QImage>(key, object, [&] {
        std::optional<QByteArray> bytes = Utils::data(object);
        if (!bytes)
            throw StorageError(StorageError::Kind::encodeData);
        return *bytes;
    });
}

QImage Storage::loadImage(const QString &key, Expiry expiry)
{
    return loadObject<QImage>(key, expiry, [](const QByteArray &bytes) {
        std::optional<QImage> image = Utils::image(bytes);
        if (!image)
            throw StorageError(StorageError::Kind::decodeData);
        return *image;
    });
}

File Storage::file(const QString &key) const
{
    // The result carries the key as its name, not the escaped name on disk, so it can be passed
    // back to remove.
    return statFile(key, filePath(key));
}

QDateTime Storage::modificationDate(const QString &key) const
{
    const File found = file(key);
    if (!found.modificationDate)
        throw StorageError::missingFileAttributeKey(modificationDateKey);
    return *found.modificationDate;
}

QList<File> Storage::files() const
{
    checkUsable();
    std::error_code code;
    fs::directory_iterator entries(toPath(m_folderPath), code);
    if (code)
        throw FileSystemError(m_folderPath, QStringLiteral("listed"), code);
    QList<File> result;
    for (const fs::directory_entry &entry : entries) {
        // Sub-folders, links and names the store does not make (another
        // writer's files, bytes that are no text) are no keys.
        std::error_code typeCode;
        // The index folder is passed over by this test too. If the type cannot be read, the entry
        // is not regular and is skipped.
        if (entry.symlink_status(typeCode).type() != fs::file_type::regular)
            continue;
        const QByteArray bytes(entry.path().filename().c_str());
        const QString name = QFile::decodeName(bytes);
        // Bytes that do not survive decoding and encoding would lead to another path than the one
        // listed.
        if (QFile::encodeName(name) != bytes)
            continue;
        const std::optional<QString> key = listedKey(name);
        if (!key)
            continue;
        try {
            result.append(file(*key));
        } catch (const FileSystemError &error) {
            // Removed since the listing (by another thread or process).
            if (error.code() != std::errc::no_such_file_or_directory)
                throw;
        }
    }
    return result;
}

bool Storage::isEmpty() const
{
    // A folder that holds only files without a recoverable key counts as empty.
    return files().isEmpty();
}

quint64 Storage::folderSize() const
{
    quint64 total = 0;
    // Index files and files of other writers are not part of the sum.
    for (const File &entry : files())
        total += entry.size.value_or(0);
    return total;
}

void Storage::removeAll(const std::function<bool(const File &)> &predicate)
{
    // The choice is finished before anything is removed, so a predicate that throws leaves the
    // store untouched. A removal that fails ends the second loop, and the remaining files stay.
    QList<File> chosen;
    for (const File &entry : files()) {
        if (predicate(entry))
            chosen.append(entry);
    }
    for (const File &entry : std::as_const(chosen)) {
        forget(entry.name);
        remove(entry.name);
    }
}

std::optional<File> File::fromUrl(const QUrl &url)
{
    const QString path = toLocalPath(url);
    try {
        // The name here is the last part of the path as it stands on disk, not decoded into a key.
        return statFile(QFileInfo(path).fileName(), path);
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

} // namespace mivora
