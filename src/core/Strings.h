#pragma once

#include "core/Export.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// Text helpers. Offsets and counts are in user-perceived characters (grapheme
// clusters) where stated, else in UTF-16 units as QString counts. Pure; any
// thread.
namespace mivora::strings {

// `text` without the characters of a set at both ends; by default white space
// and line breaks.
MIVORA_EXPORT QString trimmed(const QString &text);
MIVORA_EXPORT QString trimmed(const QString &text, const std::function<bool(char32_t)> &inSet);

MIVORA_EXPORT bool hasContent(const QString &text);
// Whether `text` has a character other than white space and line breaks.
MIVORA_EXPORT bool hasTrimmedContent(const QString &text);
inline QString none()
{
    return QString();
}

// Every occurrence of `target` replaced by `replacement`; an empty target
// changes nothing.
MIVORA_EXPORT QString replacing(const QString &text, const QString &target, const QString &replacement,
    Qt::CaseSensitivity cs = Qt::CaseSensitive);
MIVORA_EXPORT void replace(QString &text, const QString &target, const QString &replacement,
    Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Case-sensitive: a substring test (the empty text is in every text).
// Case-insensitive: a search that finds nothing for the empty text.
MIVORA_EXPORT bool contains(const QString &text, const QString &other, bool caseSensitive);

// `text` read as an ISO 8601 instant (Iso8601::fromString).
MIVORA_EXPORT std::optional<QDateTime> date(const QString &text);

// The last path component of `text` read as a URL, decoded; `text` itself when
// it is not a URL.
MIVORA_EXPORT QString lastPathComponent(const QString &text);
// The extension of the last path component ("JPG" of "photo.JPG"; case kept);
// for a text that is not a URL, the piece after its last "." (the whole text
// when it has none), after printing "Invalid URL" (the text is not printed).
MIVORA_EXPORT QString pathExtension(const QString &text);

// Whether `pattern` (case-insensitive, unanchored; \w, \d, \s and \b by their
// Unicode meaning) matches somewhere in `text`.
// False for an empty text or one shorter than 3 UTF-16 units; true for an empty
// pattern. Patterns come from the server: a pattern that does not compile, that
// starts with engine options, or whose match hits the backtracking limit does
// not match; a match never runs away.
MIVORA_EXPORT bool matches(const QString &text, const QString &pattern);
MIVORA_EXPORT bool matches(const std::optional<QString> &text, const std::optional<QString> &pattern);

// Every occurrence of `phrase` in `text` (literal, ignoring case) replaced by the
// phrase as capitalized() writes it in the C locale ("hello world" -> "Hello
// World", "JEAN-LUC" -> "Jean-Luc"). Prints nothing.
MIVORA_EXPORT QString mask(const QString &text, const QString &phrase);

// The decimal digits of `text` placed into `pattern` at each `symbol`; other
// pattern characters are copied; stops when the digits run out (later literals
// are dropped) and drops digits beyond the pattern:
// format("79991234567", "+X (XXX) XXX XX XX", 'X') == "+7 (999) 123 45 67".
MIVORA_EXPORT QString format(const QString &text, const QString &pattern, QChar symbol);

// Offsets in user-perceived characters. Out-of-range offsets are clamped to the
// text; an end before the start gives the empty text.
MIVORA_EXPORT qsizetype characterCount(const QString &text);
MIVORA_EXPORT QString character(const QString &text, qsizetype offset); // empty when out of range
MIVORA_EXPORT QString substring(const QString &text, qsizetype from, qsizetype to); // [from, to)
MIVORA_EXPORT QString substringThrough(
    const QString &text, qsizetype from, qsizetype through); // [from, through]
MIVORA_EXPORT QString prefix(const QString &text, qsizetype upTo); // [0, upTo)
MIVORA_EXPORT QString prefixThrough(const QString &text, qsizetype through); // [0, through]
MIVORA_EXPORT QString suffix(const QString &text, qsizetype from); // [from, end)
struct CharacterRange
{
    qsizetype location = 0;
    qsizetype length = 0;
};
MIVORA_EXPORT QString substring(const QString &text, CharacterRange range);

} // namespace mivora::strings
