#include "platform/compression/Lz4BlockStream_p.h"

#include <lz4.h>

#include <algorithm>

namespace mivora::compression {

namespace {

constexpr std::uint32_t compressedMagic = 0x31347662; // "bv41"
constexpr std::uint32_t storedMagic = 0x2d347662; // "bv4-"
constexpr std::uint32_t endMagic = 0x24347662; // "bv4$"

// An LZ4 block writes at most this many bytes per byte it holds (a match of
// length 255·n takes n bytes), plus its last literals.
constexpr std::uint64_t maxExpansion = 256;

} // namespace

Lz4BlockStream::Lz4BlockStream(Operation operation)
    : BlockStream(operation, blockSize)
{ }

void Lz4BlockStream::encodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out)
{
    std::vector<char> payload(static_cast<std::size_t>(LZ4_compressBound(int(size))));
    const int written = LZ4_compress_default(
        reinterpret_cast<const char *>(raw), payload.data(), int(size), int(payload.size()));
    if (written > 0 && std::size_t(written) + 4 < size) {
        append32(out, compressedMagic);
        append32(out, std::uint32_t(size));
        append32(out, std::uint32_t(written));
        out.insert(out.end(), payload.begin(), payload.begin() + written);
    } else {
        append32(out, storedMagic);
        append32(out, std::uint32_t(size));
        out.insert(out.end(), raw, raw + size);
    }
}

void Lz4BlockStream::encodeEnd(std::vector<std::uint8_t> &out)
{
    append32(out, endMagic);
}

BlockStream::Step Lz4BlockStream::decodeElement(
    const std::uint8_t *in, std::size_t available, std::vector<std::uint8_t> &out)
{
    if (available < 4)
        return {Step::needMore, 4};
    switch (load32(in)) {
    case endMagic:
        return {Step::end, 4};
    case storedMagic: {
        if (available < 8)
            return {Step::needMore, 8};
        const std::size_t size = 8 + std::size_t(load32(in + 4));
        if (available < size)
            return {Step::needMore, size};
        out.insert(out.end(), in + 8, in + size);
        return {Step::block, size};
    }
    case compressedMagic: {
        if (available < 12)
            return {Step::needMore, 12};
        const std::uint32_t rawSize = load32(in + 4);
        const std::uint32_t payloadSize = load32(in + 8);
        if (payloadSize == 0 || payloadSize > std::uint32_t(LZ4_MAX_INPUT_SIZE)
            || rawSize
                > std::min<std::uint64_t>(std::uint64_t(payloadSize) * maxExpansion, LZ4_MAX_INPUT_SIZE))
            return error("LZ4 block sizes out of range");
        const std::size_t size = 12 + std::size_t(payloadSize);
        if (available < size)
            return {Step::needMore, size};
        const std::size_t start = out.size();
        out.resize(start + rawSize);
        const std::size_t history = std::min(start, historySize);
        char *target = reinterpret_cast<char *>(out.data() + start);
        const int decoded = LZ4_decompress_safe_usingDict(reinterpret_cast<const char *>(in + 12), target,
            int(payloadSize), int(rawSize), target - history, int(history));
        if (decoded != int(rawSize)) {
            out.resize(start);
            return error("LZ4 block is corrupt");
        }
        return {Step::block, size};
    }
    default:
        return error("not an LZ4 block");
    }
}

} // namespace mivora::compression
