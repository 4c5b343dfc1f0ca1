/*
 * Builds fonts from a text style, design and weight, and adapts fonts or text to the room
 * available. Fitting and eliding both work by trial: they vary the font size or the cut and ask
 * strings::numberOfLines() whether the result stays within the allowed lines. Sizes are in pixels
 * throughout, which fitted() depends on.
 */
#include "ui/Fonts.h"

#include "ui/TextMeasuring.h"

#include <QDir>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace mivora {

int Fonts::pointSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 34;
    case TextStyle::title:
        return 28;
    case TextStyle::title2:
        return 22;
    case TextStyle::title3:
        return 20;
    case TextStyle::headline:
    case TextStyle::body:
        return 17;
    case TextStyle::callout:
        return 16;
    case TextStyle::subheadline:
        return 15;
    case TextStyle::footnote:
        return 13;
    case TextStyle::caption:
        return 12;
    case TextStyle::caption2:
        return 11;
    }
    // Reached by a value outside the enumerators above; it gets the body size.
    return 17;
}

Fonts::Weight Fonts::defaultWeight(TextStyle style)
{
    return style == TextStyle::headline ? Weight::semibold : Weight::regular;
}

QFont Fonts::font(TextStyle style, Design design, Weight weight)
{
    QFont font;
    switch (design) {
    case Design::monospaced:
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        break;
    case Design::serif:
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        break;
    // Rounded has no family of its own here and shares the sans-serif one.
    case Design::default_:
    case Design::rounded:
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
        break;
    }
    // Set in pixels, so the size does not depend on the screen's DPI.
    font.setPixelSize(pointSize(style));
    // Indexed by the numeric value of Weight, so the order and length must match that enum.
    static constexpr QFont::Weight weights[] = {QFont::Thin, QFont::ExtraLight, QFont::Light, QFont::Normal,
        QFont::Medium, QFont::DemiBold, QFont::Bold, QFont::ExtraBold, QFont::Black};
    font.setWeight(weights[static_cast<int>(weight)]);
    return font;
}

qreal Fonts::wrappedWidth(const QString &text, qreal width, const QFont &font, bool rich) const
{
    return strings::textItemWidth(text, width, font, rich);
}

qreal Fonts::lastLineWidth(const QString &text, qreal width, const QFont &font) const
{
    return strings::lastLineWidth(text, width, font, false);
}

// Tries sizes downward one pixel at a time. From 17 with a minimum scale of 0.5 it goes down to 9,
// as 8.5 is rounded up. If no size fits, the smallest one tried is returned, and the text may
// still take too many lines.
QFont Fonts::fitted(const QString &text, qreal width, const QFont &font, int lines, qreal minimumScale) const
{
    QFont result = font;
    const int full = font.pixelSize();
    // A font sized in points reports a pixel size of -1 and comes back unchanged.
    if (full <= 0 || width <= 0)
        return result;
    const int smallest = std::max(1, int(std::ceil(full * minimumScale)));
    for (int size = full; size >= smallest; --size) {
        result.setPixelSize(size);
        if (strings::numberOfLines(text, width, result, false) <= lines)
            break;
    }
    return result;
}

// Makes a path wrap after its separators and not inside names: word joiners forbid breaks between
// characters, zero width spaces allow them after a separator. "/ab/c" gets a joiner between a and
// b and a space after the second slash. The result holds invisible characters, so it is for
// display and no longer names the file.
QString Fonts::pathText(const QString &path)
{
    constexpr QChar wordJoiner(0x2060);
    constexpr QChar zeroWidthSpace(0x200B);
    const auto isSeparator = [](QChar c) { return c == u'/' || (QDir::separator() == u'\\' && c == u'\\'); };
    QString text;
    text.reserve(path.size() * 2);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        text += c;
        if (i + 1 == path.size())
            break;
        if (isSeparator(c)) {
            // Not after the root's own separator.
            if (i > 0)
                text += zeroWidthSpace;
        } else if (!c.isHighSurrogate() && !path[i + 1].isMark() && !isSeparator(path[i + 1])) {
            text += wordJoiner;
        }
    }
    return text;
}

QString Fonts::elided(const QString &text, const QFont &font, qreal width, int lines)
{
    if (lines < 1 || width <= 0 || strings::numberOfLines(text, width, font, false) <= lines)
        return text;
    // The text up to `end`, without the spaces and punctuation it would end
    // on, and the ellipsis.
    const auto cut = [&text](qsizetype end) {
        // "Hello, world" cut after the comma gives "Hello…".
        QString kept = text.left(end);
        while (!kept.isEmpty() && (kept.back().isSpace() || kept.back().isPunct()))
            kept.chop(1);
        return kept + QStringLiteral("…");
    };
    const auto fits
        = [&](qsizetype end) { return strings::numberOfLines(cut(end), width, font, false) <= lines; };
    // The longest that fits of the given ends (in increasing order), or -1.
    const auto longest = [&fits](const QList<qsizetype> &ends) {
        // Binary search, as a trial means laying out the text: ends before low fit, ends from high
        // on do not. It assumes that a longer cut never takes fewer lines than a shorter one.
        qsizetype low = 0;
        qsizetype high = ends.size();
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            if (fits(ends[middle]))
                low = middle + 1;
            else
                high = middle;
        }
        return low > 0 ? ends[low - 1] : qsizetype(-1);
    };
    // At the end of a word, else (a first word longer than the room) at the
    // end of a character.
    QList<qsizetype> words;
    QList<qsizetype> characters;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // The finder returns -1 past the end, which stops the loop. Grapheme boundaries keep a cut
    // from splitting a combined character or an emoji.
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        characters.append(at);
        // For "ab cd ef" the word ends are 2 and 5. The end of the text is not among them, since
        // the whole text is already known not to fit.
        if (at < text.size() && text.at(at).isSpace() && !text.at(at - 1).isSpace())
            words.append(at);
    }
    const qsizetype atWord = longest(words);
    // A cut that starts with the ellipsis kept nothing, as when the first word is just "--";
    // cutting by characters may then keep more.
    if (atWord > 0 && !cut(atWord).startsWith(QStringLiteral("…")))
        return cut(atWord);
    const qsizetype atCharacter = longest(characters);
    // When no character fits, the ellipsis alone is returned, even if it is too wide itself.
    return cut(atCharacter > 0 ? atCharacter : 0);
}

} // namespace mivora

#include "moc_Fonts.cpp"
