#pragma once

#include "platform/compression/BlockStream_p.h"

namespace mivora::compression {

// LZFSE: a sequence of blocks, each starting with a 4-byte magic:
//   "bvx-" raw size (u32 LE), the raw bytes
//   "bvxn" raw size (u32 LE), payload size (u32 LE), an LZVN block
//   "bvx1", "bvx2" blocks entropy-coded with FSE
//   "bvx$" end of the stream
// Written streams hold LZVN blocks, or stored blocks where LZVN does not make
// a block smaller. Reading an FSE block is an error ("bvx1"/"bvx2": the
// entropy-coded kinds are not read here).
class LzfseStream : public BlockStream
{
public:
    explicit LzfseStream(Operation operation);

    static constexpr std::size_t blockSize = 64 * 1024;

protected:
    std::vector<std::uint8_t> compressBlock(const std::uint8_t *raw, std::size_t size) override;
    bool sizesValid(std::uint32_t rawSize, std::uint32_t payloadSize) const override;
    bool decompressBlock(const std::uint8_t *payload, std::size_t payloadSize, std::size_t rawSize,
        std::vector<std::uint8_t> &out) override;
    std::string unknownElement(std::uint32_t magic) const override;
};

} // namespace mivora::compression
