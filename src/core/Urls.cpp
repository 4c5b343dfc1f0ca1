/*
 * Builds and takes apart URLs, reads file attributes, names standard folders and makes file names
 * fit for storage. Query writing funnels through encodeQuery() and appendingQuery(), and the
 * in-place variants change their argument only once a valid result exists. Size and creation date
 * are both read through attributes(), which prints the reason when it fails. The folder functions
 * return an empty URL when the platform has no such place, and only compute a location without
 * creating it. For names, safeFileName() escapes and shortFileName() limits the UTF-8 length;
 * neither calls the other.
 */
#include "core/Urls.h"

#include "core/Console.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <cmath>

namespace mivora {

namespace urls {

std::optional<QUrl> fromString(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

QUrl appendingPath(const QUrl &url, const QString &path, bool isDirectory)
{
    QUrl result = url;
    appendPath(result, path, isDirectory);
    return result;
}

void appendPath(QUrl &url, const QString &path, bool isDirectory)
{
    // The path is joined in decoded form and set back in DecodedMode, so a "%" in `path` is a
    // literal character: appending "a%20b" does not produce a space.
    QString joined = url.path(QUrl::FullyDecoded);
    QStringView added(path);
    // Leading slashes are dropped and one is added only if needed, so "/a" with "//b" gives
    // "/a/b".
    while (added.startsWith(u'/'))
        added = added.mid(1);
    if (!added.isEmpty()) {
        if (!joined.endsWith(u'/'))
            joined += u'/';
        joined += added;
    }
    if (isDirectory && !joined.endsWith(u'/'))
        joined += u'/';
    url.setPath(joined, QUrl::DecodedMode);
}

std::optional<QUrl> appendingPathSegment(const QUrl &url, const QString &segment)
{
    // Percent-encoding leaves dots alone, so these two would act as steps within the path instead
    // of names.
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return std::nullopt;
    const QByteArray encoded = QUrl::toPercentEncoding(segment);
    // Unlike appendPath(), this stays in encoded form. A slash in the segment becomes "%2F" and
    // remains part of one segment, and escapes already in the path are kept.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    QUrl result = url;
    result.setPath(path + QString::fromLatin1(encoded), QUrl::StrictMode);
    return result;
}

QUrl appendingPath(const QUrl &url, const QString &path)
{
    return appendingPath(url, path, path.endsWith(u'/'));
}

void appendPath(QUrl &url, const QString &path)
{
    appendPath(url, path, path.endsWith(u'/'));
}

QString encodeQuery(const QList<QueryItem> &items)
{
    // Beyond the unreserved characters, keep only those that mean nothing
    // inside a query value.
    static const QByteArray keep = QByteArrayLiteral("!$'()*,:@/?");
    QString query;
    for (const QueryItem &item : items) {
        if (!query.isEmpty())
            query += u'&';
        query += QString::fromLatin1(QUrl::toPercentEncoding(item.name, keep));
        // An item without a value is written as a bare name, one with an empty value as "name=".
        // Separators inside a value are escaped: name "a b" with value "1&2" gives "a%20b=1%262".
        if (item.value)
            query += u'=' + QString::fromLatin1(QUrl::toPercentEncoding(*item.value, keep));
    }
    return query;
}

std::optional<QUrl> appendingQuery(const QUrl &url, const QList<QueryItem> &items)
{
    if (!url.isValid())
        return std::nullopt;
    // setQuery() replaces whatever query the URL had; the old items are not merged in.
    QUrl result = url;
    // Non-null even when empty, so that an empty list leaves "?".
    QString query = encodeQuery(items);
    if (query.isNull())
        query = QLatin1String("");
    result.setQuery(query, QUrl::StrictMode);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

void appendQuery(QUrl &url, const QList<QueryItem> &items)
{
    // When no valid URL results, `url` keeps its old value.
    if (const auto result = appendingQuery(url, items))
        url = *result;
}

void setQueryItems(QUrl &url, const QMap<QString, QString> &items)
{
    QList<QueryItem> list;
    // QMap iterates in key order, so the query is sorted by name.
    for (auto it = items.begin(); it != items.end(); ++it)
        list.append({it.key(), it.value()});
    appendQuery(url, list);
}

std::optional<QList<QueryItem>> queryItems(const QUrl &url)
{
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    QList<QueryItem> items;
    // The query is split while still encoded and decoded piece by piece; decoding first would let
    // an escaped "&" or "=" in a value act as a separator.
    const QString query = url.query(QUrl::FullyEncoded);
    // A URL ending in a bare "?" gives an empty list, as opposed to no list for a URL without a
    // query.
    if (query.isEmpty())
        return items;
    for (const QStringView pair : QStringView(query).split(u'&')) {
        // Only the first "=" separates: "a=b=c" gives the value "b=c". "flag" has no value, while
        // "flag=" has an empty one.
        const qsizetype equals = pair.indexOf(u'=');
        QueryItem item;
        item.name = QUrl::fromPercentEncoding(pair.left(equals < 0 ? pair.size() : equals).toLatin1());
        if (equals >= 0)
            item.value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toLatin1());
        items.append(item);
    }
    return items;
}

std::optional<QList<QueryItem>> queryItems(const QNetworkRequest &request)
{
    if (request.url().isEmpty())
        return std::nullopt;
    return queryItems(request.url());
}

void setQueryItems(QNetworkRequest &request, const std::optional<QList<QueryItem>> &items)
{
    QUrl url = request.url();
    if (url.isEmpty() || !url.isValid())
        return;
    if (!items) {
        // A null string removes the query together with its "?", whereas an empty list goes
        // through appendingQuery() and leaves the "?".
        url.setQuery(QString());
    } else if (const auto withQuery = appendingQuery(url, *items)) {
        url = *withQuery;
    } else {
        return;
    }
    request.setUrl(url);
}

std::optional<FileAttributes> attributes(const QUrl &url)
{
    // A URL that is not a local file leaves the path empty, which selects the first of the two
    // messages below.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        console::print(QStringLiteral("FileAttribute error: ")
            + (path.isEmpty() ? QStringLiteral("The URL is not a file URL.")
                              : QStringLiteral("The file doesn’t exist.")));
        return std::nullopt;
    }
    FileAttributes attributes;
    attributes.size = quint64(info.size());
    const QDateTime birth = info.birthTime();
    // Not every file system records a birth time; the creation date then stays unset although the
    // other attributes are filled.
    if (birth.isValid())
        attributes.creationDate = birth;
    attributes.modificationDate = info.lastModified();
    attributes.isDirectory = info.isDir();
    attributes.permissions = info.permissions();
    return attributes;
}

std::optional<quint64> fileSize(const QUrl &url)
{
    if (const auto a = attributes(url))
        return a->size;
    return std::nullopt;
}

QString byteCountString(quint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    // Units are powers of 1000, not 1024. For 999600 bytes the value is 999.6 KB, which would
    // round to 1000, so the loop moves on to 0.9996 MB and the result is "1 MB".
    double value = double(bytes) / 1000;
    int unit = 0;
    // Move up a unit when rounding would show 1000 of this one.
    while (
        unit < 5 && std::round(value * std::pow(10, decimals[unit])) / std::pow(10, decimals[unit]) >= 1000) {
        value /= 1000;
        ++unit;
    }
    QString number = QLocale().toString(value, 'f', decimals[unit]);
    const QString point = QLocale().decimalPoint();
    // Zeros are stripped only after a decimal point; without this test "500" would shrink to "5".
    if (number.contains(point)) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + u' ' + QLatin1String(units[unit]);
}

std::optional<QString> fileSizeString(const QUrl &url)
{
    if (const auto size = fileSize(url))
        return byteCountString(*size);
    return std::nullopt;
}

std::optional<QDateTime> creationDate(const QUrl &url)
{
    // Empty both when the attributes cannot be read and when the file has no recorded birth time.
    if (const auto a = attributes(url))
        return a->creationDate;
    return std::nullopt;
}

namespace {

QUrl folder(const QString &path)
{
    if (path.isEmpty())
        return {};
    // The trailing slash marks a folder, so resolving a relative URL against it keeps the last
    // component instead of replacing it.
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}

QUrl standard(QStandardPaths::StandardLocation location)
{
    return folder(QStandardPaths::writableLocation(location));
}

QUrl inAppData(const QString &subfolder)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without the check an empty base would turn into a folder directly under the file system
    // root.
    return base.isEmpty() ? QUrl() : folder(base + u'/' + subfolder);
}

} // namespace

QUrl application()
{
    return standard(QStandardPaths::ApplicationsLocation);
}

QUrl applicationSupport()
{
    return standard(QStandardPaths::AppDataLocation);
}

QUrl caches()
{
    return standard(QStandardPaths::CacheLocation);
}

QUrl desktop()
{
    return standard(QStandardPaths::DesktopLocation);
}

QUrl documents()
{
    // This is a subfolder of the application's own data, not the user's documents folder.
    return inAppData(QStringLiteral("Documents"));
}

QUrl downloads()
{
    return standard(QStandardPaths::DownloadLocation);
}

QUrl library()
{
    // The same folder as applicationSupport().
    return standard(QStandardPaths::AppDataLocation);
}

QUrl movies()
{
    return standard(QStandardPaths::MoviesLocation);
}

QUrl music()
{
    return standard(QStandardPaths::MusicLocation);
}

QUrl pictures()
{
    return standard(QStandardPaths::PicturesLocation);
}

QUrl sharedPublic()
{
    return standard(QStandardPaths::PublicShareLocation);
}

QUrl user()
{
    QDir homes(QDir::homePath());
    // The parent of the home folder; cdUp() fails when there is none, and the URL is then empty.
    return homes.cdUp() ? folder(homes.absolutePath()) : QUrl();
}

QUrl home()
{
    return folder(QDir::homePath());
}

QUrl temporary()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QUrl() : folder(base + QStringLiteral("/tmp"));
}

QUrl currentDirectory()
{
    return folder(QDir::currentPath());
}

} // namespace urls

QString safeFileName(QStringView text)
{
    // A lone "%" cannot come from another text, because the loop below writes "%" as "%25". The
    // dot names are escaped since file systems reserve them, and they stay distinct too: the text
    // "%2E" becomes "%252E".
    if (text.isEmpty())
        return QStringLiteral("%");
    if (text == u".")
        return QStringLiteral("%2E");
    if (text == u"..")
        return QStringLiteral("%2E%2E");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, both slashes and the escape sign itself become "%" with two
        // upper-case hex digits: "a/b%" gives "a%2Fb%25".
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\' || u == u'%')
            result += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            result += c;
    }
    return result;
}

QString cutToUtf8Bytes(QStringView text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t u = text[end].unicode();
        const bool pair
            = QChar::isHighSurrogate(u) && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        // A lone surrogate is written as U+FFFD: three bytes.
        const qsizetype size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // Stops before the first character that does not fit, so a surrogate pair is kept or
        // dropped whole. With 3 bytes, "aé€" uses 1 and 2 and gives "aé".
        if (used + size > bytes)
            break;
        used += size;
        end += pair ? 2 : 1;
    }
    return text.first(end).toString();
}

QString shortFileName(QStringView name)
{
    // Longer tails after the last "." are part of the name, not an extension.
    constexpr qsizetype maxExtensionLength = 16;
    // One UTF-16 unit takes at most three UTF-8 bytes, so the first test settles short names
    // without converting them.
    if (name.size() * 3 <= fileNameLimit || name.toUtf8().size() <= fileNameLimit)
        return name.toString();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension includes its dot, and a dot at the very start does not begin one.
    const QStringView extension
        = dot > 0 && name.size() - dot - 1 <= maxExtensionLength ? name.sliced(dot) : QStringView();
    const QStringView stem = name.first(name.size() - extension.size());
    // The extension's bytes are reserved first, so only the stem is shortened: ".jpg" leaves it
    // fileNameLimit - 4 bytes.
    return cutToUtf8Bytes(stem, fileNameLimit - extension.toUtf8().size()).append(extension);
}

} // namespace mivora
