#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// One step of a coding path: a member key, or a position in an array (whose text is the
// decimal form of the position).
struct MIVORA_EXPORT CodingKey
{
    QString stringValue;
    std::optional<qint64> intValue;

    static CodingKey fromString(const QString &key) { return CodingKey {key, std::nullopt}; }
    static CodingKey fromInt(qint64 index) { return CodingKey {QString::number(index), index}; }

    friend bool operator==(const CodingKey &, const CodingKey &) = default;
};

// A key that can address any member of a free-form object.
using JSONCodingKeys = CodingKey;

// The keys from the top-level value down to a value being coded.
using CodingPath = QList<CodingKey>;

// "a.b[0].c" style text of a path, for logs and error texts.
MIVORA_EXPORT QString pathText(const CodingPath &path);

namespace detail {

// A coding path as a chain of links that live on the stack of the coding calls; it
// becomes a CodingPath only when an error needs it.
struct PathLink
{
    const PathLink *parent = nullptr;
    const char *key = nullptr; // UTF-8, not terminated; unused for an index
    qsizetype keySize = 0;
    qint64 index = -1; // >= 0 for a position in an array
};

MIVORA_EXPORT CodingPath materialize(const PathLink *link);

} // namespace detail

} // namespace mivora
