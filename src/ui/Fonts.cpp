#include "ui/Fonts.h"

#include "ui/TextMeasuring.h"

#include <QDir>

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
    case Design::default_:
    case Design::rounded:
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
        break;
    }
    font.setPixelSize(pointSize(style));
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

QFont Fonts::fitted(const QString &text, qreal width, const QFont &font, int lines, qreal minimumScale) const
{
    QFont result = font;
    const int full = font.pixelSize();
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

QString Fonts::elidedMiddle(const QString &text, const QFont &font, qreal width, int lines)
{
    if (lines < 1 || width <= 0 || strings::numberOfLines(text, width, font, false) <= lines)
        return text;
    // The most characters kept, half from each end, whole code points.
    const auto cut = [&text](qsizetype kept) {
        qsizetype front = (kept + 1) / 2;
        qsizetype back = kept / 2;
        if (front > 0 && front < text.size() && text.at(front).isLowSurrogate())
            ++front;
        if (back > 0 && text.size() - back > 0 && text.at(text.size() - back).isLowSurrogate())
            ++back;
        return text.left(front).trimmed() + QStringLiteral("…") + text.right(back).trimmed();
    };
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (strings::numberOfLines(cut(middle), width, font, false) <= lines)
            low = middle;
        else
            high = middle - 1;
    }
    return cut(low);
}

} // namespace mivora

#include "moc_Fonts.cpp"
