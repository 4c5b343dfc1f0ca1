#pragma once

#include "platform/compression/CompressionStream_p.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mivora::compression {

// A stream of framed blocks: the part that LZ4 and LZFSE share. Each element
// starts with a 4-byte magic (u32 LE):
//   compressed: raw size (u32 LE), payload size (u32 LE), the codec's block
//   stored:     raw size (u32 LE), the raw bytes
//   end:        nothing more
// Encoding cuts the input into blocks of at most `blockSize` bytes and stores
// a block the codec does not make smaller; decoding reads one element at a
// time. Output waits in one queue until the caller has room; decoded output
// stays readable as the history that matches of later blocks reach back into
// (the last 64 KiB).
class BlockStream : public Stream
{
public:
    Status process(bool finalize) override;

    // Matches reach at most this far back.
    static constexpr std::size_t historySize = 65536;

protected:
    struct Framing
    {
        std::uint32_t compressedMagic;
        std::uint32_t storedMagic;
        std::uint32_t endMagic;
        // Names in error texts: the block codec ("LZ4") and the stream ("an LZ4 block").
        const char *codec;
        const char *element;
    };

    BlockStream(Operation operation, std::size_t blockSize, Framing framing);

    // The codec's block for `size` raw bytes (1 to blockSize); empty when it has none.
    virtual std::vector<std::uint8_t> compressBlock(const std::uint8_t *raw, std::size_t size) = 0;
    // Whether a compressed element's sizes are ones the codec can hold.
    virtual bool sizesValid(std::uint32_t rawSize, std::uint32_t payloadSize) const = 0;
    // Appends the `rawSize` bytes of one block to `out`, whose earlier bytes
    // are the history; false when the block is corrupt.
    virtual bool decompressBlock(const std::uint8_t *payload, std::size_t payloadSize, std::size_t rawSize,
        std::vector<std::uint8_t> &out)
        = 0;
    // The error text for an element with another magic.
    virtual std::string unknownElement(std::uint32_t magic) const;

private:
    struct Step
    {
        enum Kind { needMore, block, end, error } kind;
        // The element's size: bytes read (block, end), or at least needed (needMore).
        std::size_t size = 0;
    };
    // Reads the element at the start of `in`: needs more bytes, or appends a
    // block's raw bytes to `out`, or reads the end marker, or fails (after fail()).
    Step decodeElement(const std::uint8_t *in, std::size_t available, std::vector<std::uint8_t> &out);
    void encodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out);
    Step error(std::string text)
    {
        fail(std::move(text));
        return {Step::error};
    }

private:
    Status encode(bool finalize);
    Status decode();
    // Hands queued output to dst; true when the queue is empty afterwards.
    bool drain();

    Operation m_operation;
    std::size_t m_blockSize;
    Framing m_framing;
    // Output: [history | not yet handed out]; m_handedOut marks the border.
    std::vector<std::uint8_t> m_queue;
    std::size_t m_handedOut = 0;
    // Input kept between calls: a block being gathered (encoding) or an
    // element not yet complete (decoding).
    std::vector<std::uint8_t> m_pending;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace mivora::compression
