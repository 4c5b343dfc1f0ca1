#pragma once

// Streamed compression and decompression with the four algorithms a mobile
// platform's compression library offers, in their formats:
//   lz4    LZ4 blocks framed as "bv41" (compressed), "bv4-" (stored), "bv4$" (end)
//   zlib   raw DEFLATE (RFC 1951: no zlib header, no checksum)
//   lzma   LZMA in the xz container
//   lzfse  LZFSE: "bvxn" (LZVN), "bvx-" (stored), "bvx$" (end) blocks
// Plain C++ on zlib, liblz4 and liblzma; no Qt, so that it can be fuzzed alone.
// Used inside the library only (not exported).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mivora::compression {

// The platform's constants of the algorithms.
enum class Algorithm : int { lz4 = 0x100, zlib = 0x205, lzma = 0x306, lzfse = 0x801 };
enum class Operation { encode, decode };

// What one process step reports: ok (more to do), end (the stream is
// complete and all of its output handed out) or error (the input is not in
// the algorithm's format; final).
enum class Status { ok, end, error };

// One stream of one direction. Point src/srcSize at input and dst/dstSize at
// room for output, then call process(); it consumes input and writes output
// as far as it can and moves the four fields past what it used. Input given
// once stays given: a caller may hand it in pieces. One thread at a time.
class Stream
{
public:
    virtual ~Stream();

    // Nothing when the stream cannot be set up.
    static std::unique_ptr<Stream> create(Operation operation, Algorithm algorithm);

    // `finalize` (encoding only): no input follows what is given; the stream
    // is completed.
    virtual Status process(bool finalize) = 0;

    // Why process() reported an error (for logs); empty otherwise.
    const std::string &errorText() const { return m_errorText; }

    const std::uint8_t *src = nullptr;
    std::size_t srcSize = 0;
    std::uint8_t *dst = nullptr;
    std::size_t dstSize = 0;

protected:
    Stream() = default;
    Status fail(std::string text);

private:
    std::string m_errorText;
};

// Encodes `src` in one call into `dst`; the encoded size, or 0 when it does
// not fit into `dstSize` (or `src` is empty or the algorithm fails).
std::size_t encodeBuffer(std::uint8_t *dst, std::size_t dstSize, const std::uint8_t *src, std::size_t srcSize,
    Algorithm algorithm);

} // namespace mivora::compression
