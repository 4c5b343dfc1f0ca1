// libFuzzer target of the LZ4-block and LZFSE streams (built with clang,
// AddressSanitizer and UBSan; see tests/CMakeLists.txt). The first byte of an
// input picks the algorithm, the output buffer size and where the input is cut
// in two pieces; the rest is decoded, and it must also come back unchanged
// from a round trip through the encoder.
#include "platform/compression/CompressionStream_p.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace mivora::compression;

namespace {

// Runs the stream over `input` (handed over in two pieces) until it ends,
// fails or stops making progress; the output, or nothing.
bool run(Operation operation, Algorithm algorithm, const std::uint8_t *input, std::size_t size,
    std::size_t cut, std::size_t bufferSize, std::vector<std::uint8_t> &output)
{
    const std::unique_ptr<Stream> stream = Stream::create(operation, algorithm);
    if (!stream)
        std::abort();
    std::vector<std::uint8_t> buffer(bufferSize);
    std::size_t given = cut < size ? cut : size;
    stream->src = input;
    stream->srcSize = given;
    for (;;) {
        stream->dst = buffer.data();
        stream->dstSize = buffer.size();
        const std::size_t before = stream->srcSize;
        const Status status = stream->process(operation == Operation::encode && given == size);
        output.insert(output.end(), buffer.begin(), buffer.end() - std::ptrdiff_t(stream->dstSize));
        if (status == Status::end)
            return true;
        if (status == Status::error)
            return false;
        const bool progress = stream->srcSize != before || stream->dstSize != buffer.size();
        if (!progress) {
            if (given == size)
                return false; // the input ends before the stream does
            stream->src = input + given;
            stream->srcSize = size - given;
            given = size;
        }
        if (output.size() > (std::size_t(1) << 28))
            std::abort(); // no block may expand this far
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const Algorithm algorithm = selector & 1 ? Algorithm::lz4 : Algorithm::lzfse;
    const std::size_t bufferSize = 1 + std::size_t(selector >> 1 & 7) * 1021;
    const std::size_t cut = std::size_t(selector >> 4) * 37;
    ++data;
    --size;

    std::vector<std::uint8_t> decoded;
    run(Operation::decode, algorithm, data, size, cut, bufferSize, decoded);

    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> unpacked;
    if (!run(Operation::encode, algorithm, data, size, cut, bufferSize, packed)
        || !run(Operation::decode, algorithm, packed.data(), packed.size(), cut, bufferSize, unpacked)
        || unpacked != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    return 0;
}
