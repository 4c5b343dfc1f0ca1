/*
 * Picks a language, loads its JSON string table from the compiled-in resources and looks texts up
 * in it. localizedString runs the whole path: localization chooses the language, table supplies
 * the cached table, and StringsTable::text applies the fallback. Bundle objects hold no data; the
 * language list and the table cache are function statics shared by all of them.
 */
#include "core/Bundle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <mutex>

namespace mivora {

namespace {

const QString prefix = QStringLiteral(":/mivora.chat.sdk/");
const QString stringsFolder = QStringLiteral("strings/");
const QString developmentLanguage = QStringLiteral("en");

} // namespace

StringsTable StringsTable::fromJson(const QByteArray &json)
{
    StringsTable table;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.m_texts.insert(it.key(), it.value().toString());
    }
    return table;
}

QString StringsTable::text(const QString &key, const QString &fallback) const
{
    const auto it = m_texts.constFind(key);
    if (it != m_texts.constEnd())
        return *it;
    return fallback.isEmpty() ? key : fallback;
}

Bundle Bundle::framework()
{
    return Bundle();
}

QString Bundle::identifier() const
{
    return QStringLiteral("mivora.chat.sdk");
}

QString Bundle::path(const QString &name) const
{
    return prefix + name;
}

QUrl Bundle::url(const QString &name) const
{
    return QUrl(QStringLiteral("qrc") + prefix + name);
}

QStringList Bundle::localizations() const
{
    // The tables are compiled in: listed once.
    static const QStringList languages = [] {
        QStringList found;
        const QStringList files = QDir(prefix + stringsFolder).entryList({QStringLiteral("*.json")}, QDir::Files);
        // Dropping the five characters of ".json" turns "en.json" into "en".
        for (const QString &file : files)
            found.append(file.chopped(5));
        return found;
    }();
    return languages;
}

QString Bundle::localization(const QStringList &preferredLanguages) const
{
    const QStringList provided = localizations();
    for (const QString &tag : preferredLanguages) {
        QString language = tag;
        // Underscore tags are accepted too: "en_US" becomes "en-US", and if that has no table, its
        // base "en" is tried before the next preferred tag.
        language.replace(u'_', u'-');
        // The result becomes a file name in table(), and the base test below is case-sensitive, so
        // table files need lower-case names.
        if (provided.contains(language, Qt::CaseInsensitive))
            return language.toLower();
        const QString base = language.section(u'-', 0, 0).toLower();
        if (provided.contains(base))
            return base;
    }
    return developmentLanguage;
}

StringsTable Bundle::table(const QString &language) const
{
    static std::mutex mutex;
    static QHash<QString, StringsTable> tables;
    // Held across the file read as well, so two threads asking for the same new language cannot
    // both load it.
    std::lock_guard lock(mutex);
    const auto it = tables.constFind(language);
    if (it != tables.constEnd())
        return *it;
    QFile file(prefix + stringsFolder + language + QStringLiteral(".json"));
    StringsTable table;
    if (file.open(QIODevice::ReadOnly))
        table = StringsTable::fromJson(file.readAll());
    // A table that could not be opened is stored empty, so later calls do not try the file again.
    tables.insert(language, table);
    return table;
}

QString Bundle::localizedString(const QString &key, const QString &fallback) const
{
    return table(localization(QLocale().uiLanguages())).text(key, fallback);
}

} // namespace mivora
