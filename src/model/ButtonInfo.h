#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// One button the server puts under a message. Reading a button with a caption stores the
// caption in the keychain under the button's value (Keychain::Keys::caption), so that a
// postback echoed with its value alone finds its caption again. A plain value; reading
// touches the keychain (any thread).
struct MIVORA_EXPORT ButtonInfo
{
    // The kind of a button: url, template, or any other text (some).
    class MIVORA_EXPORT RawType
    {
    public:
        enum class Case { some, url, template_ };

        RawType(Case kind) // NOLINT: implicit, as an enumeration case
            : m_case(kind)
        { }
        static RawType some(QString text);
        // "url" and "template" (exactly) give their cases, any other text some(text).
        static RawType fromRawValue(const QString &text);

        Case kind() const { return m_case; }
        // "url", "template", or the carried text.
        QString rawValue() const;

        friend bool operator==(const RawType &, const RawType &) = default;

    private:
        Case m_case;
        QString m_text;
    };

    // Not an aggregate: the field counter cannot probe an optional list of texts.
    ButtonInfo() = default;

    std::optional<RawType> type;
    // The postback value a press sends.
    QString value;
    std::optional<QString> caption;
    std::optional<QString> urlTarget;
    // Carried unchanged.
    std::optional<QList<QString>> conditions;

    // A button with a kind: an absent type text counts as "template"; an absent value is
    // the empty text.
    static ButtonInfo withTypeText(const std::optional<QString> &type, const std::optional<QString> &value,
        std::optional<QString> caption = std::nullopt, std::optional<QString> urlTarget = std::nullopt,
        std::optional<QList<QString>> conditions = std::nullopt);
    // The same with the kind given; absent is template.
    static ButtonInfo withType(const std::optional<RawType> &type, const std::optional<QString> &value,
        std::optional<QString> caption = std::nullopt, std::optional<QString> urlTarget = std::nullopt,
        std::optional<QList<QString>> conditions = std::nullopt);

    // Equal values, captions and URL targets; the kind and the conditions take no part.
    friend bool operator==(const ButtonInfo &a, const ButtonInfo &b)
    {
        return a.value == b.value && a.caption == b.caption && a.urlTarget == b.urlTarget;
    }

    // Reading: "type" if present (a text); "value" as text, else (missing, null or not
    // text) "urlTarget" becomes the value and is then required; "caption", "urlTarget"
    // and "conditions" if present, each failing on a value of another kind. Then the
    // caption, if any, is stored under the value. Writing: "type" when present, "value",
    // and the present optional fields.
    static ButtonInfo decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(ButtonInfo, (), (type, value, caption, urlTarget, conditions))

// The caption, the value and the URL target (what equality compares).
MIVORA_EXPORT size_t qHash(const ButtonInfo &button, size_t seed = 0);

// One JSON text read by RawType::fromRawValue; written as the raw value.
template<> struct MIVORA_EXPORT Coding<ButtonInfo::RawType>
{
    static ButtonInfo::RawType decode(const Decoder &decoder);
    static void encode(Encoder &encoder, const ButtonInfo::RawType &value);
};

} // namespace mivora
