#pragma once

#include <QVariant>

namespace mivora {

// The variant holds a list (QVariantList, QStringList) / a map (QVariantMap,
// QVariantHash).
bool isVariantList(const QVariant &value);
bool isVariantMap(const QVariant &value);

} // namespace mivora
