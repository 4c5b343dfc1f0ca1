/*
 * Puts zlib, liblzma and the two block codecs behind one stream interface, and compresses whole
 * buffers through it. The caller sets src, srcSize, dst and dstSize and calls process(), which
 * moves them past what was read and written; ok means call again with more input or room. The two
 * library wrappers can fail to initialise, so create() checks them and gives null rather than a
 * stream that cannot work.
 */
#include "platform/compression/CompressionStream_p.h"

#include "platform/compression/Lz4BlockStream_p.h"
#include "platform/lzfse/LzfseStream_p.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace mivora::compression {

namespace {

// zlib counts in unsigned int; larger buffers go in pieces.
constexpr std::size_t zlibChunk = UINT_MAX;
// The platform's level for zlib, and the xz preset.
constexpr int zlibLevel = 5;
constexpr std::uint32_t xzPreset = 6;
// An xz stream may ask for a larger dictionary than this (preset 9 needs
// 65 MiB to read); it is refused rather than allocated.
constexpr std::uint64_t xzMemoryLimit = 128ull * 1024 * 1024;

class ZlibStream : public Stream
{
public:
    explicit ZlibStream(Operation operation)
        : m_operation(operation)
    {
        // Negative window bits select raw deflate data, without the zlib header and checksum; both
        // directions must agree on this.
        const int status = operation == Operation::encode
            ? deflateInit2(&m_stream, zlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
            : inflateInit2(&m_stream, -MAX_WBITS);
        // The destructor ends the zlib state only if this succeeded.
        m_ready = status == Z_OK;
    }
    ~ZlibStream() override
    {
        if (!m_ready)
            return;
        if (m_operation == Operation::encode)
            deflateEnd(&m_stream);
        else
            inflateEnd(&m_stream);
    }
    bool ready() const { return m_ready; }

    Status process(bool finalize) override
    {
        const uInt in = uInt(std::min(srcSize, zlibChunk));
        const uInt out = uInt(std::min(dstSize, zlibChunk));
        m_stream.next_in = const_cast<Bytef *>(src);
        m_stream.avail_in = in;
        m_stream.next_out = dst;
        m_stream.avail_out = out;
        // Z_FINISH may go only with the last of the input. For 5 GiB with `finalize`, the first
        // call offers 4294967295 bytes with Z_NO_FLUSH; once those are read, the remaining
        // 1073741825 go with Z_FINISH.
        const bool lastPiece = in == srcSize;
        const int status = m_operation == Operation::encode
            ? deflate(&m_stream, finalize && lastPiece ? Z_FINISH : Z_NO_FLUSH)
            : inflate(&m_stream, Z_NO_FLUSH);
        // zlib leaves the unread count in avail_in, so the difference is what it consumed; the
        // output works the same way.
        src += in - m_stream.avail_in;
        srcSize -= in - m_stream.avail_in;
        dst += out - m_stream.avail_out;
        dstSize -= out - m_stream.avail_out;
        switch (status) {
        case Z_STREAM_END:
            return Status::end;
        case Z_OK:
        case Z_BUF_ERROR: // no progress possible now
            return Status::ok;
        default:
            // zlib does not set a message for every failure, hence the fallback text.
            return fail(m_stream.msg ? m_stream.msg : "zlib failed");
        }
    }

private:
    Operation m_operation;
    z_stream m_stream {};
    bool m_ready = false;
};

class LzmaStream : public Stream
{
public:
    explicit LzmaStream(Operation operation)
    {
        // Encoding writes the .xz container with a CRC64 check; decoding gets the memory limit,
        // and exceeding it comes back as LZMA_MEMLIMIT_ERROR in process().
        const lzma_ret status = operation == Operation::encode
            ? lzma_easy_encoder(&m_stream, xzPreset, LZMA_CHECK_CRC64)
            : lzma_stream_decoder(&m_stream, xzMemoryLimit, 0);
        m_ready = status == LZMA_OK;
    }
    // Needs no ready test: lzma_end() accepts a stream that was only set to LZMA_STREAM_INIT.
    ~LzmaStream() override { lzma_end(&m_stream); }
    bool ready() const { return m_ready; }

    Status process(bool finalize) override
    {
        // liblzma counts in size_t, so the whole buffer goes in at once, unlike with zlib.
        m_stream.next_in = src;
        m_stream.avail_in = srcSize;
        m_stream.next_out = dst;
        m_stream.avail_out = dstSize;
        const lzma_ret status = lzma_code(&m_stream, finalize ? LZMA_FINISH : LZMA_RUN);
        src = m_stream.next_in;
        srcSize = m_stream.avail_in;
        dst = m_stream.next_out;
        dstSize = m_stream.avail_out;
        switch (status) {
        case LZMA_STREAM_END:
            return Status::end;
        case LZMA_OK:
        case LZMA_BUF_ERROR: // no progress possible now
            return Status::ok;
        case LZMA_MEMLIMIT_ERROR:
            return fail("xz stream needs more memory than allowed");
        default:
            return fail("xz stream is corrupt or not xz");
        }
    }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_ready = false;
};

} // namespace

Stream::~Stream() = default;

// Returns the error status so that a caller can record the text and leave in one statement.
Status Stream::fail(std::string text)
{
    m_errorText = std::move(text);
    return Status::error;
}

std::unique_ptr<Stream> Stream::create(Operation operation, Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::zlib: {
        auto stream = std::make_unique<ZlibStream>(operation);
        return stream->ready() ? std::move(stream) : nullptr;
    }
    case Algorithm::lzma: {
        auto stream = std::make_unique<LzmaStream>(operation);
        return stream->ready() ? std::move(stream) : nullptr;
    }
    case Algorithm::lz4:
        return std::make_unique<Lz4BlockStream>(operation);
    case Algorithm::lzfse:
        return std::make_unique<LzfseStream>(operation);
    }
    // Reached only by a value outside the enumerators above.
    return nullptr;
}

// Returns the number of bytes written, or 0 for empty input, no room, an encoder error or a result
// that does not fit. After a 0, dst may already hold part of the output.
std::size_t encodeBuffer(
    std::uint8_t *dst, std::size_t dstSize, const std::uint8_t *src, std::size_t srcSize, Algorithm algorithm)
{
    if (srcSize == 0 || dstSize == 0)
        return 0;
    std::unique_ptr<Stream> stream = Stream::create(Operation::encode, algorithm);
    if (!stream)
        return 0;
    stream->src = src;
    stream->srcSize = srcSize;
    stream->dst = dst;
    stream->dstSize = dstSize;
    for (;;) {
        const std::size_t room = stream->dstSize;
        const std::size_t input = stream->srcSize;
        // All the input is there from the start, so every call asks to finish.
        switch (stream->process(true)) {
        case Status::end:
            // What was offered less what is left: with 1000 bytes of room and 940 remaining, the
            // result is 60.
            return dstSize - stream->dstSize;
        case Status::error:
            return 0;
        case Status::ok:
            // Out of room (or stuck): it does not fit.
            if (stream->dstSize == 0 || (stream->dstSize == room && stream->srcSize == input))
                return 0;
            // Progress was made and room is left, as when zlib has taken one piece of a larger
            // buffer, so go on.
            break;
        }
    }
}

} // namespace mivora::compression
