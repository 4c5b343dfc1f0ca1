/*
 * Encodes and decodes single LZVN blocks. The encoder looks up earlier four-byte words in a hash
 * table, greedily extends a hit and writes the pending literals followed by the match. The decoder
 * classifies each opcode with kindOf(), reduces it to a literal count, a match length and a
 * distance, and then runs one shared copy step. The previous distance links the opcodes:
 * emitMatch() relies on it to continue long matches, and the decoder tracks it.
 */
#include "platform/lzfse/Lzvn_p.h"

#include <algorithm>
#include <cstring>

namespace mivora::lzvn {

namespace {

// Opcodes by their first byte (L literals, M match length, D distance):
//   sml_d  LLMMMDDD DDDDDDDD             M+3, D 11 bits
//   med_d  101LLMMM DDDDDDMM DDDDDDDD    M 5 bits +3, D 14 bits
//   lrg_d  LLMMM111 DDDDDDDD DDDDDDDD    M+3, D 16 bits
//   pre_d  LLMMM110                      M+3, previous D (L > 0)
//   sml_l  1110LLLL (L 1..15)            lrg_l 11100000 LLLLLLLL (L+16)
//   sml_m  1111MMMM (M 1..15)            lrg_m 11110000 MMMMMMMM (M+16), previous D
//   eos 0x06, nop 0x0E and 0x16; 0x1E-0x3E (step 8), 0x70-0x7F, 0xD0-0xDF undefined
enum class Kind {
    smallDistance,
    mediumDistance,
    largeDistance,
    previousDistance,
    smallLiteral,
    largeLiteral,
    smallMatch,
    largeMatch,
    endOfStream,
    nop,
    undefined
};

// The ranges are tested before the low three bits, which would misread them: 0xE7 is seven
// literals, though its low bits look like a large distance.
Kind kindOf(std::uint8_t op)
{
    if (op >= 0xF0)
        return op == 0xF0 ? Kind::largeMatch : Kind::smallMatch;
    if (op >= 0xE0)
        return op == 0xE0 ? Kind::largeLiteral : Kind::smallLiteral;
    if (op >= 0xD0 || (op >= 0x70 && op < 0x80))
        return Kind::undefined;
    if (op >= 0xA0 && op < 0xC0)
        return Kind::mediumDistance;
    switch (op & 7) {
    case 7:
        return Kind::largeDistance;
    case 6:
        // From 0x40 upwards the two top bits give at least one literal. Below that, the same low
        // bits encode the end marker, the nops and undefined opcodes.
        if (op >= 0x40)
            return Kind::previousDistance;
        if (op == 0x06)
            return Kind::endOfStream;
        if (op == 0x0E || op == 0x16)
            return Kind::nop;
        return Kind::undefined;
    default:
        return Kind::smallDistance;
    }
}

std::uint32_t load32(const std::uint8_t *p)
{
    std::uint32_t value;
    // memcpy allows unaligned positions. The byte order does not matter, as words are only hashed
    // and compared with each other.
    std::memcpy(&value, p, sizeof value);
    return value;
}

void emitLiterals(std::vector<std::uint8_t> &out, const std::uint8_t *literals, std::size_t count)
{
    while (count > 0) {
        // A two-byte opcode carries 16 to 271 literals, a one-byte one 1 to 15. 300 literals
        // become E0 FF with 271 bytes, then E0 0D with 29.
        const std::size_t run = count >= 16 ? std::min<std::size_t>(count, 16 + 255) : count;
        if (run >= 16) {
            out.push_back(0xE0);
            out.push_back(std::uint8_t(run - 16));
        } else {
            out.push_back(std::uint8_t(0xE0 | run));
        }
        out.insert(out.end(), literals, literals + run);
        literals += run;
        count -= run;
    }
}

// A match at a new distance (lrg_d without literals), then as many matches at
// the same distance as its length needs.
void emitMatch(std::vector<std::uint8_t> &out, std::size_t length, std::size_t distance)
{
    // Three bits hold the length minus 3, so the first opcode covers 3 to 10 bytes; the length
    // must be at least 3. Length 30 at distance 300 gives 3F 2C 01, then F0 04 for the other 20.
    const std::size_t first = std::min<std::size_t>(length, 10);
    out.push_back(std::uint8_t(((first - 3) << 3) | 0x07));
    out.push_back(std::uint8_t(distance));
    out.push_back(std::uint8_t(distance >> 8));
    for (std::size_t rest = length - first; rest > 0;) {
        const std::size_t run = rest >= 16 ? std::min<std::size_t>(rest, 16 + 255) : rest;
        if (run >= 16) {
            out.push_back(0xF0);
            out.push_back(std::uint8_t(run - 16));
        } else {
            out.push_back(std::uint8_t(0xF0 | run));
        }
        rest -= run;
    }
}

} // namespace

std::vector<std::uint8_t> encode(const std::uint8_t *raw, std::size_t size)
{
    constexpr int hashBits = 14;
    constexpr std::size_t maxDistance = 65535;
    std::vector<std::uint8_t> out;
    out.reserve(size + size / 16 + 16);
    std::vector<std::int64_t> table(std::size_t(1) << hashBits, -1);
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i + 4 <= size) {
        const std::uint32_t word = load32(raw + i);
        // The top 14 bits of the wrapped product index the table, which has 16384 slots.
        const std::uint32_t hash = (word * 2654435761u) >> (32 - hashBits);
        const std::int64_t candidate = table[hash];
        table[hash] = std::int64_t(i);
        // Different words can share a slot, so the word itself is compared. The distance limit is
        // what the 16-bit field can hold.
        if (candidate < 0 || i - std::size_t(candidate) > maxDistance || load32(raw + candidate) != word) {
            ++i;
            continue;
        }
        std::size_t length = 4;
        // The match may run into the bytes it is producing. For eight times "a", one literal is
        // followed by a match of length 7 at distance 1.
        while (i + length < size && raw[std::size_t(candidate) + length] == raw[i + length])
            ++length;
        emitLiterals(out, raw + literalStart, i - literalStart);
        emitMatch(out, length, i - std::size_t(candidate));
        i += length;
        // Positions inside the match are not entered into the table, which saves time at the cost
        // of some later matches.
        literalStart = i;
    }
    emitLiterals(out, raw + literalStart, size - literalStart);
    // The end marker is 0x06 followed by seven zero bytes.
    out.push_back(0x06);
    out.insert(out.end(), 7, 0);
    return out;
}

bool decode(const std::uint8_t *in, std::size_t size, std::size_t rawSize, std::vector<std::uint8_t> &out)
{
    const std::size_t start = out.size();
    const std::size_t target = start + rawSize;
    // The buffer gets its full size once, so the pointer taken next stays valid through the loop.
    out.resize(target);
    std::uint8_t *const o = out.data();
    std::size_t w = start;
    std::size_t p = 0;
    std::size_t previous = 0;
    // Drops everything this call added, leaving earlier output as it was.
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    // Stops once rawSize bytes are out, so the end marker is normally not reached. A raw size of
    // zero succeeds without reading input.
    while (w < target) {
        if (p >= size)
            return fail();
        const std::uint8_t op = in[p];
        std::size_t length = 1; // of the opcode
        std::size_t literals = 0;
        std::size_t match = 0;
        std::size_t distance = previous;
        switch (kindOf(op)) {
        case Kind::smallDistance:
            length = 2;
            if (p + length > size)
                return fail();
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            // The low bits are at most 5 here, as 6 and 7 mean other kinds, so this form reaches
            // distances up to 1535.
            distance = std::size_t(op & 7) << 8 | in[p + 1];
            break;
        case Kind::mediumDistance: {
            length = 3;
            if (p + length > size)
                return fail();
            const std::size_t word = std::size_t(in[p + 1]) | std::size_t(in[p + 2]) << 8;
            literals = (op >> 3) & 3;
            // The low two bits of the word complete the length. AD 92 01 reads as one literal and
            // a match of 25 at distance 100.
            match = ((std::size_t(op & 7) << 2) | (word & 3)) + 3;
            distance = word >> 2;
            break;
        }
        case Kind::largeDistance:
            length = 3;
            if (p + length > size)
                return fail();
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            distance = std::size_t(in[p + 1]) | std::size_t(in[p + 2]) << 8;
            break;
        case Kind::previousDistance:
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            break;
        case Kind::smallLiteral:
            literals = op & 0x0F;
            break;
        case Kind::largeLiteral:
            length = 2;
            if (p + length > size)
                return fail();
            literals = std::size_t(in[p + 1]) + 16;
            break;
        case Kind::smallMatch:
            match = op & 0x0F;
            break;
        case Kind::largeMatch:
            length = 2;
            if (p + length > size)
                return fail();
            match = std::size_t(in[p + 1]) + 16;
            break;
        case Kind::nop:
            ++p;
            continue;
        case Kind::endOfStream: // before all of the block's bytes came out
        case Kind::undefined:
            return fail();
        }
        p += length;
        // p is at most size and w at most target, so neither subtraction wraps. Literals and match
        // are checked together before anything is copied.
        if (literals > size - p || literals + match > target - w)
            return fail();
        std::memcpy(o + w, in + p, literals);
        p += literals;
        w += literals;
        if (match) {
            // Zero means that a match asked for the previous distance before one was set. The
            // upper limit counts bytes already in out before this call.
            if (distance == 0 || distance > w)
                return fail();
            // Source and target may overlap, so the copy goes forward byte by byte; at distance 1
            // it repeats the last byte.
            for (std::size_t k = 0; k < match; ++k, ++w)
                o[w] = o[w - distance];
            previous = distance;
        }
    }
    return true;
}

} // namespace mivora::lzvn
