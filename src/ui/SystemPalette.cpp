/*
 * Resolves colour roles, blur styles and materials to concrete colours for light or dark
 * appearance, from tables written out here. A material is first mapped to a blur style number, and
 * that number picks a row of tints. On top of this, one function searches for a tint that keeps
 * given text readable, and another writes the role colours into the palette object of a Qt Quick
 * item or control. The colour lookups keep no state between calls beyond constant tables built on
 * first use.
 */
#include "ui/SystemPalette.h"

#include "theme/ChatThemeProvider.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>

namespace mivora {

namespace {

// Channels run from 0 to 255 and alpha from 0 to 1. Going through the float constructor keeps an
// alpha such as 0.29 from being rounded to one of 256 steps.
QColor rgba(int r, int g, int b, double a = 1.0)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, static_cast<float>(a));
}

} // namespace

QColor SystemPalette::colorOf(Role role, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    // The switch has no default, so a compiler can warn when a new role is left without a colour.
    switch (role) {
    case Role::label:
        return dark ? rgba(255, 255, 255) : rgba(0, 0, 0);
    case Role::secondaryLabel:
        return dark ? rgba(235, 235, 245, 0.6) : rgba(60, 60, 67, 0.6);
    case Role::tertiaryLabel:
        return dark ? rgba(235, 235, 245, 0.3) : rgba(60, 60, 67, 0.3);
    case Role::background:
        return dark ? rgba(0, 0, 0) : rgba(255, 255, 255);
    case Role::secondaryBackground:
        return dark ? rgba(28, 28, 30) : rgba(242, 242, 247);
    case Role::tertiaryBackground:
        return dark ? rgba(44, 44, 46) : rgba(255, 255, 255);
    case Role::groupedBackground:
        return dark ? rgba(0, 0, 0) : rgba(242, 242, 247);
    case Role::separator:
        return dark ? rgba(84, 84, 88, 0.6) : rgba(60, 60, 67, 0.29);
    case Role::fill:
        return dark ? rgba(120, 120, 128, 0.36) : rgba(120, 120, 128, 0.2);
    case Role::accent:
        return dark ? rgba(10, 132, 255) : rgba(0, 122, 255);
    case Role::red:
        return dark ? rgba(255, 69, 58) : rgba(255, 59, 48);
    case Role::green:
        return dark ? rgba(48, 209, 88) : rgba(52, 199, 89);
    case Role::orange:
        return dark ? rgba(255, 159, 10) : rgba(255, 149, 0);
    case Role::gray:
        return rgba(142, 142, 147);
    case Role::yellow:
        return dark ? rgba(255, 214, 10) : rgba(255, 204, 0);
    case Role::pink:
        return dark ? rgba(255, 55, 95) : rgba(255, 45, 85);
    case Role::purple:
        return dark ? rgba(191, 90, 242) : rgba(175, 82, 222);
    case Role::indigo:
        return dark ? rgba(94, 92, 230) : rgba(88, 86, 214);
    case Role::blue:
        return dark ? rgba(10, 132, 255) : rgba(0, 122, 255);
    case Role::cyan:
        return dark ? rgba(100, 210, 255) : rgba(50, 173, 230);
    case Role::teal:
        return dark ? rgba(64, 200, 224) : rgba(48, 176, 199);
    case Role::mint:
        return dark ? rgba(99, 230, 226) : rgba(0, 199, 190);
    case Role::brown:
        return dark ? rgba(172, 142, 104) : rgba(162, 132, 94);
    case Role::black:
        return rgba(0, 0, 0);
    case Role::white:
        return rgba(255, 255, 255);
    case Role::secondaryGroupedBackground:
        return dark ? rgba(28, 28, 30) : rgba(255, 255, 255);
    case Role::opaqueSeparator:
        return dark ? rgba(56, 56, 58) : rgba(198, 198, 200);
    case Role::secondaryFill:
        return dark ? rgba(120, 120, 128, 0.32) : rgba(120, 120, 128, 0.16);
    }
    // A value outside the listed roles ends here and yields an invalid QColor.
    return {};
}

namespace {

// The tints of one blur style. Styles that ignore the scheme carry the same colour twice, so
// callers can choose by scheme without a special case.
struct Tint
{
    QColor light;
    QColor dark;
};

// Blur styles by raw value: the flat tint each draws over what it blurs.
const Tint &tintOf(int style)
{
    // Named once because the adaptive rows 6 to 10 and the fixed rows 11 to 20 reuse them; a
    // change here keeps the adaptive, always-light and always-dark materials in step.
    static const QColor ultraThinLight = rgba(250, 250, 250, 0.55), ultraThinDark = rgba(28, 28, 30, 0.55);
    static const QColor thinLight = rgba(250, 250, 250, 0.68), thinDark = rgba(28, 28, 30, 0.68);
    static const QColor materialLight = rgba(250, 250, 250, 0.8), materialDark = rgba(28, 28, 30, 0.8);
    static const QColor thickLight = rgba(250, 250, 250, 0.88), thickDark = rgba(28, 28, 30, 0.88);
    static const QColor chromeLight = rgba(247, 247, 247, 0.92), chromeDark = rgba(30, 30, 30, 0.92);
    static const Tint table[] = {
        {rgba(255, 255, 255, 0.8), rgba(255, 255, 255, 0.8)}, // 0 extra light
        {rgba(250, 250, 250, 0.7), rgba(250, 250, 250, 0.7)}, // 1 light
        {rgba(28, 28, 30, 0.7), rgba(28, 28, 30, 0.7)}, // 2 dark
        {rgba(11, 11, 12, 0.8), rgba(11, 11, 12, 0.8)}, // 3 extra dark
        {rgba(250, 250, 250, 0.7), rgba(28, 28, 30, 0.7)}, // 4 regular
        {rgba(242, 242, 247, 0.85), rgba(44, 44, 46, 0.85)}, // 5 prominent
        {ultraThinLight, ultraThinDark}, // 6 system ultra thin material
        {thinLight, thinDark}, // 7 system thin material
        {materialLight, materialDark}, // 8 system material
        {thickLight, thickDark}, // 9 system thick material
        {chromeLight, chromeDark}, // 10 system chrome material
        {ultraThinLight, ultraThinLight}, // 11 to 15: always light
        {thinLight, thinLight},
        {materialLight, materialLight},
        {thickLight, thickLight},
        {chromeLight, chromeLight},
        {ultraThinDark, ultraThinDark}, // 16 to 20: always dark
        {thinDark, thinDark},
        {materialDark, materialDark},
        {thickDark, thickDark},
        {chromeDark, chromeDark},
    };
    constexpr int count = sizeof(table) / sizeof(table[0]);
    // The row index is the style number, so rows cannot be reordered. Numbers outside 0 to 20 fall
    // back to 8, the system material.
    return table[style >= 0 && style < count ? style : 8];
}

} // namespace

QColor SystemPalette::blurStyleTint(int style, ColorScheme scheme)
{
    const Tint &tint = tintOf(style);
    return scheme == ColorScheme::dark ? tint.dark : tint.light;
}

// Finds a tint on which `content` stays readable, departing from the style as little as it can: it
// tries the style's own tint, then its counterpart, then black and white, and returns the first
// that reaches the wanted contrast. Each is tried from its own opacity upwards, so a style that is
// already readable comes back unchanged.
QColor SystemPalette::legibleBlurStyleTint(
    int style, ColorScheme scheme, const QColor &content, const QColor &fill)
{
    const QColor own = blurStyleTint(style, scheme);
    // Fully transparent content shows no text to protect, so the style's tint stands.
    if (content.alpha() == 0)
        return own;
    // The same thickness in the other lightness: extra light and extra dark,
    // light and dark, the always-light and always-dark materials by pairs;
    // the adaptive styles in the other scheme.
    int counterpart = style;
    // Styles 0 and 3 swap, as do 1 and 2; the fixed materials lie five apart, so 13 pairs with 18,
    // both at 0.8 opacity.
    if (style >= 0 && style <= 3)
        counterpart = 3 - style;
    else if (style >= 11 && style <= 15)
        counterpart = style + 5;
    else if (style >= 16 && style <= 20)
        counterpart = style - 5;
    // Flipping the scheme matters for styles 4 to 10, whose number stays the same: style 8 in
    // light appearance has a near-white own tint and gets the near-black one here. The fixed
    // styles hold one colour for both schemes, so the flip does not affect them.
    const QColor other
        = blurStyleTint(counterpart, scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);

    // 4.5:1, with a margin for the edges of small letters, whose ink never
    // reaches its full colour.
    constexpr qreal legible = 5;
    // Ordinary source-over blending with an opaque result. It ignores the alpha of `below`, which
    // holds because each stack starts from solid black or white.
    const auto over = [](const QColor &top, const QColor &below) {
        const float a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
            top.greenF() * a + below.greenF() * (1 - a), top.blueF() * a + below.blueF() * (1 - a));
    };
    const ChatThemeProvider *theme = ChatThemeProvider::instance();
    // The text's contrast on the tint at `alpha` under the fill, over the
    // darker of black and white behind.
    const auto worst = [&](QColor tint, qreal alpha) {
        tint.setAlphaF(static_cast<float>(alpha));
        // 21 is the highest ratio on the WCAG contrast scale, so it serves as the starting value
        // for a minimum.
        qreal least = 21;
        for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
            // Layers are stacked from the back: backdrop, tint, fill. The content is then blended
            // over that ground too, so translucent text is measured as it will look.
            const QColor ground = over(fill, over(tint, behind));
            least = std::min(least, theme->contrast(over(content, ground), ground));
        }
        return least;
    };
    // Past the two, a text of middle lightness needs black or white.
    const QColor black(Qt::black), white(Qt::white);
    for (const QColor &tint : {own, other, black, white}) {
        // The small slack and the clamp to 1 absorb rounding in the repeated 0.01 steps. A tint
        // starting at 0.8 gets about 21 tries, while black and white start solid and get one each.
        for (qreal alpha = tint.alphaF(); alpha < 1 + 1e-6; alpha += 0.01) {
            if (worst(tint, std::min<qreal>(alpha, 1)) >= legible) {
                QColor legibleTint = tint;
                legibleTint.setAlphaF(static_cast<float>(std::min<qreal>(alpha, 1)));
                return legibleTint;
            }
        }
    }
    // Reached when no candidate is good enough, for example when an opaque fill hides the tint
    // altogether. The better of the two solid colours is used, black on a tie.
    return worst(black, 1) >= worst(white, 1) ? black : white;
}

// The numbers are row indexes of the table in tintOf and must follow it if rows move. ultraThick
// and bar share the chrome row, the most opaque of the adaptive ones.
int SystemPalette::blurStyleOf(Material material)
{
    switch (material) {
    case Material::ultraThin:
        return 6;
    case Material::thin:
        return 7;
    case Material::regular:
        return 8;
    case Material::thick:
        return 9;
    case Material::ultraThick:
    case Material::bar:
        return 10;
    }
    // An unlisted value is treated as regular, the same row tintOf falls back to.
    return 8;
}

QColor SystemPalette::materialTint(Material material, ColorScheme scheme)
{
    return blurStyleTint(blurStyleOf(material), scheme);
}

ColorScheme SystemPalette::applicationScheme()
{
    const QPalette palette = QGuiApplication::palette();
    // The scheme is inferred from the palette: a window darker than its text means dark. Equal
    // lightness counts as light.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
        ? ColorScheme::dark
        : ColorScheme::light;
}

namespace {

// Finds the property by name through the meta-object, so no particular item class is required. A
// null owner or one without a palette gives an invalid QMetaProperty, which both callers turn into
// doing nothing.
QMetaProperty paletteProperty(const QObject *owner)
{
    const int index = owner ? owner->metaObject()->indexOfProperty("palette") : -1;
    return index >= 0 ? owner->metaObject()->property(index) : QMetaProperty();
}

} // namespace

void SystemPalette::applyControlsPalette(QObject *owner, ColorScheme scheme)
{
    const QMetaProperty property = paletteProperty(owner);
    // The property must hold an object, since its colours are set in place; a value of another
    // kind converts to null and the owner is left alone.
    QObject *palette = property.isValid() ? property.read(owner).value<QObject *>() : nullptr;
    if (!palette)
        return;
    const bool dark = scheme == ColorScheme::dark;
    // Buttons take a different role in each scheme: in light appearance tertiaryBackground is the
    // same white as the window, so secondaryBackground sets them apart.
    const auto role = [scheme](Role r) { return colorOf(r, scheme); };
    // Quick palette role -> colour; the Basic style draws with these.
    const std::pair<const char *, QColor> roles[] = {
        {"window", role(Role::background)},
        {"windowText", role(Role::label)},
        {"base", role(Role::secondaryGroupedBackground)},
        {"alternateBase", role(Role::secondaryBackground)},
        {"text", role(Role::label)},
        {"placeholderText", role(Role::tertiaryLabel)},
        {"button", role(dark ? Role::tertiaryBackground : Role::secondaryBackground)},
        {"buttonText", role(Role::label)},
        {"brightText", role(Role::white)},
        {"highlight", role(Role::accent)},
        {"highlightedText", role(Role::white)},
        {"link", role(Role::accent)},
        {"linkVisited", role(Role::purple)},
        {"toolTipBase", role(Role::secondaryBackground)},
        {"toolTipText", role(Role::label)},
        // Shades for borders, tracks and handles: the system greys.
        {"light", dark ? rgba(99, 99, 102) : rgba(255, 255, 255)},
        {"midlight", dark ? rgba(44, 44, 46) : rgba(229, 229, 234)},
        {"mid", role(Role::opaqueSeparator)},
        {"dark", dark ? rgba(174, 174, 178) : rgba(99, 99, 102)},
        {"shadow", role(Role::black)},
    };
    // Names are matched at run time, so a misspelt one would only add a dynamic property to the
    // palette object and change no colour.
    for (const auto &[name, colour] : roles)
        palette->setProperty(name, colour);
}

// The counterpart of applyControlsPalette: it resets the palette property as a whole instead of
// the single colours.
void SystemPalette::resetControlsPalette(QObject *owner)
{
    const QMetaProperty property = paletteProperty(owner);
    // Also false for an invalid property, so this one test covers a null owner and a missing
    // palette.
    if (!property.isResettable())
        return;
    // An item's palette is made on first read; resetting one never made crashes.
    property.read(owner);
    property.reset(owner);
}

} // namespace mivora

#include "moc_SystemPalette.cpp"
