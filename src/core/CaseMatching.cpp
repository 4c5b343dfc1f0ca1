#include "core/CaseMatching.h"

#include <QLocale>

namespace mivora {

namespace {

// Case-, diacritic- and width-insensitive form of a text.
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing
            && c.category() != QChar::Mark_SpacingCombining)
            result += c;
    }
    return result.toCaseFolded();
}

} // namespace

std::optional<qsizetype> firstCaseIndex(const QStringList &rawValues, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString localLower = locale.toLower(text);
    for (qsizetype i = 0; i < rawValues.size(); ++i) {
        if (locale.toLower(rawValues.at(i)).contains(localLower))
            return i;
    }
    const QString wanted = folded(text);
    for (qsizetype i = 0; i < rawValues.size(); ++i) {
        if (folded(rawValues.at(i)) == wanted)
            return i;
    }
    for (qsizetype i = 0; i < rawValues.size(); ++i) {
        if (rawValues.at(i).contains(text, Qt::CaseInsensitive))
            return i;
    }
    return std::nullopt;
}

} // namespace mivora
