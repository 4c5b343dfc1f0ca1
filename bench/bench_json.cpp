// Parses, walks and writes an 8 MB chat history with our JSON value and with bare
// Boost.JSON, side by side, counts heap allocations of a subscript chain, and compares,
// hashes and sorts the messages' texts as JSON values.
// Prints "figure: value" lines; the last one is json_parse_vs_boost.

#include "BenchSupport.h"
#include "ChatHistory.h"

#include "json/JSON.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long long> allocations {0};

} // namespace

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace mivora::bench;

int main()
{
    reuseFreedPages();

    using mivora::JSON;
    const int messages = 20000;
    const QByteArray text = mivora::bench::makeChatHistory(messages);
    const boost::json::string_view view(text.constData(), size_t(text.size()));
    constexpr int runs = 11;

    // Interleave the two parsers so that both see the same machine state.
    double boostParse = 1e300;
    double jsonParse = 1e300;
    for (int i = 0; i < runs; ++i) {
        boostParse = std::min(boostParse, bestMs(1, [&] {
            boost::json::value v = boost::json::parse(view);
            if (!v.is_array())
                std::abort();
        }));
        jsonParse = std::min(jsonParse, bestMs(1, [&] {
            JSON v = JSON::fromData(text);
            if (v.count() != messages)
                std::abort();
        }));
    }

    const JSON history = JSON::fromData(text);
    const boost::json::value bare = boost::json::parse(view);

    // Walk every message: a few members at several levels.
    qsizetype textChars = 0;
    qint64 fileBytes = 0;
    const double walk = bestMs(runs, [&] {
        textChars = 0;
        fileBytes = 0;
        for (const auto &[index, message] : history) {
            textChars += message["msg"]["text"].stringValue().size();
            fileBytes += message["msg"]["attachment"][0]["filesize"].intValue();
            if (message["originator"]["isBot"].boolValue())
                ++textChars;
        }
    });

    // A subscript chain must not touch the heap.
    long long chainAllocations = 0;
    long long chainsFound = 0;
    {
        const long long before = allocations.load();
        for (int i = 0; i < messages; ++i) {
            const JSON caption = history[i]["msg"]["buttons"][1]["caption"];
            chainsFound += caption.type() == JSON::Type::string;
            const JSON missing = history[i]["msg"]["nope"][0]["x"];
            chainsFound += missing.exists();
        }
        chainAllocations = allocations.load() - before;
    }

    // The messages' texts as top-level values (English, Russian and a symbol, mixed):
    // each against its neighbour and against an equal copy, hashed, sorted.
    std::vector<JSON> texts;
    std::vector<JSON> copies;
    for (const auto &[index, message] : history) {
        texts.push_back(message["msg"]["text"]);
        copies.push_back(JSON(texts.back().stringValue()));
    }
    long long textsEqual = 0;
    const double textCompare = bestMs(runs, [&] {
        textsEqual = 0;
        for (size_t i = 1; i < texts.size(); ++i)
            textsEqual += (texts[i] == texts[i - 1]) + (texts[i] == copies[i]);
    });
    size_t textHashes = 0;
    const double textHash = bestMs(runs, [&] {
        for (const JSON &t : texts)
            textHashes ^= qHash(t);
    });
    const double textSort = bestMs(3, [&] {
        std::vector<JSON> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.front() > sorted.back())
            std::abort();
    });

    double boostWrite = 1e300;
    double jsonWrite = 1e300;
    qsizetype written = 0;
    for (int i = 0; i < runs; ++i) {
        boostWrite = std::min(boostWrite, bestMs(1, [&] {
            const std::string s = boost::json::serialize(bare);
            written = qsizetype(s.size());
        }));
        jsonWrite = std::min(jsonWrite, bestMs(1, [&] {
            const QByteArray data = history.rawData();
            written = data.size();
        }));
    }
    const double jsonString
        = bestMs(3, [&] { written = history.rawString(QStringConverter::Utf8, {})->size(); });

    std::printf("messages: %d\n", messages);
    std::printf("bytes: %lld\n", static_cast<long long>(text.size()));
    figure("boost_parse_ms", boostParse);
    figure("json_parse_ms", jsonParse);
    figure("json_walk_ms", walk);
    std::printf("walk_text_chars: %lld\n", static_cast<long long>(textChars));
    std::printf("chain_lookups: %d\n", messages * 2);
    std::printf("chain_found: %lld\n", chainsFound);
    std::printf("chain_allocations: %lld\n", chainAllocations);
    std::printf("texts_equal: %lld (hashes %zx)\n", textsEqual, textHashes);
    figure("json_text_compare_ms", textCompare);
    figure("json_text_hash_ms", textHash);
    figure("json_text_sort_ms", textSort);
    figure("boost_serialize_ms", boostWrite);
    figure("json_write_compact_ms", jsonWrite);
    figure("json_rawstring_compact_ms", jsonString);
    figure("json_write_vs_boost", jsonWrite / boostWrite);
    figure("json_parse_vs_boost", jsonParse / boostParse);
    return 0;
}
