/*
 * Maps each LocaleString case to its key text and back, and looks up the translated text. One
 * constant array, indexed by the case's number, serves both directions, so nothing needs to be set
 * up or locked here. localized passes the key text and the fallback on to the framework bundle.
 */
#include "core/LocaleString.h"

#include "core/Bundle.h"

#include <array>

namespace mivora {

namespace {

// The order must be that of the enum's cases, as the position is the only link between them: case
// 1, block, is "block_user".
constexpr std::array<const char16_t *, localeStringCount> keys = {
    u"mivora_chat_app_name",
    u"block_user",
    u"mivora_chat_type_hint",
    u"mivora_chat_conversation_ended",
    u"mivora_chat_conversation_proceeding",
    u"mivora_chat_conversation_started",
    u"debug_message",
    u"mivora_chat_delete",
    u"mivora_chat_error_occurred_while_downloading_file_from_server",
    u"mivora_chat_error_occurred_while_opening_file",
    u"mivora_chat_error_to_fetch_time",
    u"mivora_chat_error_to_send_message",
    u"mivora_chat_file_size_exceed_limit",
    u"form",
    u"mivora_chat_format_filesize",
    u"ga_event",
    u"gtm_event",
    u"mivora_chat_is_no_app_open_this_file",
    u"mivora_chat_loading",
    u"mivora_chat_menu",
    u"mivora_chat_open_gallery",
    u"open_linker",
    u"mivora_chat_operator_disconnected",
    u"mivora_chat_operator_joined",
    u"postback",
    u"mivora_chat_rate_agent",
    u"mivora_chat_rate_bot",
    u"read",
    u"mivora_chat_retry",
    u"mivora_chat_select_app_open_file",
    u"mivora_chat_select_file",
    u"mivora_chat_send_file",
    u"mivora_chat_take_photo",
    u"mivora_chat_text_copied_clipboard",
    u"mivora_chat_typing",
    u"mivora_chat_upload_error",
    u"mivora_chat_waiting_for_internet",
    u"mivora_chat_waiting_for_server",
    u"mivora_chat_waiting_push_token",
    u"mivora_chat_yesterday",
    u"mivora_chat_you_received_new_message",
    u"mivora_chat_connected",
    u"mivora_chat_message_accepted",
};

// Stops the build when a case is added at the end without raising the count. It can't notice two
// keys that have changed places.
static_assert(int(LocaleString::messageAccepted) + 1 == localeStringCount);

} // namespace

QString toString(LocaleString key)
{
    return QString::fromUtf16(keys[size_t(key)]);
}

std::optional<LocaleString> localeStringFromString(QStringView text)
{
    // A linear search over the short list; the index found is the case's number.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (text == QStringView(keys[i]))
            return LocaleString(i);
    }
    return std::nullopt;
}

QString localized(LocaleString key, const QString &fallback)
{
    return Bundle::framework().localizedString(toString(key), fallback);
}

} // namespace mivora
