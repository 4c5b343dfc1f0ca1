/*
 * Derives a private folder from a group identifier and opens the group's settings file inside it.
 * Failure is reported by an empty or null result, not by an Error.
 */
#include "sdk/AppGroupContainer.h"

#include "core/Error.h"
#include "network/PrivateFolder.h"

#include <QStandardPaths>

namespace mivora {

std::optional<QString> appGroupContainerPath(const QString &identifier)
{
    // The identifier becomes the last path component, so it is checked before the path is built: a
    // separator or ".." would lead outside AppGroups.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String("..")
        || identifier.contains(u'/') || identifier.contains(QChar(0)))
        return std::nullopt;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString path = base + QStringLiteral("/mivora.chat.sdk/AppGroups/") + identifier;
    try {
        makePrivateFolder(path);
    } catch (const Error &) {
        return std::nullopt;
    }
    return path;
}

std::unique_ptr<QSettings> userDefaults(const std::optional<QString> &suiteName)
{
    // Only an absent name selects the application's settings; an empty one fails the identifier
    // check and gives null.
    if (!suiteName)
        return std::make_unique<QSettings>();
    const std::optional<QString> container = appGroupContainerPath(*suiteName);
    if (!container)
        return nullptr;
    return std::make_unique<QSettings>(*container + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
}

} // namespace mivora
