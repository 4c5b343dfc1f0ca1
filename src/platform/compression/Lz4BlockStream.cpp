/*
 * Packs and unpacks single LZ4 blocks for the framed stream, whose base class receives the block
 * size and the three magics from the constructor. Decoded blocks are appended to one growing
 * vector, so the end of the earlier output serves as the dictionary for the next block.
 */
#include "platform/compression/Lz4BlockStream_p.h"

#include <lz4.h>

#include <algorithm>

namespace mivora::compression {

namespace {

// An LZ4 block writes at most this many bytes per byte it holds (a match of
// length 255·n takes n bytes), plus its last literals.
constexpr std::uint64_t maxExpansion = 256;

} // namespace

Lz4BlockStream::Lz4BlockStream(Operation operation)
    : BlockStream(operation, blockSize,
        {0x31347662 /* "bv41" */, 0x2d347662 /* "bv4-" */, 0x24347662 /* "bv4$" */, "LZ4", "an LZ4 block"})
{ }

std::vector<std::uint8_t> Lz4BlockStream::compressBlock(const std::uint8_t *raw, std::size_t size)
{
    // The bound is LZ4's worst case (65809 bytes for a 64 KiB block), so data that does not shrink
    // still fits.
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(LZ4_compressBound(int(size))));
    const int written = LZ4_compress_default(reinterpret_cast<const char *>(raw),
        reinterpret_cast<char *>(payload.data()), int(size), int(payload.size()));
    payload.resize(written > 0 ? std::size_t(written) : 0);
    return payload;
}

bool Lz4BlockStream::sizesValid(std::uint32_t rawSize, std::uint32_t payloadSize) const
{
    // Limits the raw size before it is allocated and keeps both sizes within int: a 10-byte
    // payload may claim at most 2560 raw bytes.
    return payloadSize != 0 && payloadSize <= std::uint32_t(LZ4_MAX_INPUT_SIZE)
        && rawSize <= std::min<std::uint64_t>(std::uint64_t(payloadSize) * maxExpansion, LZ4_MAX_INPUT_SIZE);
}

bool Lz4BlockStream::decompressBlock(
    const std::uint8_t *payload, std::size_t payloadSize, std::size_t rawSize, std::vector<std::uint8_t> &out)
{
    const std::size_t start = out.size();
    out.resize(start + rawSize);
    const std::size_t history = std::min(start, historySize);
    // Taken after the resize, which may move the buffer.
    char *target = reinterpret_cast<char *>(out.data() + start);
    const int decoded = LZ4_decompress_safe_usingDict(reinterpret_cast<const char *>(payload), target,
        int(payloadSize), int(rawSize), target - history, int(history));
    return decoded == int(rawSize);
}

} // namespace mivora::compression
