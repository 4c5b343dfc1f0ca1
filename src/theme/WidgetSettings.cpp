/*
 * Turns the widget settings document into typed records and back. Each record has a decode that
 * hands its own type to decodeFields and an encode that hands itself to encodeFields, and neither
 * names a field. The fields are listed in the header, in the BOOST_DESCRIBE_CLASS line of each
 * record. A caller starts at WidgetSettings::decode or WidgetSettings::encode, at the end; nested
 * records are reached through the fields that hold them. No state is kept between calls.
 */
#include "theme/WidgetSettings.h"

#include "json/Coding.h"

namespace mivora {

// The type argument has to be the record itself: the result is returned as a Messenger, and the
// records do not convert to one another.
WidgetSettings::Messenger WidgetSettings::Messenger::decode(const Decoder &decoder)
{
    return decodeFields<Messenger>(decoder);
}

void WidgetSettings::Messenger::encode(Encoder &encoder) const
{
    // No field is named here, so a new field needs its member and its place in the description in
    // the header, and no change to this body.
    encodeFields(encoder, *this);
}

WidgetSettings::Color WidgetSettings::Color::decode(const Decoder &decoder)
{
    // Every key of an entry is required, so a single colour scheme without a name is enough to
    // make the decoding fail.
    return decodeFields<Color>(decoder);
}

void WidgetSettings::Color::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Schemas WidgetSettings::Schemas::decode(const Decoder &decoder)
{
    return decodeFields<Schemas>(decoder);
}

void WidgetSettings::Schemas::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Header WidgetSettings::Header::decode(const Decoder &decoder)
{
    return decodeFields<Header>(decoder);
}

void WidgetSettings::Header::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Embedded WidgetSettings::Embedded::decode(const Decoder &decoder)
{
    // askUsername is read first and themeId last, with the nested header between them: a bad
    // header.enable is reported ahead of a missing textSize.
    return decodeFields<Embedded>(decoder);
}

void WidgetSettings::Embedded::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Toggler WidgetSettings::Toggler::decode(const Decoder &decoder)
{
    return decodeFields<Toggler>(decoder);
}

void WidgetSettings::Toggler::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Invitation WidgetSettings::Invitation::decode(const Decoder &decoder)
{
    return decodeFields<Invitation>(decoder);
}

void WidgetSettings::Invitation::encode(Encoder &encoder) const
{
    // An empty items list is written too; no field is left out for being empty or false.
    encodeFields(encoder, *this);
}

WidgetSettings::Background WidgetSettings::Background::decode(const Decoder &decoder)
{
    return decodeFields<Background>(decoder);
}

void WidgetSettings::Background::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::WelcomeWidget WidgetSettings::WelcomeWidget::decode(const Decoder &decoder)
{
    return decodeFields<WelcomeWidget>(decoder);
}

void WidgetSettings::WelcomeWidget::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Theme WidgetSettings::Theme::decode(const Decoder &decoder)
{
    return decodeFields<Theme>(decoder);
}

void WidgetSettings::Theme::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::NewConversationWidget WidgetSettings::NewConversationWidget::decode(const Decoder &decoder)
{
    // The topics in themes are read before topicButton, so a fault inside a topic is the one
    // reported when both are wrong.
    return decodeFields<NewConversationWidget>(decoder);
}

void WidgetSettings::NewConversationWidget::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::MainPage WidgetSettings::MainPage::decode(const Decoder &decoder)
{
    return decodeFields<MainPage>(decoder);
}

void WidgetSettings::MainPage::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Pager WidgetSettings::Pager::decode(const Decoder &decoder)
{
    return decodeFields<Pager>(decoder);
}

void WidgetSettings::Pager::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::MivoraContentView WidgetSettings::MivoraContentView::decode(const Decoder &decoder)
{
    // The name of this type plays no part in the document; its key comes from the member corner of
    // ChatModule.
    return decodeFields<MivoraContentView>(decoder);
}

void WidgetSettings::MivoraContentView::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::ChatModule WidgetSettings::ChatModule::decode(const Decoder &decoder)
{
    return decodeFields<ChatModule>(decoder);
}

void WidgetSettings::ChatModule::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Switcher WidgetSettings::Switcher::decode(const Decoder &decoder)
{
    return decodeFields<Switcher>(decoder);
}

void WidgetSettings::Switcher::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::LinkerCornerWidget WidgetSettings::LinkerCornerWidget::decode(const Decoder &decoder)
{
    return decodeFields<LinkerCornerWidget>(decoder);
}

void WidgetSettings::LinkerCornerWidget::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::LinkerCorner WidgetSettings::LinkerCorner::decode(const Decoder &decoder)
{
    return decodeFields<LinkerCorner>(decoder);
}

void WidgetSettings::LinkerCorner::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::StandaloneWidget WidgetSettings::StandaloneWidget::decode(const Decoder &decoder)
{
    return decodeFields<StandaloneWidget>(decoder);
}

void WidgetSettings::StandaloneWidget::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Standalone WidgetSettings::Standalone::decode(const Decoder &decoder)
{
    return decodeFields<Standalone>(decoder);
}

void WidgetSettings::Standalone::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Web WidgetSettings::Web::decode(const Decoder &decoder)
{
    return decodeFields<Web>(decoder);
}

void WidgetSettings::Web::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Linker WidgetSettings::Linker::decode(const Decoder &decoder)
{
    return decodeFields<Linker>(decoder);
}

void WidgetSettings::Linker::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

WidgetSettings::Modules WidgetSettings::Modules::decode(const Decoder &decoder)
{
    // The whole chat branch is read before the linker branch, so a failure reported under linker
    // means that chat was read in full.
    return decodeFields<Modules>(decoder);
}

void WidgetSettings::Modules::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

// Entry point for the whole document. Given a messenger without its link and no schemas key
// either, the failure names the link, since messengers comes before schemas.
WidgetSettings WidgetSettings::decode(const Decoder &decoder)
{
    return decodeFields<WidgetSettings>(decoder);
}

void WidgetSettings::encode(Encoder &encoder) const
{
    // Only described fields are written. Keys that decode dropped are not restored, so decoding a
    // document and encoding it again can give a smaller one.
    encodeFields(encoder, *this);
}

} // namespace mivora
