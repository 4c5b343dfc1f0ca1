#pragma once

#include "core/Export.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// The shared container of an app group: a folder only this user can enter,
// "mivora.chat.sdk/AppGroups/<identifier>" under the generic data location,
// which every app of the group on this account finds. Absent when the
// identifier is not one plain folder name (empty, ".", "..", a "/" or a NUL)
// or the folder cannot be made private. Any thread.
MIVORA_EXPORT std::optional<QString> appGroupContainerPath(const QString &identifier);

// The user-defaults suite of an app group: the INI file "defaults.ini" in its
// container; without a suite name the application's own settings. Null when
// the group's container is not available. Use the object on one thread.
MIVORA_EXPORT std::unique_ptr<QSettings> userDefaults(const std::optional<QString> &suiteName);

} // namespace mivora
