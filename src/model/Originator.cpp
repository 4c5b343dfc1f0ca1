/*
 * Maps the kinds of message sender to and from text, and builds, reads, writes and hashes the
 * sender record. The text side rests on two arrays in enumerator order, with user last in both, so
 * cutting off the last element leaves the chat's own parties. withServiceText reuses the matching
 * in fromString, while withIsBotText takes a service already known.
 */
#include "model/Originator.h"

#include "core/CaseMatching.h"
#include "core/Hasher.h"

#include <QLocale>

#include <array>

namespace mivora {

namespace {

using Service = OriginatorServiceType;

// Must keep the order of the enumeration and of serviceRawValues(): fromString pairs the arrays by
// position, and toString uses the enumerator as an index. A new kind goes before user, because two
// functions here drop the last element.
constexpr std::array<Service, 6> everyServiceType {
    Service::vantiro, Service::bot, Service::bots, Service::agent, Service::mivora, Service::user};

const std::array<QString, 6> &serviceRawValues()
{
    static const std::array<QString, 6> values {QStringLiteral("vantiro"), QStringLiteral("bot"),
        QStringLiteral("bots"), QStringLiteral("agent"), QStringLiteral("mivora"), QStringLiteral("user")};
    return values;
}

} // namespace

QString toString(OriginatorServiceType service)
{
    return serviceRawValues()[size_t(service)];
}

const QList<OriginatorServiceType> &allOriginatorServiceTypes()
{
    static const QList<OriginatorServiceType> cases(everyServiceType.begin(), everyServiceType.end() - 1);
    return cases;
}

bool isChatParty(OriginatorServiceType service)
{
    return service != Service::user;
}

std::optional<OriginatorServiceType> EnumCoding<OriginatorServiceType>::fromString(const QString &text)
{
    // Offers five of the six names, without user, so a text that matches a listed case wins even
    // if it also contains "user"; that looser test runs only afterwards.
    const std::span<const QString> listed(serviceRawValues().data(), serviceRawValues().size() - 1);
    if (const std::optional<Service> service
        = firstCase<Service>(std::span<const Service>(everyServiceType.data(), listed.size()), listed, text))
        return service;
    const QLocale locale;
    if (locale.toLower(text).contains(QStringLiteral("user")))
        return Service::user;
    return std::nullopt;
}

Originator Originator::withIsBotText(std::optional<OriginatorServiceType> service, const QString &isBotText,
    std::optional<QString> avatar, std::optional<QString> id, std::optional<QString> name)
{
    return Originator {
        service, isBotText == QStringLiteral("true"), std::move(avatar), std::move(id), std::move(name)};
}

Originator Originator::withServiceText(
    const std::optional<QString> &service, std::optional<QString> id, std::optional<QString> name)
{
    const std::optional<Service> kind
        = EnumCoding<Service>::fromString(service.value_or(QStringLiteral("service")));
    // An empty kind equals neither case, so an unrecognised service gives false, just as agent
    // does.
    const bool bot = kind == Service::bot || kind == Service::bots;
    return Originator {kind, bot, std::nullopt, std::move(id), std::move(name)};
}

Originator Originator::decode(const Decoder &decoder)
{
    return decodeFields<Originator>(decoder);
}

void Originator::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

// Takes in the same five fields as the defaulted equality, so equal originators hash alike.
size_t qHash(const Originator &originator, size_t seed)
{
    return Hasher(seed)
        .combine(originator.service)
        .combine(std::optional<bool>(originator.isBot))
        .combine(originator.avatar)
        .combine(originator.id)
        .combine(originator.name)
        .finalize();
}

} // namespace mivora
