/*
 * Reads, builds and writes the buttons under a message and keeps their captions findable by value.
 * Decoding settles the button's value first and then uses it as the key for storing the caption in
 * the keychain. Buttons built in code through withTypeText or withType get defaults for a missing
 * kind or value and leave the keychain alone.
 */
#include "model/ButtonInfo.h"

#include "core/Hasher.h"
#include "persistence/Keychain.h"
#include "json/LenientCoding.h"

namespace mivora {

using RawType = ButtonInfo::RawType;

// The text is not compared with the known kinds: some("url") has the raw value "url" but is not
// equal to Case::url. Use fromRawValue for text from outside.
RawType RawType::some(QString text)
{
    RawType type(Case::some);
    type.m_text = std::move(text);
    return type;
}

RawType RawType::fromRawValue(const QString &text)
{
    if (text == QLatin1String("url"))
        return Case::url;
    if (text == QLatin1String("template"))
        return Case::template_;
    // Case matters, so "URL" is kept as some("URL") and written back unchanged.
    return some(text);
}

QString RawType::rawValue() const
{
    switch (m_case) {
    case Case::url:
        return QStringLiteral("url");
    case Case::template_:
        return QStringLiteral("template");
    case Case::some:
        break;
    }
    return m_text;
}

RawType Coding<RawType>::decode(const Decoder &decoder)
{
    return RawType::fromRawValue(detail::decodeString(decoder));
}

void Coding<RawType>::encode(Encoder &encoder, const RawType &value)
{
    detail::encodeString(encoder, value.rawValue());
}

ButtonInfo ButtonInfo::withTypeText(const std::optional<QString> &type, const std::optional<QString> &value,
    std::optional<QString> caption, std::optional<QString> urlTarget,
    std::optional<QList<QString>> conditions)
{
    // The default goes through fromRawValue too, so a missing type gives Case::template_ and not a
    // carried text.
    return withType(RawType::fromRawValue(type.value_or(QStringLiteral("template"))), value,
        std::move(caption), std::move(urlTarget), std::move(conditions));
}

ButtonInfo ButtonInfo::withType(const std::optional<RawType> &type, const std::optional<QString> &value,
    std::optional<QString> caption, std::optional<QString> urlTarget,
    std::optional<QList<QString>> conditions)
{
    ButtonInfo button;
    // The kind is always set here, whereas decode leaves it empty when the JSON has none.
    button.type = type.value_or(RawType::Case::template_);
    button.value = value.value_or(QString());
    button.caption = std::move(caption);
    button.urlTarget = std::move(urlTarget);
    button.conditions = std::move(conditions);
    return button;
}

ButtonInfo ButtonInfo::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    ButtonInfo button;
    button.type = decodeField<std::optional<RawType>>(container, "type");
    const Lenient<QString> value = decodeField<Lenient<QString>>(container, "value");
    // With {"value": 5, "urlTarget": "page"} the number is no text, so both the value and the URL
    // target become "page".
    button.value = value ? *value : container.decode<QString>("urlTarget");
    button.caption = decodeField<std::optional<QString>>(container, "caption");
    button.urlTarget = decodeField<std::optional<QString>>(container, "urlTarget");
    button.conditions = decodeField<std::optional<QList<QString>>>(container, "conditions");
    if (button.caption) {
        // The account is namespaced, so a value never names another item. Written only
        // when it changes: the same buttons are read again and again.
        const Keychain::Keys account = Keychain::Keys::caption(button.value);
        // A caption not stored yet compares unequal and is written. Two buttons with one value
        // share the entry, and the caption read last stays.
        if (Keychain::key(account) != button.caption)
            Keychain::set(*button.caption, account);
    }
    return button;
}

void ButtonInfo::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

size_t qHash(const ButtonInfo &button, size_t seed)
{
    // The kind and the conditions are left out because equality ignores them; adding them would
    // give equal buttons different hashes.
    return Hasher(seed).combine(button.caption).combine(button.value).combine(button.urlTarget).finalize();
}

} // namespace mivora
