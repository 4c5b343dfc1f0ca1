#pragma once

// LZVN, the byte-oriented LZ77 code of LZFSE's small blocks. Each opcode
// carries up to a few literal bytes, then a match (length, distance; the
// distance may be the previous one). A block ends with the end-of-stream
// opcode and seven zero bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mivora::lzvn {

// The LZVN form of `size` bytes, end marker included; its matches stay
// inside the block (distances up to 65,535).
std::vector<std::uint8_t> encode(const std::uint8_t *raw, std::size_t size);

// Decodes the block `in` (`size` bytes) until `rawSize` bytes are appended to
// `out`; earlier bytes of `out` are the output before the block, which
// matches may reach. False (with `out` as it was) when the block is corrupt:
// an undefined opcode, a match before the start of the output or further than
// 65,535 back, input that ends early, or more output than `rawSize`.
bool decode(const std::uint8_t *in, std::size_t size, std::size_t rawSize, std::vector<std::uint8_t> &out);

} // namespace mivora::lzvn
