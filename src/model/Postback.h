#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"

#include <QString>

#include <boost/json/value.hpp>

#include <memory>
#include <optional>

namespace mivora {

// What a pressed server button sends back to the bot: its postback value and caption.
// Its kind is always postback. A shared object, like every event.
class MIVORA_EXPORT Postback : public ChatEvent
{
public:
    // The value that opens the bot's menu, and the caption sent with it by default.
    static QString menuValue() { return QStringLiteral("_ihapgima4"); }
    static QString defaultCaption() { return QStringLiteral("В меню"); }

    // Empty value and caption, a new UUID text as identifier.
    Postback();
    // With a value: the value and the caption (an absent caption stays empty and logs the
    // warning "Caption is nil. Postback"); the identifier is the value followed by the
    // current time (localizedSecondsSince1970). Without a value: both stay empty, the
    // identifier is a new UUID text, nothing is logged. The type text is not kept.
    Postback(const std::optional<QString> &value, const std::optional<QString> &caption,
        const QString &type = QStringLiteral("postback"));
    // Postback(value, caption) with the menu's value and caption by default.
    static Postback withValue(
        const QString &value = menuValue(), const std::optional<QString> &caption = defaultCaption());

    QString value;
    QString caption;

    // The Socket.IO item of a posted postback: the value text alone.
    boost::json::value socketPayload() const;

    // Reading: "value" as text (missing or null is empty; another kind fails); "caption"
    // as text, else the caption stored in the keychain for the value, else the value
    // itself; "type" must be present (its text is not used: the kind is postback, the
    // identifier the value); without it the error line is logged and the reading fails
    // with valueNotFound at "type". Writing: "type", "value", "caption".
    static Postback decode(const Decoder &decoder);
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(Postback, (ChatEvent), (value, caption), (), ())
};

// A postback field of a record is absent when null: a missing or null member reads as
// null, and null is left out.
template<> struct FieldCoding<std::shared_ptr<Postback>>
{
    static std::shared_ptr<Postback> decode(const KeyedDecodingContainer &container, std::string_view key)
    {
        return container.decodeIfPresent<std::shared_ptr<Postback>>(key).value_or(nullptr);
    }
    static void encode(
        KeyedEncodingContainer &container, std::string_view key, const std::shared_ptr<Postback> &value)
    {
        if (value)
            container.encode(key, value);
    }
};

} // namespace mivora
