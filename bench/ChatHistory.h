/*
 * Builds one JSON text in memory by string appending, with no JSON library. A small generator with
 * a fixed seed picks the service, words and file sizes, while ids, times and extras follow from
 * the message index. Since all picks draw from one sequence, adding, removing or reordering a draw
 * changes the messages after it.
 */
#pragma once

// Generates a chat history as the server sends it: a JSON array of message envelopes with
// an originator, a body with text, buttons and attachments. Deterministic for a given
// count; 20,000 messages make about 8 MB.

#include <QByteArray>

#include <cstdint>
#include <string>

namespace mivora::bench {

inline QByteArray makeChatHistory(int count)
{
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&seed](int bound) {
        // Unsigned overflow wraps, which the sequence relies on. The shift keeps the upper 31
        // bits, so the result is never negative; `bound` must be above zero.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % std::uint64_t(bound));
    };
    // The draw below uses a literal 16, so it must change along with this list.
    static const char *const words[] = {
        "hello",
        "order",
        "delivery",
        "Здравствуйте",
        "заказ",
        "доставка",
        "please",
        "check",
        "status",
        "\"quoted\"",
        "path/to",
        "спасибо",
        "line\\n",
        "tomorrow",
        "✓",
        "refund",
    };
    static const char *const services[] = {"agent", "bot", "user", "mivora"};
    std::string out;
    out.reserve(size_t(count) * 440);
    out += '[';
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(100000 + i);
        const char *service = services[next(4)];
        // Compared as a string because `==` on two char pointers would compare addresses.
        const bool inbound = std::string(service) == "user";
        const char *direction = inbound ? "inbound" : "outbound";
        if (i)
            out += ',';
        // The offsets of 10 keep each time field at two digits. Times don't rise with the index:
        // message 19 is on May 29, message 20 on May 10.
        out += "{\"_id\":\"6650a1b2c3d4e5f6" + n + "\",\"sessionId\":\"sess-" + std::to_string(i / 40)
            + "\",\"userHash\":\"u-5f3c9a" + std::to_string(i % 7) + "\",\"time\":\"2024-05-"
            + std::to_string(10 + i % 20) + "T12:" + std::to_string(10 + i % 50) + ":"
            + std::to_string(10 + i % 49) + ".789Z\",\"type\":\"" + direction
            + "\",\"status\":\"delivered\",";
        out += "\"originator\":{\"service\":\"" + std::string(service)
            + "\",\"isBot\":" + (std::string(service) == "bot" ? "true" : "false") + ",\"id\":\"agent-"
            + std::to_string(i % 50) + "\",\"name\":\"Оператор " + std::to_string(i % 50) + "\"},";
        out += "\"msg\":{\"mid\":\"mid-" + n + "\",\"text\":\"";
        const int wordCount = 1 + next(6);
        for (int w = 0; w < wordCount; ++w) {
            if (w)
                out += ' ';
            const std::string word = words[next(16)];
            // Quotes and backslashes are escaped in the wire text.
            for (char c : word) {
                // Going byte by byte is fine for the Cyrillic words, as UTF-8 multibyte sequences
                // contain no ASCII bytes.
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
        }
        out += "\",\"type\":\"" + std::string(direction) + "\",\"status\":\"sent\"";
        if (i % 4 == 0) {
            out += ",\"buttons\":[{\"type\":\"postback\",\"value\":\"yes-" + n
                + "\",\"caption\":\"Да\"},{\"type\":\"url\",\"value\":\"https://example.com/help/" + n
                + "\",\"caption\":\"Help\",\"urlTarget\":\"https://example.com/help/" + n + "\"}]";
        }
        // Independent of the buttons, so every twelfth message, starting with the first, carries
        // both.
        if (i % 6 == 0) {
            out += ",\"attachment\":[{\"type\":\"image\",\"mid\":\"att-" + n
                + "\",\"url\":\"https://files.example.com/" + n
                + "/photo.jpg\",\"filename\":\"photo.jpg\",\"filesize\":"
                + std::to_string(10000 + next(900000)) + "}]";
        }
        out += "}}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace mivora::bench
