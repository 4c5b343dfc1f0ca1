/*
 * Supplies what LZFSE needs on top of BlockStream: the block magics, LZVN coding through
 * lzvn::encode and lzvn::decode, a limit on claimed sizes and a clear error for the two FSE
 * magics.
 */
#include "platform/lzfse/LzfseStream_p.h"

#include "platform/lzfse/Lzvn_p.h"

namespace mivora::compression {

namespace {

constexpr std::uint32_t fseV1Magic = 0x31787662; // "bvx1"
constexpr std::uint32_t fseV2Magic = 0x32787662; // "bvx2"

// An LZVN opcode of two bytes writes at most 271 bytes.
constexpr std::uint64_t lzfseMaxExpansion = 136;

} // namespace

LzfseStream::LzfseStream(Operation operation)
    : BlockStream(operation, blockSize,
        {0x6e787662 /* "bvxn" */, 0x2d787662 /* "bvx-" */, 0x24787662 /* "bvx$" */, "LZVN", "an LZFSE block"})
{ }

std::vector<std::uint8_t> LzfseStream::compressBlock(const std::uint8_t *raw, std::size_t size)
{
    return lzvn::encode(raw, size);
}

bool LzfseStream::sizesValid(std::uint32_t rawSize, std::uint32_t payloadSize) const
{
    // Refuses a raw size that the payload could not produce: 10 payload bytes allow at most 1360.
    // The 64-bit product cannot wrap for large payload sizes.
    return rawSize <= std::uint64_t(payloadSize) * lzfseMaxExpansion;
}

bool LzfseStream::decompressBlock(
    const std::uint8_t *payload, std::size_t payloadSize, std::size_t rawSize, std::vector<std::uint8_t> &out)
{
    return lzvn::decode(payload, payloadSize, rawSize, out);
}

std::string LzfseStream::unknownElement(std::uint32_t magic) const
{
    if (magic == fseV1Magic || magic == fseV2Magic)
        return "LZFSE block entropy-coded with FSE (bvx1/bvx2): not supported";
    return BlockStream::unknownElement(magic);
}

} // namespace mivora::compression
