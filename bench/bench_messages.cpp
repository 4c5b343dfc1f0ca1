// Decodes 20,000 server message envelopes (each with an originator, two buttons and one
// attachment) from JSON text into chat messages, and writes them to the message cache's
// form and reads them back, against the bare JSON parse of the same bytes.
// Prints "figure: value" lines; the last one is envelope_decode_vs_parse.

#include "BenchSupport.h"

#include "model/ChatMessage.h"
#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "json/JSON.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Envelopes as the server sends them: a bot menu's few postback values repeat, texts and
// identifiers do not.
QByteArray makeEnvelopes(int count)
{
    static const char *const services[] = {"agent", "bot", "user", "mivora"};
    // The texts are pasted into the JSON unescaped, so each must already be valid inside a JSON
    // string: the fourth holds backslash-quote pairs, which give the decoder escapes to undo. The
    // Cyrillic ones are longer in bytes than in characters.
    static const char *const texts[] = {"Здравствуйте! Чем могу помочь?", "Your order is on its way",
        "Доставка завтра с 10 до 14", "Please check the \\\"status\\\" page", "Спасибо ✓"};
    std::string out;
    out.reserve(size_t(count) * 700);
    out += '[';
    for (int i = 0; i < count; ++i) {
        // Six digits for every index below 900000, so ids keep one width and stay unique: index 0
        // gives 100000, index 19999 gives 119999.
        const std::string n = std::to_string(100000 + i);
        const std::string service = services[i % 4];
        const char *direction = service == "user" ? "inbound" : "outbound";
        if (i)
            out += ',';
        // Forty neighbouring messages share a session. The offsets of 10 keep day, minute and
        // second at two digits and in range: index 57 gives day 27 and 12:17:18. The times do not
        // rise with the index.
        out += R"({"_id":"6650a1b2c3d4e5f6)" + n + R"(","sessionId":"sess-)" + std::to_string(i / 40)
            + R"(","userHash":"u-5f3c9a)" + std::to_string(i % 7) + R"(","time":"2024-05-)"
            + std::to_string(10 + i % 20) + "T12:" + std::to_string(10 + i % 50) + ":"
            + std::to_string(10 + i % 49) + R"(.789Z","type":")" + direction
            + R"(","status":"delivered","messengerId":"web",)";
        out += R"("originator":{"service":")" + service + R"(","isBot":)"
            + (service == "bot" ? "true" : "false") + R"(,"id":"agent-)" + std::to_string(i % 50)
            + R"(","name":"Оператор )" + std::to_string(i % 50) + R"(","avatar":"https://cdn.example.com/a/)"
            + std::to_string(i % 50) + R"(.png"},)";
        out += R"("msg":{"mid":"mid-)" + n + R"(","text":")" + texts[i % 5] + R"(","type":")" + direction
            + R"(","status":"sent",)";
        out += R"("buttons":[{"type":"postback","value":"menu-)" + std::to_string(i % 8)
            + R"(","caption":"Пункт )" + std::to_string(i % 8)
            + R"("},{"type":"url","value":"https://example.com/help","caption":"Help","urlTarget":"https://example.com/help"}],)";
        // The product is reduced before 10000 is added, so sizes stay from 10000 to 909999; index
        // 100 gives 13700. The closing brackets end the attachment, its array, the msg object and
        // the envelope.
        out += R"("attachment":[{"type":"image","mid":"att-)" + n + R"(","url":"https://files.example.com/)"
            + n + R"(/photo.jpg","filename":"photo.jpg","filesize":)"
            + std::to_string(10000 + i * 37 % 900000) + "}]}}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace

using namespace mivora::bench;

int main(int argc, char **argv)
{
    reuseFreedPages();
    QCoreApplication app(argc, argv);
    // As a host runs: printed diagnostics off, the keychain's reads cached in memory.
    QLoggingCategory::setFilterRules(QStringLiteral("mivora.console=false"));
    mivora::KeychainBackend::setShared(std::make_shared<mivora::CachingKeychainBackend>(
        std::make_shared<mivora::InMemoryKeychainBackend>()));

    const int messages = 20000;
    const QByteArray text = makeEnvelopes(messages);
    constexpr int runs = 7;

    using Messages = QList<std::shared_ptr<mivora::ChatMessage>>;
    // Both outlive the rounds: each round's decode fills the list that its cache encode reads, and
    // that encode fills the bytes that the cache decode reads, so the order of the timed steps
    // matters. The last round's values serve the check after the loop.
    Messages decoded;
    QByteArray cache;
    // Larger than any real timing, so the first round always replaces it and the smallest of the
    // seven remains.
    double parse = 1e300;
    double decode = 1e300;
    double encodeCache = 1e300;
    double decodeCache = 1e300;
    for (int i = 0; i < runs; ++i) {
        parse = std::min(parse, timeMs([&] {
            // The count check makes the parse's result used and stops the run if an element is
            // lost. The parsed value is a temporary, so freeing it is timed too.
            if (mivora::JSON::fromData(text).count() != messages)
                std::abort();
        }));
        decode = std::min(decode, timeMs([&] {
            const auto envelopes = mivora::JSONDecoder().decode<QList<mivora::MessageData>>(text);
            // From the second round on, this releases the previous round's messages inside the
            // timed step.
            decoded.clear();
            decoded.reserve(envelopes.size());
            for (const mivora::MessageData &envelope : envelopes)
                decoded.append(std::make_shared<mivora::ChatMessage>(envelope));
            if (decoded.size() != messages)
                std::abort();
        }));
        encodeCache = std::min(encodeCache, timeMs([&] { cache = mivora::JSONEncoder().encode(decoded); }));
        decodeCache = std::min(decodeCache, timeMs([&] {
            if (mivora::JSONDecoder().decode<Messages>(cache).size() != messages)
                std::abort();
        }));
        // Lets the logger append what the envelopes logged.
        QCoreApplication::processEvents();
    }

    // The messages survive the cache.
    const Messages back = mivora::JSONDecoder().decode<Messages>(cache);
    qsizetype buttons = 0;
    qsizetype attachments = 0;
    for (qsizetype i = 0; i < back.size(); ++i) {
        buttons += back[i]->buttons ? back[i]->buttons->size() : 0;
        attachments += back[i]->attachments.size();
        // Both lists hold 20,000 entries, as the rounds checked, so one index serves both. A
        // mismatch aborts before any figure is printed.
        if (back[i]->mid != decoded[i]->mid || back[i]->date != decoded[i]->date
            || back[i]->type != decoded[i]->type)
            std::abort();
    }

    std::printf("messages: %d\n", messages);
    std::printf("bytes: %lld\n", static_cast<long long>(text.size()));
    std::printf("cache_bytes: %lld\n", static_cast<long long>(cache.size()));
    std::printf("buttons: %lld\n", static_cast<long long>(buttons));
    std::printf("attachments: %lld\n", static_cast<long long>(attachments));
    figure("json_parse_ms", parse);
    figure("envelope_decode_ms", decode);
    figure("cache_encode_ms", encodeCache);
    figure("cache_decode_ms", decodeCache);
    // A ratio of two best times, which may come from different rounds: 75 ms over 30 ms prints
    // 2.5.
    figure("envelope_decode_vs_parse", decode / parse);
    return 0;
}
