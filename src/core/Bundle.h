#pragma once

#include "core/Export.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace mivora {

// One table of localised texts: key -> text.
class MIVORA_EXPORT StringsTable
{
public:
    StringsTable() = default;
    // A table from a JSON object of texts; entries that are not texts are skipped,
    // data that is not a JSON object gives an empty table.
    static StringsTable fromJson(const QByteArray &json);

    bool isEmpty() const { return m_texts.isEmpty(); }
    // The text of `key`; else `fallback` when it is not empty; else the key itself.
    QString text(const QString &key, const QString &fallback = {}) const;

private:
    QHash<QString, QString> m_texts;
};

// The library's own resources (string tables, sounds, images), compiled into
// the library under ":/mivora.chat.sdk/" so that no resource of the host app can
// shadow them. Any thread.
class MIVORA_EXPORT Bundle
{
public:
    static Bundle framework();

    // "mivora.chat.sdk": the default service and folder name of the library's
    // keychain items and files.
    QString identifier() const;
    // ":/mivora.chat.sdk/<name>", for QFile and friends.
    QString path(const QString &name) const;
    // "qrc:/mivora.chat.sdk/<name>", for QML sources.
    QUrl url(const QString &name) const;

    // The languages the string tables are provided in ("en", "ru").
    QStringList localizations() const;
    // The language used for `preferredLanguages` (BCP 47 tags, most preferred
    // first; a region falls back to its language): the first one provided,
    // else English.
    QString localization(const QStringList &preferredLanguages) const;
    // The string table of one language (empty when not provided); loaded once.
    StringsTable table(const QString &language) const;

    // The text of `key` in the user's language (QLocale().uiLanguages(), which
    // follows QLocale::setDefault); `fallback` (else the key) when the table of
    // that language has no such entry.
    QString localizedString(const QString &key, const QString &fallback = {}) const;

    // Bundles are equal when they are the same bundle (same identifier).
    friend bool operator==(const Bundle &a, const Bundle &b) { return a.identifier() == b.identifier(); }
    friend size_t qHash(const Bundle &bundle, size_t seed = 0) { return ::qHash(bundle.identifier(), seed); }

private:
    Bundle() = default;
};

} // namespace mivora
