#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// Makes `path` a folder only this user can enter: created with its missing
// parents when it is not there, and mode 0700. An existing entry must be a
// real folder (a symbolic link is not followed) owned by this user. Throws
// FileSystemError. Any thread.
MIVORA_EXPORT void makePrivateFolder(const QString &path);

// The library's temporary folder: "tmp" under its cache folder (not made).
MIVORA_EXPORT QString temporaryFolderPath();

} // namespace mivora
