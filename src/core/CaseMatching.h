#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mivora {

// The index of the raw value that `text` names, in three walks over the list, each
// stopping at the first raw value that passes: (1) it contains the text, ignoring case
// under the current locale; (2) it equals the text, ignoring case, diacritics and
// character width; (3) it contains the text, ignoring case without a locale. A walk runs
// only when the ones before it found nothing. Nothing when no walk finds one, and for the
// empty text. So a part of a raw value ("vid") names the first raw value holding it.
// Pure; any thread.
MIVORA_EXPORT std::optional<qsizetype> firstCaseIndex(const QStringList &rawValues, const QString &text);

// The case of `allCases` (in their order) whose raw value `text` names, as above.
template<class Case, class RawValue>
std::optional<Case> firstCase(const QList<Case> &allCases, const QString &text, RawValue rawValue)
{
    QStringList rawValues;
    rawValues.reserve(allCases.size());
    for (const Case &value : allCases)
        rawValues.append(rawValue(value));
    if (const std::optional<qsizetype> index = firstCaseIndex(rawValues, text))
        return allCases.at(*index);
    return std::nullopt;
}

} // namespace mivora
