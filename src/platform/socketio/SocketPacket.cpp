/*
 * Turns the text form of a Socket.IO packet into a SocketPacket and back. parse() lets
 * parseHeader() consume everything before the payload, hands the rest to the JSON parser, then
 * checks the result against the packet type; parseHeader() can also be used alone when the payload
 * is of no interest. Both report failure through fail(), as an empty result plus an optional text.
 * encode() writes the same fields in the same order but validates nothing, so a packet built by
 * hand has to respect the rules that parse() enforces.
 */
#include "platform/socketio/SocketPacket.h"

#include "platform/socketio/JsonParse_p.h"

#include <boost/json/serialize.hpp>

#include <cmath>
#include <vector>

namespace mivora::socketio {

namespace {

// Ack ids and attachment counts stay below 2^53, as the JavaScript peer reads them.
constexpr std::size_t maxDigits = 15;

// Compares with the ASCII range directly, so the locale plays no part and a negative char is
// simply not a digit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Lets a parser record the reason and return the empty result in one statement; a null `error`
// drops the text.
std::optional<SocketPacket> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

// Reads a run of digits at `pos`; empty when there is none or it is too long.
std::optional<quint64> readNumber(std::string_view text, std::size_t &pos, bool *tooLong)
{
    // `pos` ends up after the digits even when the run is too long. `tooLong` is only ever set
    // here, not cleared, so the caller must initialise it and can share one flag between calls.
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    const std::size_t length = pos - start;
    if (length == 0)
        return std::nullopt;
    // Fifteen digits reach at most 999999999999999, below 2^53 and far below the quint64 limit, so
    // the loop below cannot overflow. Leading zeros count towards the length.
    if (length > maxDigits) {
        *tooLong = true;
        return std::nullopt;
    }
    quint64 value = 0;
    for (std::size_t i = start; i < pos; ++i)
        value = value * 10 + quint64(text[i] - '0');
    return value;
}

// Whether a value holds an infinite or NaN number somewhere (walked without recursion).
bool hasNonFinite(const boost::json::value &root)
{
    // Holds pointers into `root`, which stay valid because nothing is modified during the walk.
    // The explicit stack keeps deeply nested input from using up the call stack.
    std::vector<const boost::json::value *> stack {&root};
    while (!stack.empty()) {
        const boost::json::value *value = stack.back();
        stack.pop_back();
        if (value->is_double() && !std::isfinite(value->get_double()))
            return true;
        if (const boost::json::array *array = value->if_array()) {
            for (const boost::json::value &item : *array)
                stack.push_back(&item);
        } else if (const boost::json::object *object = value->if_object()) {
            for (const auto &item : *object)
                stack.push_back(&item.value());
        }
    }
    return false;
}

// The same value with every non-finite number replaced by null.
boost::json::value finiteCopy(boost::json::value value)
{
    // Works on the by-value parameter, so the caller's value is untouched. Only numbers are
    // overwritten and no container changes size, which keeps the pointers on the stack valid.
    std::vector<boost::json::value *> stack {&value};
    while (!stack.empty()) {
        boost::json::value *current = stack.back();
        stack.pop_back();
        if (current->is_double() && !std::isfinite(current->get_double()))
            *current = nullptr;
        else if (boost::json::array *array = current->if_array()) {
            for (boost::json::value &item : *array)
                stack.push_back(&item);
        } else if (boost::json::object *object = current->if_object()) {
            for (auto &item : *object)
                stack.push_back(&item.value());
        }
    }
    return value;
}

bool isBinary(PacketType type)
{
    return type == PacketType::binaryEvent || type == PacketType::binaryAck;
}

} // namespace

std::optional<SocketPacket> SocketPacket::parseHeader(
    std::string_view text, std::size_t *payloadStart, QString *error)
{
    if (text.empty())
        return fail(error, QStringLiteral("empty packet"));
    // The accepted digits match the PacketType values 0 to 6 exactly, so the cast below cannot
    // give a value outside the enum. A new type has to extend both.
    if (text[0] < '0' || text[0] > '6')
        return fail(error, QStringLiteral("unknown packet type"));
    SocketPacket packet;
    packet.type = PacketType(text[0] - '0');
    std::size_t pos = 1;
    bool tooLong = false;

    // For `51-/chat,7["a"]` the type is 5 (binaryEvent), the count 1, the namespace "/chat" and
    // the ack id 7, and the payload starts at offset 10.
    if (isBinary(packet.type)) {
        const std::optional<quint64> count = readNumber(text, pos, &tooLong);
        // A count that is too long also comes back empty and is reported here, so the "number too
        // long" error further down concerns the ack id.
        if (!count || pos >= text.size() || text[pos] != '-')
            return fail(error, QStringLiteral("binary packet without an attachment count"));
        packet.attachments = *count;
        ++pos;
    }

    // The slash is what marks a namespace; without one the packet keeps the default "/". The name
    // runs to the first comma, or to the end of the text when there is none: `1/chat` is a
    // complete disconnect packet.
    if (pos < text.size() && text[pos] == '/') {
        const std::size_t comma = text.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view nsp = text.substr(pos, end - pos);
        packet.nsp = QString::fromUtf8(nsp.data(), qsizetype(nsp.size()));
        pos = comma == std::string_view::npos ? end : end + 1;
    }

    // Having no id is not an error at this stage; parse() decides which types need one. Digits
    // here cannot be the start of a payload, since parse() accepts no type whose payload is a bare
    // number.
    packet.id = readNumber(text, pos, &tooLong);
    if (tooLong)
        return fail(error, QStringLiteral("number too long"));
    if (payloadStart)
        *payloadStart = pos;
    return packet;
}

std::optional<SocketPacket> SocketPacket::parse(std::string_view text, QString *error)
{
    std::size_t pos = 0;
    std::optional<SocketPacket> header = parseHeader(text, &pos, error);
    if (!header)
        return std::nullopt;
    SocketPacket &packet = *header;

    // No text after the header leaves `data` unset, which differs from a JSON null: `0` is a valid
    // connect packet, while `0null` holds a value that is not an object and is refused below.
    if (pos < text.size()) {
        QString jsonError;
        std::optional<boost::json::value> data = detail::parseJson(text.substr(pos), &jsonError);
        if (!data)
            return fail(error, jsonError);
        packet.data = std::move(data);
    }

    const bool hasId = packet.id.has_value();
    switch (packet.type) {
    case PacketType::connect:
        if (hasId || (packet.data && !packet.data->is_object()))
            return fail(error, QStringLiteral("invalid CONNECT packet"));
        break;
    case PacketType::disconnect:
        if (hasId || packet.data)
            return fail(error, QStringLiteral("invalid DISCONNECT packet"));
        break;
    case PacketType::event:
    case PacketType::binaryEvent:
        // The order of these tests matters: get_array() needs an array, and front() must not be
        // called on an empty one.
        if (!packet.data || !packet.data->is_array() || packet.data->get_array().empty()
            || !packet.data->get_array().front().is_string())
            return fail(error, QStringLiteral("invalid EVENT packet"));
        break;
    case PacketType::ack:
    case PacketType::binaryAck:
        // Unlike an event, an acknowledgement may carry an empty array: `37[]` answers request 7
        // with no items.
        if (!hasId || !packet.data || !packet.data->is_array())
            return fail(error, QStringLiteral("invalid ACK packet"));
        break;
    case PacketType::connectError:
        if (hasId || !packet.data || !(packet.data->is_object() || packet.data->is_string()))
            return fail(error, QStringLiteral("invalid CONNECT_ERROR packet"));
        break;
    }
    return header;
}

std::string SocketPacket::encode() const
{
    std::string text;
    // The enum's numeric value is the digit on the wire, so reordering PacketType would change the
    // protocol.
    text.push_back(char('0' + int(type)));
    if (isBinary(type)) {
        text += std::to_string(attachments);
        text.push_back('-');
    }
    // An empty namespace is written like "/", that is, not at all. With "/chat", id 7 and the data
    // ["hi"], an event becomes `2/chat,7["hi"]`.
    if (nsp != QStringLiteral("/") && !nsp.isEmpty()) {
        text += nsp.toStdString();
        text.push_back(',');
    }
    if (id)
        text += std::to_string(*id);
    // JSON has no infinity or NaN (a peer's 1e400 reads as infinity): like
    // JavaScript's JSON.stringify, they are written as null.
    if (data)
        text += hasNonFinite(*data) ? boost::json::serialize(finiteCopy(*data))
                                    : boost::json::serialize(*data);
    return text;
}

QString SocketPacket::eventName() const
{
    // Repeats the checks of parse() because the fields are public and a packet may have been
    // filled in by hand. An event whose name is the empty string gives the same result as a packet
    // without a name.
    if ((type != PacketType::event && type != PacketType::binaryEvent) || !data || !data->is_array()
        || data->get_array().empty() || !data->get_array().front().is_string())
        return {};
    const boost::json::string &name = data->get_array().front().get_string();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace mivora::socketio
