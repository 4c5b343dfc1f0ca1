/*
 * Builds a bar's look from a theme's general colours and can hand it to the process-wide proxy.
 * The QML singleton's methods forward to the static ones, putting the default theme in place of a
 * null pointer.
 */
#include "view/chat/bubble/NavigationBarAppearance.h"

#include "navigation/Navigation.h"
#include "theme/ChatTheme.h"
#include "ui/Fonts.h"

namespace mivora {

NavigationBarAppearance NavigationBarAppearance::of(const ChatTheme &theme)
{
    // blurStyle keeps its initial 15, as the theme is not asked for it.
    NavigationBarAppearance appearance;
    const GeneralColors &general = *theme.generalColors();
    appearance.titleColor = general.primaryColor().projectedValue();
    appearance.largeTitleColor = general.primaryColor().projectedValue();
    appearance.hairlineColor = general.inputHintColor().projectedValue();
    appearance.titleFont = Fonts::font(Fonts::TextStyle::body, Fonts::Design::monospaced, Fonts::Weight::medium);
    appearance.titleFont.setPixelSize(16);
    return appearance;
}

void NavigationBarAppearance::applyBarAppearance(const ChatTheme &theme)
{
    // The proxy gets a look computed now; after a change of theme this must be called again.
    NavigationBarAppearanceProxy::shared().setAppearance(QVariant::fromValue(of(theme)));
}

NavigationBarAppearance NavigationBarAppearances::of(ChatTheme *theme) const
{
    return NavigationBarAppearance::of(theme ? *theme : *ChatTheme::defaultTheme());
}

void NavigationBarAppearances::applyBarAppearance(ChatTheme *theme) const
{
    NavigationBarAppearance::applyBarAppearance(theme ? *theme : *ChatTheme::defaultTheme());
}

} // namespace mivora

#include "moc_NavigationBarAppearance.cpp"
