#pragma once

#include "core/Export.h"

#include <QString>

#include <optional>
#include <span>

namespace mivora {

// The form of a text compared when letter case, diacritics and character width are
// ignored: compatibility-decomposed, combining marks dropped, case-folded.
MIVORA_EXPORT QString foldedForMatching(const QString &text);

// The position of the first raw value that `text` names, for enumerations read leniently
// from their raw value. Three walks over `rawValues` in order, each stopping at the first
// raw value that passes: (1) it contains the text, ignoring case under the current
// locale; (2) it equals the text when case, diacritics and width are ignored; (3) it
// contains the text, ignoring case without a locale. A walk runs only when the walks
// before it found nothing. The empty text names nothing. Any thread.
MIVORA_EXPORT std::optional<qsizetype> firstCaseIndex(
    std::span<const QString> rawValues, const QString &text);

// The case of `cases` whose raw value (rawValues[i] belongs to cases[i]) `text` names.
template<class E>
std::optional<E> firstCase(std::span<const E> cases, std::span<const QString> rawValues, const QString &text)
{
    if (const std::optional<qsizetype> index = firstCaseIndex(rawValues, text))
        return cases[size_t(*index)];
    return std::nullopt;
}

} // namespace mivora
