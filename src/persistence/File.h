#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace mivora {

// One file of the store's folder (or any file) with its attributes.
struct MIVORA_EXPORT File
{
    // The key (when made by the store) or the last path component of the URL.
    QString name;
    QUrl url;
    std::optional<QDateTime> modificationDate;
    std::optional<quint64> size;

    // Reads the attributes of the file at `url`; absent when that fails.
    static std::optional<File> fromUrl(const QUrl &url);

    friend bool operator==(const File &, const File &) = default;
};

} // namespace mivora
