#pragma once

#include "platform/compression/BlockStream_p.h"

namespace mivora::compression {

// LZ4 in the platform's block framing. Each element starts with a 4-byte magic:
//   "bv41" raw size (u32 LE), payload size (u32 LE), one LZ4 block
//   "bv4-" raw size (u32 LE), the raw bytes
//   "bv4$" end of the stream
// A block's matches may reach into the 64 KiB of output before it. Written
// blocks are independent and stored when LZ4 does not make them smaller.
class Lz4BlockStream : public BlockStream
{
public:
    explicit Lz4BlockStream(Operation operation);

    static constexpr std::size_t blockSize = 64 * 1024;

protected:
    std::vector<std::uint8_t> compressBlock(const std::uint8_t *raw, std::size_t size) override;
    bool sizesValid(std::uint32_t rawSize, std::uint32_t payloadSize) const override;
    bool decompressBlock(const std::uint8_t *payload, std::size_t payloadSize, std::size_t rawSize,
        std::vector<std::uint8_t> &out) override;
};

} // namespace mivora::compression
