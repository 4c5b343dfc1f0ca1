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
// Boost.Describe exposes just the enumerators listed here, so a new one must be added both to the
// enum and to this list, or code that works by reflection cannot see it.
BOOST_DESCRIBE_ENUM(Direction, inbound, outbound, general)

struct Originator
{
    std::optional<QString> service;
    mivora::LenientBoolOrInteger isBot; // true, "true" or 1
    std::optional<QString> id;
    std::optional<QString> name;
};
// The empty first list means no base classes. A member missing from the second list still compiles
// but stays invisible to reflection.
BOOST_DESCRIBE_STRUCT(Originator, (), (service, isBot, id, name))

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

struct Body
{
    mivora::LenientId mid; // text or number
    std::optional<QString> text;
    std::optional<Direction> type;
    std::optional<QString> status;
    std::optional<QList<Button>> buttons;
    std::optional<QList<Attachment>> attachment;
};
BOOST_DESCRIBE_STRUCT(Body, (), (mid, text, type, status, buttons, attachment))

struct Envelope
{
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> userHash;
    mivora::DateOrNow time; // ISO 8601; absent: now
    std::optional<Direction> type;
    std::optional<QString> status;
    std::optional<Originator> originator;
    Body msg;

    // The C++ member is id while the JSON key is _id; the other members have no entry here.
    static constexpr mivora::RenamedKey codingKeys[] = {{"id", "_id"}};
};
BOOST_DESCRIBE_STRUCT(Envelope, (), (id, sessionId, userHash, time, type, status, originator, msg))

} // namespace records

using namespace mivora::bench;

int main()
{
    reuseFreedPages();

    const int messages = 20000;
    const QByteArray text = mivora::bench::makeChatHistory(messages);
    constexpr int runs = 9;

    // Each figure keeps its fastest run, so it starts far above any real time and the first
    // std::min always replaces it.
    double parse = 1e300;
    double decode = 1e300;
    double decodeTree = 1e300;
    double encode = 1e300;
    QList<records::Envelope> envelopes;
    qsizetype written = 0;
    // Parsed once outside the timers, so that decodeTree measures the step from tree to records
    // without the parse.
    const mivora::JSON document = mivora::JSON::fromData(text);
    const mivora::JSONEncoder encoder;
    for (int i = 0; i < runs; ++i) {
        // The count check also makes the run abort if the parse yields anything but the full
        // history.
        parse = std::min(parse, timeMs([&] {
            const mivora::JSON parsed = mivora::JSON::fromData(text);
            if (parsed.count() != messages)
                std::abort();
        }));
        // Starts from the bytes, so this time includes a parse. Assigning to the outer list also
        // puts the release of the previous run's records inside the timer from the second run on.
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
        // Needs the records that the decode step of this same iteration left in envelopes.
        encode = std::min(encode, timeMs([&] { written = encoder.encode(envelopes).size(); }));
    }

    // The records survive the round trip.
    const auto again = mivora::JSONDecoder().decode<QList<records::Envelope>>(encoder.encode(envelopes));
    qsizetype buttons = 0;
    qsizetype attachments = 0;
    for (const records::Envelope &e : again) {
        // An absent list counts as zero, since the optional is tested before it is dereferenced.
        buttons += e.msg.buttons ? e.msg.buttons->size() : 0;
        attachments += e.msg.attachment ? e.msg.attachment->size() : 0;
    }
    // The size is compared first, so last() and first() are not reached on an empty list. Times
    // are compared in whole seconds, so a difference within the same second passes.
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
    // With a parse of 20 ms and a tree decode of 10 ms this prints 0.5: the records cost half a
    // parse on top of it.
    figure("coding_layer_vs_parse", decodeTree / parse);
    // Includes the parse in its numerator: 30 ms from bytes against a 20 ms parse gives 1.5.
    figure("decode_vs_parse", decode / parse);
    return 0;
}
