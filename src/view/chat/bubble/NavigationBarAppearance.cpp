#include "view/chat/bubble/NavigationBarAppearance.h"

#include "theme/ChatTheme.h"
#include "ui/Fonts.h"

namespace mivora {

NavigationBarAppearance NavigationBarAppearance::of(const ChatTheme &theme)
{
    NavigationBarAppearance appearance;
    const GeneralColors &general = *theme.generalColors();
    appearance.titleColor = general.primaryColor().projectedValue();
    appearance.largeTitleColor = general.primaryColor().projectedValue();
    appearance.hairlineColor = general.inputHintColor().projectedValue();
    appearance.titleFont = Fonts::font(Fonts::TextStyle::body, Fonts::Design::monospaced, Fonts::Weight::medium);
    appearance.titleFont.setPixelSize(16);
    return appearance;
}

NavigationBarAppearance NavigationBarAppearances::of(ChatTheme *theme) const
{
    return NavigationBarAppearance::of(theme ? *theme : *ChatTheme::defaultTheme());
}

} // namespace mivora

#include "moc_NavigationBarAppearance.cpp"
