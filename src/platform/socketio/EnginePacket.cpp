/*
 * Turns Engine.IO frames into a type and its data, builds such frames, and reads the JSON of the
 * open packet into a handshake. Parsing reports failure as an empty result, with the reason in the
 * optional error string. The data of a parsed packet is a view, so the frame's text must outlive
 * it.
 */
#include "platform/socketio/EnginePacket.h"

#include "platform/socketio/JsonParse_p.h"

#include <cmath>

namespace mivora::socketio {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A JSON number that is a whole count of milliseconds in (0, max].
std::optional<qint64> positiveInteger(const boost::json::value *value, qint64 max)
{
    if (!value)
        return std::nullopt;
    // An unsigned value above max becomes max + 1, which the last range check refuses. So max must
    // stay below the largest qint64, and the maxPayload caller passes that limit minus one.
    qint64 result = 0;
    if (value->is_int64())
        result = value->get_int64();
    else if (value->is_uint64())
        result = value->get_uint64() > quint64(max) ? max + 1 : qint64(value->get_uint64());
    else if (value->is_double()) {
        const double d = value->get_double();
        // A whole number written as a double passes: 25000.0 gives 25000, while 25000.5 and
        // infinity are refused.
        if (!std::isfinite(d) || d != std::floor(d) || d > double(max))
            return std::nullopt;
        result = qint64(d);
    } else
        return std::nullopt;
    if (result <= 0 || result > max)
        return std::nullopt;
    return result;
}

constexpr qint64 oneDayMs = 24LL * 60 * 60 * 1000;

} // namespace

std::optional<EnginePacket> EnginePacket::parse(std::string_view frame, QString *error)
{
    if (frame.empty()) {
        setError(error, QStringLiteral("empty frame"));
        return std::nullopt;
    }
    const char digit = frame.front();
    if (digit < '0' || digit > '6') {
        setError(error, QStringLiteral("unknown packet type"));
        return std::nullopt;
    }
    // The frame "2probe" becomes a ping with the data "probe"; a lone "2" is a ping with empty
    // data.
    return EnginePacket {EnginePacketType(digit - '0'), frame.substr(1)};
}

std::string EnginePacket::encode(EnginePacketType type, std::string_view data)
{
    std::string frame;
    frame.reserve(data.size() + 1);
    // The enum values are the protocol's digits, so their order matters: message is 4 and gives
    // '4'.
    frame.push_back(char('0' + int(type)));
    frame.append(data);
    return frame;
}

std::optional<EngineHandshake> EngineHandshake::parse(std::string_view json, QString *error)
{
    const std::optional<boost::json::value> value = detail::parseJson(json, error);
    if (!value)
        return std::nullopt;
    const boost::json::object *object = value->if_object();
    if (!object) {
        setError(error, QStringLiteral("open packet is not an object"));
        return std::nullopt;
    }
    EngineHandshake handshake;
    const boost::json::value *sid = object->if_contains("sid");
    if (!sid || !sid->is_string() || sid->get_string().empty()) {
        setError(error, QStringLiteral("open packet without a session id"));
        return std::nullopt;
    }
    handshake.sid = QString::fromUtf8(sid->get_string().data(), qsizetype(sid->get_string().size()));
    const auto interval = positiveInteger(object->if_contains("pingInterval"), oneDayMs);
    const auto timeout = positiveInteger(object->if_contains("pingTimeout"), oneDayMs);
    // Both ping times are required, unlike maxPayload, because the defaults in the struct do not
    // stand in for a missing one.
    if (!interval || !timeout) {
        setError(error, QStringLiteral("open packet without valid ping times"));
        return std::nullopt;
    }
    handshake.pingInterval = std::chrono::milliseconds(*interval);
    handshake.pingTimeout = std::chrono::milliseconds(*timeout);
    // An absent maxPayload keeps the default of 1000000, but one that is present and not a
    // positive whole number fails the handshake.
    if (const boost::json::value *maxPayload = object->if_contains("maxPayload")) {
        const auto bytes = positiveInteger(maxPayload, std::numeric_limits<qint64>::max() - 1);
        if (!bytes) {
            setError(error, QStringLiteral("open packet with an invalid maxPayload"));
            return std::nullopt;
        }
        handshake.maxPayload = *bytes;
    }
    if (const boost::json::value *upgrades = object->if_contains("upgrades");
        upgrades && upgrades->is_array()) {
        // Entries that are not strings are skipped and do not fail the handshake.
        for (const boost::json::value &item : upgrades->get_array()) {
            if (item.is_string())
                handshake.upgrades.append(
                    QString::fromUtf8(item.get_string().data(), qsizetype(item.get_string().size())));
        }
    }
    return handshake;
}

} // namespace mivora::socketio
