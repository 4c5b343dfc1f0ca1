/*
 * Collects letters, digits and marks into a word, which endWord writes out recased at each
 * separator and once more after the loop.
 */
#include "core/Capitalization.h"

namespace mivora::strings {

QString capitalized(const QString &text, const QLocale &locale)
{
    QString result;
    result.reserve(text.size());
    QString word;
    const auto endWord = [&] {
        if (word.isEmpty())
            return;
        // A character outside the BMP takes two UTF-16 units, which must not be split.
        const qsizetype first = word.front().isHighSurrogate() && word.size() > 1 ? 2 : 1;
        result += locale.toUpper(word.left(first)) + locale.toLower(word.mid(first));
        word.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || (QChar::isMark(c) && !word.isEmpty())) {
            word += QString::fromUcs4(&c, 1);
        } else {
            endWord();
            result += QString::fromUcs4(&c, 1);
        }
    }
    endWord();
    return result;
}

} // namespace mivora::strings
