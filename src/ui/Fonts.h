#pragma once

#include "core/Export.h"

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The system font by text style (the sizes of the platform's default text
// size), design and weight. In QML the singleton Fonts:
//     font: Fonts.system(Fonts.TextStyle.title, Fonts.Design.monospaced, Fonts.Weight.bold)
// GUI thread (fonts are the application's).
class MIVORA_EXPORT Fonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class TextStyle {
        largeTitle,
        title,
        title2,
        title3,
        headline,
        body,
        callout,
        subheadline,
        footnote,
        caption,
        caption2,
    };
    Q_ENUM(TextStyle)
    enum class Design { default_, monospaced, rounded, serif };
    Q_ENUM(Design)
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    Q_ENUM(Weight)

    using QObject::QObject;

    // Pixel size of a style.
    static int pointSize(TextStyle style);
    static QFont font(TextStyle style, Design design, Weight weight);
    // A style's own weight: semibold for the headline, regular otherwise.
    static Weight defaultWeight(TextStyle style);

    Q_INVOKABLE int size(mivora::Fonts::TextStyle style) const { return pointSize(style); }
    Q_INVOKABLE QFont system(
        mivora::Fonts::TextStyle style, mivora::Fonts::Design design, mivora::Fonts::Weight weight) const
    {
        return font(style, design, weight);
    }
    // The default design.
    Q_INVOKABLE QFont systemWeighted(mivora::Fonts::TextStyle style, mivora::Fonts::Weight weight) const
    {
        return font(style, Design::default_, weight);
    }
    // The style's own design and weight.
    Q_INVOKABLE QFont style(mivora::Fonts::TextStyle style) const
    {
        return font(style, Design::default_, defaultWeight(style));
    }
    // The width, rounded up, of the widest line of `text` (rich text when `rich`,
    // else plain) laid out in `width` (word wrap): what a wrapped Text draws.
    Q_INVOKABLE qreal wrappedWidth(const QString &text, qreal width, const QFont &font, bool rich) const;
    // The width the last line of plain `text` takes when laid out in `width`
    // (word wrap); 0 for the empty text.
    Q_INVOKABLE qreal lastLineWidth(const QString &text, qreal width, const QFont &font) const;
    // `font` at the largest pixel size, down to `minimumScale` of its own, at
    // which plain `text` wrapped in `width` takes at most `lines` lines; the
    // smallest when none does.
    Q_INVOKABLE QFont fitted(const QString &text, qreal width, const QFont &font, int lines, qreal minimumScale) const;
    // `text` as it fits in `lines` lines of `width` in `font` (wrapped at words,
    // else anywhere): whole, or cut after its last word that fits, with "…"
    // (after its last character that fits when not even the first word does).
    // Spaces and punctuation before the cut go.
    Q_INVOKABLE static QString elided(const QString &text, const QFont &font, qreal width, int lines);
    // A file `path` to show in wrapped text: it breaks only after a separator
    // ("/", and the backslash on Windows), never inside a folder's name (at a "-" say);
    // one name wider than the line still breaks where it must. It draws as the
    // path (invisible marks hold the names together).
    Q_INVOKABLE static QString pathText(const QString &path);
};

} // namespace mivora
