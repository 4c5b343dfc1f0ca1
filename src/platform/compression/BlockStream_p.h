#pragma once

#include "platform/compression/CompressionStream_p.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mivora::compression {

// A stream of framed blocks ("bv41", "bvxn", …): the part that LZ4 and LZFSE
// share. Encoding cuts the input into blocks of at most `blockSize` bytes;
// decoding reads one element (block or end marker) at a time. Output waits
// in one queue until the caller has room; decoded output stays readable as
// the history that matches of later blocks reach back into (the last 64 KiB).
class BlockStream : public Stream
{
public:
    Status process(bool finalize) override;

    // Matches reach at most this far back.
    static constexpr std::size_t historySize = 65536;

protected:
    BlockStream(Operation operation, std::size_t blockSize);

    // Appends the framed block of `size` raw bytes (1 to blockSize) to `out`.
    virtual void encodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out) = 0;
    // Appends the end marker to `out`.
    virtual void encodeEnd(std::vector<std::uint8_t> &out) = 0;

    struct Step
    {
        enum Kind { needMore, block, end, error } kind;
        // The element's size: bytes read (block, end), or at least needed (needMore).
        std::size_t size = 0;
    };
    // Reads the element at the start of `in`: needs more bytes, or appends a
    // block's raw bytes to `out` (whose earlier bytes are the history), or
    // reads the end marker, or fails (after fail()).
    virtual Step decodeElement(const std::uint8_t *in, std::size_t available, std::vector<std::uint8_t> &out)
        = 0;
    Step error(std::string text)
    {
        fail(std::move(text));
        return {Step::error};
    }

    static std::uint32_t load32(const std::uint8_t *p)
    {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
    }
    static void append32(std::vector<std::uint8_t> &out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(value >> (8 * i)));
    }

private:
    Status encode(bool finalize);
    Status decode();
    // Hands queued output to dst; true when the queue is empty afterwards.
    bool drain();

    Operation m_operation;
    std::size_t m_blockSize;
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
