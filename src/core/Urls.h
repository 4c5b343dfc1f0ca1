#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkRequest;

namespace mivora {

// One "name=value" of a URL query; a value may be absent ("?flag").
struct QueryItem
{
    QString name;
    std::optional<QString> value;
    bool operator==(const QueryItem &) const = default;
};

// What the file system reports about one file.
struct FileAttributes
{
    quint64 size = 0;
    std::optional<QDateTime> creationDate;
    QDateTime modificationDate;
    bool isDirectory = false;
    QFileDevice::Permissions permissions;
};

// URL, query and file helpers. Pure (files are asked at the moment of the
// call); any thread.
namespace urls {

// `text` read strictly as a URL; nothing when it is empty or not a valid URL.
MIVORA_EXPORT std::optional<QUrl> fromString(const QString &text);
// Whether `url` is an http(s) URL with a host: one the library fetches.
MIVORA_EXPORT bool isWebUrl(const QUrl &url);

// `url` with `path` appended as path text (it may hold "/"), percent-encoded as
// needed; a directory URL ends with "/".
MIVORA_EXPORT QUrl appendingPath(const QUrl &url, const QString &path, bool isDirectory);
MIVORA_EXPORT void appendPath(QUrl &url, const QString &path, bool isDirectory);
// The same; a directory exactly when `path` ends with "/".
MIVORA_EXPORT QUrl appendingPath(const QUrl &url, const QString &path);
MIVORA_EXPORT void appendPath(QUrl &url, const QString &path);

// `url` with `segment` appended as exactly one path segment: "/", "?", "#",
// "%" and every other reserved character are percent-encoded, so outside text
// (an identifier, a key) cannot add segments, a query or a fragment. Nothing
// for the segments "." and ".." (no URL can carry them as one segment).
MIVORA_EXPORT std::optional<QUrl> appendingPathSegment(const QUrl &url, const QString &segment);

// `url` with its query replaced by exactly `items` (an empty list leaves an
// empty query: "…?"). Names and values are percent-encoded, "+", "&", "=" and
// "#" included, so a value reads back as it was given. Nothing for an invalid URL.
MIVORA_EXPORT std::optional<QUrl> appendingQuery(const QUrl &url, const QList<QueryItem> &items);
// The same in place; an invalid URL stays unchanged.
MIVORA_EXPORT void appendQuery(QUrl &url, const QList<QueryItem> &items);
// Sets the query of `url` to one item per entry of `items` (in key order).
MIVORA_EXPORT void setQueryItems(QUrl &url, const QMap<QString, QString> &items);
// The encoded query text of `items` ("a=1&b=x%2By").
MIVORA_EXPORT QString encodeQuery(const QList<QueryItem> &items);

// The query items of `url`, decoded ("+" stays "+"); nothing when it has no query.
MIVORA_EXPORT std::optional<QList<QueryItem>> queryItems(const QUrl &url);
// The query items of the request's URL; nothing without a URL or a query.
MIVORA_EXPORT std::optional<QList<QueryItem>> queryItems(const QNetworkRequest &request);
// Replaces the query of the request's URL (nothing removes it); a request
// without a URL is left unchanged.
MIVORA_EXPORT void setQueryItems(QNetworkRequest &request, const std::optional<QList<QueryItem>> &items);

// The attributes of the local file of `url`; on failure nothing, after printing
// "FileAttribute error: " and the reason (the path is not printed).
MIVORA_EXPORT std::optional<FileAttributes> attributes(const QUrl &url);
MIVORA_EXPORT std::optional<quint64> fileSize(const QUrl &url);
// The size as a file browser shows it (decimal units): "Zero KB", "1 byte",
// "532 bytes", "12 KB", "1.2 MB", "3.45 GB".
MIVORA_EXPORT std::optional<QString> fileSizeString(const QUrl &url);
MIVORA_EXPORT QString byteCountString(quint64 bytes);
// Nothing when the file system keeps no creation time.
MIVORA_EXPORT std::optional<QDateTime> creationDate(const QUrl &url);

// Standard folders as directory file URLs (ending with "/"); an empty URL when
// the system has no such folder. They are not created. The app's own folders:
// applicationSupport (and library) = the app data folder, documents = its
// "Documents" subfolder (never the user's own documents), caches = the app
// cache folder, temporary = its "tmp" subfolder.
MIVORA_EXPORT QUrl application();
MIVORA_EXPORT QUrl applicationSupport();
MIVORA_EXPORT QUrl caches();
MIVORA_EXPORT QUrl desktop();
MIVORA_EXPORT QUrl documents();
MIVORA_EXPORT QUrl downloads();
MIVORA_EXPORT QUrl library();
MIVORA_EXPORT QUrl movies();
MIVORA_EXPORT QUrl music();
MIVORA_EXPORT QUrl pictures();
MIVORA_EXPORT QUrl sharedPublic();
MIVORA_EXPORT QUrl user();
MIVORA_EXPORT QUrl home();
MIVORA_EXPORT QUrl temporary();
MIVORA_EXPORT QUrl currentDirectory();

} // namespace urls

// `text` as one safe file-name component: "/", "\", "%", NUL and other control
// characters percent-encoded, "." and ".." (and the empty text) replaced by
// names that are neither. Different texts give different names. Every path
// built from outside text (server, user, keys) goes through it.
MIVORA_EXPORT QString safeFileName(QStringView text);

// The longest file name the file system takes, in UTF-8 bytes.
inline constexpr qsizetype fileNameLimit = 255;
// `text` cut to at most `bytes` UTF-8 bytes between two characters (a
// surrogate pair stays whole).
MIVORA_EXPORT QString cutToUtf8Bytes(QStringView text, qsizetype bytes);
// `name` (one file-name component) within fileNameLimit: a longer one is cut
// between characters before its extension (a last "." tail of at most 16
// characters), which is kept. Cut names may meet: where they must stay apart,
// the caller's folders keep them so.
MIVORA_EXPORT QString shortFileName(QStringView name);

} // namespace mivora
