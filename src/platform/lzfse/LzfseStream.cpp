#include "platform/lzfse/LzfseStream_p.h"

#include "platform/lzfse/Lzvn_p.h"

#include <algorithm>

namespace mivora::compression {

namespace {

constexpr std::uint32_t endMagic = 0x24787662; // "bvx$"
constexpr std::uint32_t storedMagic = 0x2d787662; // "bvx-"
constexpr std::uint32_t fseV1Magic = 0x31787662; // "bvx1"
constexpr std::uint32_t fseV2Magic = 0x32787662; // "bvx2"
constexpr std::uint32_t lzvnMagic = 0x6e787662; // "bvxn"

// An LZVN opcode of two bytes writes at most 271 bytes.
constexpr std::uint64_t maxExpansion = 136;

} // namespace

LzfseStream::LzfseStream(Operation operation)
    : BlockStream(operation, blockSize)
{ }

void LzfseStream::encodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out)
{
    const std::vector<std::uint8_t> payload = lzvn::encode(raw, size);
    if (payload.size() + 4 < size) {
        append32(out, lzvnMagic);
        append32(out, std::uint32_t(size));
        append32(out, std::uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    } else {
        append32(out, storedMagic);
        append32(out, std::uint32_t(size));
        out.insert(out.end(), raw, raw + size);
    }
}

void LzfseStream::encodeEnd(std::vector<std::uint8_t> &out)
{
    append32(out, endMagic);
}

BlockStream::Step LzfseStream::decodeElement(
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
    case lzvnMagic: {
        if (available < 12)
            return {Step::needMore, 12};
        const std::uint32_t rawSize = load32(in + 4);
        const std::uint32_t payloadSize = load32(in + 8);
        if (rawSize > std::uint64_t(payloadSize) * maxExpansion)
            return error("LZVN block sizes out of range");
        const std::size_t size = 12 + std::size_t(payloadSize);
        if (available < size)
            return {Step::needMore, size};
        if (!lzvn::decode(in + 12, payloadSize, rawSize, out))
            return error("LZVN block is corrupt");
        return {Step::block, size};
    }
    case fseV1Magic:
    case fseV2Magic:
        return error("LZFSE block entropy-coded with FSE (bvx1/bvx2): not supported");
    default:
        return error("not an LZFSE block");
    }
}

} // namespace mivora::compression
