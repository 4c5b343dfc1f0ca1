#include "ui/Fonts.h"

#include "ui/TextMeasuring.h"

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

qreal Fonts::lastLineWidth(const QString &text, qreal width, const QFont &font) const
{
    return strings::lastLineWidth(text, width, font, false);
}

} // namespace mivora

#include "moc_Fonts.cpp"
