// Decodes the 8 MB chat history of bench_json into C++ records through the coding layer
// and encodes them back, against the bare JSON parse of the same bytes.
// Prints "figure: value" lines; the last one is decode_vs_parse.

#include "BenchSupport.h"
#include "ChatHistory.h"

#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace records {

enum class Direction { inbound, outbound, general };

QString toString(Direction d)
{
    switch (d) {
    case Direction::inbound:
        return QStringLiteral("inbound");
    case Direction::outbound:
        return QStringLiteral("outbound");
    case Direction::general:
        return QStringLiteral("general");
    }
    return {};
}

std::optional<Direction> directionFromString(const QString &text)
{
    for (Direction d : {Direction::inbound, Direction::outbound, Direction::general}) {
        if (toString(d) == text)
            return d;
    }
    return std::nullopt;
}

} // namespace records

template<> struct mivora::EnumCoding<records::Direction>
{
    static QString toString(records::Direction d) { return records::toString(d); }
    static std::optional<records::Direction> fromString(const QString &text)
    {
        return records::directionFromString(text);
    }
};

namespace records {

using mivora::Decoder;
using mivora::Encoder;
using mivora::KeyedDecodingContainer;
using mivora::KeyedEncodingContainer;

// Lenient "isBot": written by hand.
struct Originator
{
    std::optional<QString> service;
    std::optional<bool> isBot;
    std::optional<QString> id;
    std::optional<QString> name;

    static Originator decode(const Decoder &decoder)
    {
        const KeyedDecodingContainer c = decoder.container();
        Originator o;
        o.service = c.decodeIfPresent<QString>("service");
        o.id = c.decodeIfPresent<QString>("id");
        o.name = c.decodeIfPresent<QString>("name");
        o.isBot = mivora::decodeLenientBoolIfPresent(c, "isBot", true);
        return o;
    }
    void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer c = encoder.container();
        c.encodeIfPresent("service", service);
        c.encodeIfPresent("isBot", isBot);
        c.encodeIfPresent("id", id);
        c.encodeIfPresent("name", name);
    }
};

// Keys equal the fields: declared once.
struct Button
{
    std::optional<QString> type;
    QString value;
    std::optional<QString> caption;
    std::optional<QString> urlTarget;
};
BOOST_DESCRIBE_STRUCT(Button, (), (type, value, caption, urlTarget))

struct Attachment
{
    QString type;
    std::optional<QString> mid;
    QUrl url;
    std::optional<QString> filename;
    std::optional<qint64> filesize;
};
BOOST_DESCRIBE_STRUCT(Attachment, (), (type, mid, url, filename, filesize))

// Identifier as text or number, optional lists: written by hand.
struct Body
{
    std::optional<QString> mid;
    std::optional<QString> text;
    std::optional<Direction> type;
    std::optional<QString> status;
    std::optional<QList<Button>> buttons;
    std::optional<QList<Attachment>> attachment;

    static Body decode(const Decoder &decoder)
    {
        const KeyedDecodingContainer c = decoder.container();
        Body b;
        b.mid = mivora::decodeIdentifierIfPresent(c, "mid");
        b.text = c.decodeIfPresent<QString>("text");
        b.type = c.decodeIfPresent<Direction>("type");
        b.status = c.decodeIfPresent<QString>("status");
        b.buttons = c.decodeIfPresent<QList<Button>>("buttons");
        b.attachment = c.decodeIfPresent<QList<Attachment>>("attachment");
        return b;
    }
    void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer c = encoder.container();
        c.encodeIfPresent("mid", mid);
        c.encodeIfPresent("text", text);
        c.encodeIfPresent("type", type);
        c.encodeIfPresent("status", status);
        c.encodeIfPresent("buttons", buttons);
        if (attachment && !attachment->isEmpty())
            c.encode("attachment", *attachment);
    }
};

// "time" falls back to now; ISO 8601 on the wire.
struct Envelope
{
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> userHash;
    QDateTime time;
    Direction type = Direction::general;
    std::optional<QString> status;
    std::optional<Originator> originator;
    Body msg;

    static Envelope decode(const Decoder &decoder)
    {
        const KeyedDecodingContainer c = decoder.container();
        Envelope e;
        e.id = c.decodeIfPresent<QString>("_id");
        e.sessionId = c.decodeIfPresent<QString>("sessionId");
        e.userHash = c.decodeIfPresent<QString>("userHash");
        e.time = mivora::decodeISO8601DateOrNow(c, "time");
        e.type = c.decodeIfPresent<Direction>("type").value_or(Direction::general);
        e.status = c.decodeIfPresent<QString>("status");
        e.originator = c.decodeIfPresent<Originator>("originator");
        e.msg = c.decode<Body>("msg");
        return e;
    }
    void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer c = encoder.container();
        c.encodeIfPresent("_id", id);
        c.encodeIfPresent("sessionId", sessionId);
        c.encodeIfPresent("userHash", userHash);
        c.encode("time", time);
        c.encode("type", type);
        c.encodeIfPresent("status", status);
        c.encodeIfPresent("originator", originator);
        c.encode("msg", msg);
    }
};

} // namespace records

using namespace mivora::bench;

int main()
{
    reuseFreedPages();

    const int messages = 20000;
    const QByteArray text = mivora::bench::makeChatHistory(messages);
    constexpr int runs = 9;

    double parse = 1e300;
    double decode = 1e300;
    double decodeTree = 1e300;
    double encode = 1e300;
    QList<records::Envelope> envelopes;
    qsizetype written = 0;
    const mivora::JSON document = mivora::JSON::fromData(text);
    mivora::JSONEncoder encoder;
    encoder.dateEncodingStrategy = mivora::DateCodingStrategy::iso8601;
    for (int i = 0; i < runs; ++i) {
        parse = std::min(parse, timeMs([&] {
            const mivora::JSON parsed = mivora::JSON::fromData(text);
            if (parsed.count() != messages)
                std::abort();
        }));
        decode = std::min(decode, timeMs([&] {
            envelopes = mivora::JSONDecoder().decode<QList<records::Envelope>>(text);
            if (envelopes.size() != messages)
                std::abort();
        }));
        decodeTree = std::min(decodeTree, timeMs([&] {
            const auto decoded = mivora::JSONDecoder().decode<QList<records::Envelope>>(document);
            if (decoded.size() != messages)
                std::abort();
        }));
        encode = std::min(encode, timeMs([&] { written = encoder.encode(envelopes).size(); }));
    }

    // The records survive the round trip.
    const auto again = mivora::JSONDecoder().decode<QList<records::Envelope>>(encoder.encode(envelopes));
    qsizetype buttons = 0;
    qsizetype attachments = 0;
    for (const records::Envelope &e : again) {
        buttons += e.msg.buttons ? e.msg.buttons->size() : 0;
        attachments += e.msg.attachment ? e.msg.attachment->size() : 0;
    }
    if (again.size() != messages || again.last().msg.mid != envelopes.last().msg.mid
        || again.first().time.toSecsSinceEpoch() != envelopes.first().time.toSecsSinceEpoch())
        std::abort();

    std::printf("messages: %d\n", messages);
    std::printf("bytes: %lld\n", static_cast<long long>(text.size()));
    std::printf("buttons: %lld\n", static_cast<long long>(buttons));
    std::printf("attachments: %lld\n", static_cast<long long>(attachments));
    std::printf("encoded_bytes: %lld\n", static_cast<long long>(written));
    figure("json_parse_ms", parse);
    figure("decode_from_tree_ms", decodeTree);
    figure("decode_from_bytes_ms", decode);
    figure("encode_to_bytes_ms", encode);
    figure("coding_layer_vs_parse", decodeTree / parse);
    figure("decode_vs_parse", decode / parse);
    return 0;
}
