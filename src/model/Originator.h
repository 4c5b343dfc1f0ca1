#pragma once

#include "core/Export.h"
#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// The kind of party that sent a message. The first five are the chat's own parties.
enum class OriginatorServiceType { vantiro, bot, bots, agent, mivora, user };

// The case's name.
MIVORA_EXPORT QString toString(OriginatorServiceType service);
// The chat's own parties: vantiro, bot, bots, agent, mivora (user is not listed).
MIVORA_EXPORT const QList<OriginatorServiceType> &allOriginatorServiceTypes();
// Whether the service is one of the chat's own parties (not user).
MIVORA_EXPORT bool isChatParty(OriginatorServiceType service);

inline size_t qHash(OriginatorServiceType service, size_t seed = 0) noexcept
{
    return ::qHash(toString(service), seed);
}

// The raw value text of a service, and the lenient reading: the listed case a text names
// (firstCaseIndex), else user when the text contains "user" in any letter case, else
// nothing. A text that names none reads as dataCorrupted.
template<> struct MIVORA_EXPORT EnumCoding<OriginatorServiceType>
{
    static QString toString(OriginatorServiceType value) { return mivora::toString(value); }
    static std::optional<OriginatorServiceType> fromString(const QString &text);
};

// Who sent a message. Reading: "service" (null is absent; a text naming no service, or
// another kind, fails the whole originator), "avatar", "id", "name" as texts; "isBot"
// never fails (true, "true" or 1; other texts and numbers false; null, [] or {} absent).
// Writing: each present field under its key. A plain value; any thread.
struct MIVORA_EXPORT Originator
{
    std::optional<OriginatorServiceType> service;
    LenientBoolOrInteger isBot;
    std::optional<QString> avatar;
    std::optional<QString> id;
    std::optional<QString> name;

    // isBot is true exactly when isBotText is "true".
    static Originator withIsBotText(std::optional<OriginatorServiceType> service,
        const QString &isBotText = QStringLiteral("false"), std::optional<QString> avatar = std::nullopt,
        std::optional<QString> id = std::nullopt, std::optional<QString> name = std::nullopt);
    // The service read from a text as the JSON form does (an absent text gives no service);
    // isBot is true for bot and bots, else false; no avatar.
    static Originator withServiceText(const std::optional<QString> &service,
        std::optional<QString> id = std::nullopt, std::optional<QString> name = std::nullopt);

    friend bool operator==(const Originator &, const Originator &) = default;

    static Originator decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};
BOOST_DESCRIBE_STRUCT(Originator, (), (service, isBot, avatar, id, name))

MIVORA_EXPORT size_t qHash(const Originator &originator, size_t seed = 0);

} // namespace mivora
