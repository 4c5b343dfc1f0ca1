#include "theme/WidgetSettings.h"

#include "json/Coding.h"

namespace mivora {

WidgetSettings::Messenger WidgetSettings::Messenger::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Messenger>(decoder);
}

void WidgetSettings::Messenger::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Color WidgetSettings::Color::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Color>(decoder);
}

void WidgetSettings::Color::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Schemas WidgetSettings::Schemas::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Schemas>(decoder);
}

void WidgetSettings::Schemas::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Header WidgetSettings::Header::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Header>(decoder);
}

void WidgetSettings::Header::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Embedded WidgetSettings::Embedded::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Embedded>(decoder);
}

void WidgetSettings::Embedded::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Toggler WidgetSettings::Toggler::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Toggler>(decoder);
}

void WidgetSettings::Toggler::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Invitation WidgetSettings::Invitation::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Invitation>(decoder);
}

void WidgetSettings::Invitation::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Background WidgetSettings::Background::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Background>(decoder);
}

void WidgetSettings::Background::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::WelcomeWidget WidgetSettings::WelcomeWidget::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<WelcomeWidget>(decoder);
}

void WidgetSettings::WelcomeWidget::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Theme WidgetSettings::Theme::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Theme>(decoder);
}

void WidgetSettings::Theme::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::NewConversationWidget WidgetSettings::NewConversationWidget::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<NewConversationWidget>(decoder);
}

void WidgetSettings::NewConversationWidget::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::MainPage WidgetSettings::MainPage::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<MainPage>(decoder);
}

void WidgetSettings::MainPage::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Pager WidgetSettings::Pager::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Pager>(decoder);
}

void WidgetSettings::Pager::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::MivoraContentView WidgetSettings::MivoraContentView::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<MivoraContentView>(decoder);
}

void WidgetSettings::MivoraContentView::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::ChatModule WidgetSettings::ChatModule::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<ChatModule>(decoder);
}

void WidgetSettings::ChatModule::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Switcher WidgetSettings::Switcher::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Switcher>(decoder);
}

void WidgetSettings::Switcher::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::LinkerCornerWidget WidgetSettings::LinkerCornerWidget::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<LinkerCornerWidget>(decoder);
}

void WidgetSettings::LinkerCornerWidget::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::LinkerCorner WidgetSettings::LinkerCorner::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<LinkerCorner>(decoder);
}

void WidgetSettings::LinkerCorner::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::StandaloneWidget WidgetSettings::StandaloneWidget::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<StandaloneWidget>(decoder);
}

void WidgetSettings::StandaloneWidget::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Standalone WidgetSettings::Standalone::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Standalone>(decoder);
}

void WidgetSettings::Standalone::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Web WidgetSettings::Web::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Web>(decoder);
}

void WidgetSettings::Web::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Linker WidgetSettings::Linker::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Linker>(decoder);
}

void WidgetSettings::Linker::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings::Modules WidgetSettings::Modules::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<Modules>(decoder);
}

void WidgetSettings::Modules::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

WidgetSettings WidgetSettings::decode(const Decoder &decoder)
{
    return detail::decodeDescribed<WidgetSettings>(decoder);
}

void WidgetSettings::encode(Encoder &encoder) const
{
    detail::encodeDescribed(encoder, *this);
}

} // namespace mivora
