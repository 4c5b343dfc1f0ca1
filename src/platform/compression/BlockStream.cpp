/*
 * Turns raw bytes into framed blocks and back, leaving the block codec to a subclass. Encoding and
 * decoding are loops of the same shape: hand out queued output first, stop if the caller's buffer
 * is full, then turn the next piece of input into more output. Input that does not yet make a
 * whole block or element waits in m_pending until the next call. Once the end marker is written or
 * read and the queue is handed out, process() reports the end.
 */
#include "platform/compression/BlockStream_p.h"

#include <algorithm>
#include <cstring>

namespace mivora::compression {

namespace {

// Handed-out output is dropped in steps of at least this much.
constexpr std::size_t trimStep = 256 * 1024;

std::uint32_t load32(const std::uint8_t *p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of `p` matters.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

void append32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace

BlockStream::BlockStream(Operation operation, std::size_t blockSize, Framing framing)
    : m_operation(operation)
    , m_blockSize(blockSize)
    , m_framing(framing)
{ }

std::string BlockStream::unknownElement(std::uint32_t) const
{
    return std::string("not ") + m_framing.element;
}

void BlockStream::encodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out)
{
    const std::vector<std::uint8_t> payload = compressBlock(raw, size);
    // A compressed element has a 12-byte header and a stored one 8, so compression must save more
    // than 4 bytes. For 100 raw bytes, a payload of 95 gives 107 bytes against 108 and is used;
    // one of 96 would only tie, so the block is stored.
    if (!payload.empty() && payload.size() + 4 < size) {
        append32(out, m_framing.compressedMagic);
        append32(out, std::uint32_t(size));
        append32(out, std::uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    } else {
        append32(out, m_framing.storedMagic);
        append32(out, std::uint32_t(size));
        out.insert(out.end(), raw, raw + size);
    }
}

BlockStream::Step BlockStream::decodeElement(
    const std::uint8_t *in, std::size_t available, std::vector<std::uint8_t> &out)
{
    // The size in a needMore step is a lower bound that grows as more is known: the magic, then
    // the header, then the whole element.
    if (available < 4)
        return {Step::needMore, 4};
    const std::uint32_t magic = load32(in);
    if (magic == m_framing.endMagic)
        return {Step::end, 4};
    if (magic == m_framing.storedMagic) {
        if (available < 8)
            return {Step::needMore, 8};
        const std::size_t size = 8 + std::size_t(load32(in + 4));
        if (available < size)
            return {Step::needMore, size};
        out.insert(out.end(), in + 8, in + size);
        return {Step::block, size};
    }
    if (magic != m_framing.compressedMagic)
        return error(unknownElement(magic));
    if (available < 12)
        return {Step::needMore, 12};
    const std::uint32_t rawSize = load32(in + 4);
    const std::uint32_t payloadSize = load32(in + 8);
    // Checked before waiting for the payload, so a header with bad sizes fails at once instead of
    // gathering input for it.
    if (!sizesValid(rawSize, payloadSize))
        return error(std::string(m_framing.codec) + " block sizes out of range");
    const std::size_t size = 12 + std::size_t(payloadSize);
    if (available < size)
        return {Step::needMore, size};
    const std::size_t start = out.size();
    if (!decompressBlock(in + 12, payloadSize, rawSize, out)) {
        // Drops whatever the codec appended before it failed; the earlier bytes, which are the
        // history, stay.
        out.resize(start);
        return error(std::string(m_framing.codec) + " block is corrupt");
    }
    return {Step::block, size};
}

Status BlockStream::process(bool finalize)
{
    // A failure is final: later calls touch neither input nor output.
    if (m_failed)
        return Status::error;
    return m_operation == Operation::encode ? encode(finalize) : decode();
}

bool BlockStream::drain()
{
    const std::size_t count = std::min(m_queue.size() - m_handedOut, dstSize);
    if (count) {
        std::memcpy(dst, m_queue.data() + m_handedOut, count);
        dst += count;
        dstSize -= count;
        m_handedOut += count;
    }
    const std::size_t keep = m_operation == Operation::decode ? historySize : 0;
    // Erasing moves all the bytes behind, so it is done in large steps. Decoding waits until 65536
    // + 262144 = 327680 bytes are handed out, then drops 262144 and keeps 65536 as history.
    // Encoding needs no history and also clears the queue whenever it is fully handed out.
    if (m_handedOut >= keep + trimStep || (keep == 0 && m_handedOut == m_queue.size())) {
        const std::size_t drop = m_handedOut - keep;
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(drop));
        m_handedOut -= drop;
    }
    return m_handedOut == m_queue.size();
}

Status BlockStream::encode(bool finalize)
{
    for (;;) {
        if (!drain())
            return Status::ok;
        if (m_ended)
            return Status::end;
        // With nothing gathered, a full block is encoded straight from the caller's buffer,
        // without a copy.
        if (m_pending.empty() && srcSize >= m_blockSize) {
            encodeBlock(src, m_blockSize, m_queue);
            src += m_blockSize;
            srcSize -= m_blockSize;
            continue;
        }
        // Takes no more than fills the block: with a block size of 100, 30 bytes pending and 200
        // offered, it takes 70.
        const std::size_t take = std::min(srcSize, m_blockSize - m_pending.size());
        m_pending.insert(m_pending.end(), src, src + take);
        src += take;
        srcSize -= take;
        if (m_pending.size() == m_blockSize) {
            encodeBlock(m_pending.data(), m_pending.size(), m_queue);
            m_pending.clear();
            continue;
        }
        // A short block is written only at the end, as more input may still fill it.
        if (!finalize)
            return Status::ok;
        if (!m_pending.empty()) {
            encodeBlock(m_pending.data(), m_pending.size(), m_queue);
            m_pending.clear();
        }
        append32(m_queue, m_framing.endMagic);
        // The loop goes round once more to hand out the marker; the end is reported only after
        // that.
        m_ended = true;
    }
}

Status BlockStream::decode()
{
    for (;;) {
        if (!drain())
            return Status::ok;
        if (m_ended)
            return Status::end;
        Step step {Step::needMore};
        if (m_pending.empty()) {
            step = decodeElement(src, srcSize, m_queue);
            if (step.kind == Step::needMore) {
                // The element is not all here: keep what there is of it.
                m_pending.assign(src, src + srcSize);
                src += srcSize;
                srcSize = 0;
                return Status::ok;
            }
            // On an error step.size is 0 and the input stays where it is.
            if (step.kind != Step::error) {
                src += step.size;
                srcSize -= step.size;
            }
        } else {
            for (;;) {
                step = decodeElement(m_pending.data(), m_pending.size(), m_queue);
                if (step.kind != Step::needMore || srcSize == 0)
                    break;
                // Only as much as the element needs, so that no later input is copied.
                const std::size_t wanted = std::max(step.size, m_pending.size() + 1) - m_pending.size();
                // With only a stored element's magic pending, 8 bytes are needed, so 4 are taken;
                // if the header then says 5 raw bytes, the element is 13 long and 5 more are
                // taken. The `+ 1` above ensures that each round asks for at least one byte.
                const std::size_t more = std::min(srcSize, wanted);
                m_pending.insert(m_pending.end(), src, src + more);
                src += more;
                srcSize -= more;
            }
            if (step.kind == Step::needMore)
                return Status::ok;
            // No byte beyond the element was gathered, so this empties m_pending and the next
            // element is read from `src` directly again.
            if (step.kind != Step::error)
                m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(step.size));
        }
        if (step.kind == Step::error) {
            // Output of earlier elements has already been handed out, since drain() had to empty
            // the queue before this one was read.
            m_failed = true;
            return Status::error;
        }
        if (step.kind == Step::end)
            m_ended = true;
    }
}

} // namespace mivora::compression
