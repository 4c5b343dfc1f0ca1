#include "core/CaseMatching.h"

#include <QLocale>

namespace mivora {

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

// Locales whose lower case of an ASCII letter is not ASCII (dotless i).
bool lowersAsciiSpecially(const QLocale &locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

} // namespace

QString foldedForMatching(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing
            && category != QChar::Mark_SpacingCombining)
            result += c;
    }
    return result.toCaseFolded();
}

std::optional<qsizetype> firstCaseIndex(std::span<const QString> rawValues, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto containing = [&](auto &&contains) -> std::optional<qsizetype> {
        for (size_t i = 0; i < rawValues.size(); ++i) {
            if (contains(rawValues[i]))
                return qsizetype(i);
        }
        return std::nullopt;
    };
    const auto ignoringCase = [&](const QString &raw) { return raw.contains(text, Qt::CaseInsensitive); };

    const QLocale locale;
    bool asciiOnly = !lowersAsciiSpecially(locale) && isAscii(text);
    for (size_t i = 0; asciiOnly && i < rawValues.size(); ++i)
        asciiOnly = isAscii(rawValues[i]);
    // For ASCII texts all three walks come down to one case-insensitive containment test:
    // the locale lowers ASCII as plain ASCII, and an equal text is also a contained one.
    if (asciiOnly)
        return containing(ignoringCase);

    const QString lowered = locale.toLower(text);
    if (const auto found
        = containing([&](const QString &raw) { return locale.toLower(raw).contains(lowered); }))
        return found;
    const QString folded = foldedForMatching(text);
    if (const auto found = containing([&](const QString &raw) { return foldedForMatching(raw) == folded; }))
        return found;
    return containing(ignoringCase);
}

} // namespace mivora
