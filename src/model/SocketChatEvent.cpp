/*
 * Turns a chat event from the socket into an object and back. Both public ways of building one,
 * from a type text or from a ready kind, choose an identifier, delegate to the constructor that
 * copies the parameters, and then log the finished event. Decoding requires only the type; the
 * other members it reads are dropped when they are not text. It calls the copying constructor
 * directly and so writes no such log line.
 */
#include "model/SocketChatEvent.h"

#include "core/Strings.h"
#include "logging/SUILoggerService.h"
#include "json/EncodableConveniences.h"
#include "json/LenientCoding.h"

namespace mivora {

namespace {

// Prefers eventId, then mid, and accepts either even when it is an empty text. With neither, each
// call makes a new UUID. That UUID goes only to the base identifier, not to eventId or mid, so
// encode does not write it and reading the event back gives another one.
QString identifier(const SocketChatEvent::Parameters &parameters)
{
    if (parameters.eventId)
        return *parameters.eventId;
    if (parameters.mid)
        return *parameters.mid;
    return uuidString();
}

// A text member read as an ISO 8601 date: nothing when it is not text (no error) or does
// not read as a date.
std::optional<std::optional<QDateTime>> dateMember(
    const KeyedDecodingContainer &container, std::string_view key)
{
    // The two optional levels differ in meaning: the outer one is empty only when the member is
    // not text, and the inner one carries the outcome of reading the date.
    const Lenient<QString> text = decodeField<Lenient<QString>>(container, key);
    if (!text)
        return std::nullopt;
    return strings::date(*text);
}

} // namespace

SocketChatEvent::SocketChatEvent(const SEvent &type, const Parameters &parameters, QString id)
    : ChatEvent(type, std::move(id))
    , eventId(parameters.eventId)
    , mid(parameters.mid)
    , time(parameters.time)
    , avatarUrl(parameters.avatarUrl)
    , name(parameters.name)
    , title(parameters.title)
    , timeout(parameters.timeout)
    , agentId(parameters.agentId)
    , originator(parameters.originator)
    , threadId(parameters.threadId)
    , stage(parameters.stage)
{ }

SocketChatEvent::SocketChatEvent(const QString &type, const Parameters &parameters)
    : SocketChatEvent(SEvent::fromRawValue(type), parameters, identifier(parameters))
{
    // Runs after the delegated constructor has finished, so the printed JSON shows all the copied
    // members. The prefix this-> is needed because the parameter of the same name hides the
    // resolved kind.
    sharedLoggerService().global->info(QStringLiteral("SocketChatEvent: ") + this->type.caseName()
        + QStringLiteral(": \n ") + prettyPrintedJSONString(*this));
}

// Takes the kind as given, without matching: an open kind whose text is "typing" stays open here,
// while the constructor above would resolve that text to the named kind.
SocketChatEvent::SocketChatEvent(const SEvent &type, const Parameters &parameters)
    : SocketChatEvent(type, parameters, identifier(parameters))
{
    sharedLoggerService().global->info(QString::fromUcs4(U"\U001002AA", 1) + QStringLiteral(" Socket Event: ")
        + this->type.caseName() + QStringLiteral(": \n ") + prettyPrintedJSONString(*this));
}

SocketChatEvent SocketChatEvent::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const SEvent type = container.decode<SEvent>("type");
    Parameters parameters;
    parameters.eventId = decodeField<Lenient<QString>>(container, "eventId");
    parameters.mid = decodeField<Lenient<QString>>(container, "mid");
    // Only the outer level is tested, so "dt" is consulted when "time" is missing or not text. A
    // "time" that is text but no date still counts as found, and "dt" is then not read.
    if (const auto time = dateMember(container, "time"))
        parameters.time = *time;
    else if (const auto dt = dateMember(container, "dt"))
        parameters.time = *dt;
    parameters.avatarUrl = decodeField<Lenient<QString>>(container, "avatarUrl");
    parameters.name = decodeField<Lenient<QString>>(container, "name");
    parameters.title = decodeField<Lenient<QString>>(container, "title");
    parameters.agentId = decodeField<Lenient<QString>>(container, "agentId");
    parameters.originator = decodeField<Lenient<QString>>(container, "originator");
    parameters.threadId = decodeField<Lenient<QString>>(container, "threadId");
    parameters.stage = decodeField<Lenient<QString>>(container, "stage");
    return SocketChatEvent(type, parameters, identifier(parameters));
}

void SocketChatEvent::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("type", type);
    container.encodeIfPresent("eventId", eventId);
    container.encodeIfPresent("mid", mid);
    // A time that was read from "dt" is written under "time" as well; no "dt" key is produced.
    container.encodeIfPresent("time", time);
    container.encodeIfPresent("avatarUrl", avatarUrl);
    container.encodeIfPresent("name", name);
    container.encodeIfPresent("title", title);
    container.encodeIfPresent("timeout", timeout);
    container.encodeIfPresent("agentId", agentId);
    container.encodeIfPresent("originator", originator);
    container.encodeIfPresent("threadId", threadId);
    container.encodeIfPresent("stage", stage);
}

} // namespace mivora
