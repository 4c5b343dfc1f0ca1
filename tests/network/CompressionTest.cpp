// Compression: round trips of every algorithm around the buffer sizes, the
// formats on the wire, streams written by hand for every LZVN opcode and for
// matches across blocks, and cut, corrupt and oversized input.
#include "network/Compression.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

using namespace mivora;

namespace {

const CompressionAlgorithm algorithms[] = {CompressionAlgorithm::lz4, CompressionAlgorithm::zlib,
    CompressionAlgorithm::lzma, CompressionAlgorithm::lzfse};

// The enumerator's number is the index, so the names have to follow the order of the enum, from
// lz4 at 0 to lzfse at 3.
const char *nameOf(CompressionAlgorithm algorithm)
{
    static const char *const names[] = {"lz4", "zlib", "lzma", "lzfse"};
    return names[int(algorithm)];
}

// The fixed seed gives the same bytes on each run. They hardly compress, which brings out the
// stored block forms.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Text with repeats near and far, so that every match length and distance form appears.
QByteArray text(qsizetype size)
{
    QByteArray bytes;
    QRandomGenerator generator(7);
    while (bytes.size() < size) {
        if (bytes.size() > 64 && generator.bounded(3) == 0) {
            // Copies 4 to 303 bytes from an earlier place, fewer where the text ends first. The
            // fixed seed makes a shorter text the beginning of a longer one.
            const qsizetype from = generator.bounded(bytes.size() - 8);
            bytes += bytes.mid(from, 4 + generator.bounded(300));
        } else {
            bytes += QByteArray("word ") + QByteArray::number(generator.bounded(1000)) + ' ';
        }
    }
    bytes.truncate(size);
    return bytes;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

// Lowest byte first: u32(13) gives 0D 00 00 00.
QByteArray u32(quint32 value)
{
    return bytes({int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF), int(value >> 24)});
}

// The error kind a call throws; nothing when it returns.
std::optional<CompressionError::Kind> failure(const std::function<void()> &call)
{
    try {
        // Other exceptions are not caught, so they fail the test instead of passing for a decoding
        // error.
        call();
    } catch (const CompressionError &e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(CompressionTest, roundTripsAroundBufferSizes)
{
    const qsizetype sizes[] = {1, 7, 4095, 4096, 4097, 8192, 65535, 65536, 65537, 200'000};
    for (const CompressionAlgorithm algorithm : algorithms) {
        for (const qsizetype size : sizes) {
            for (const QByteArray &data : {text(size), randomBytes(size, quint32(size))}) {
                SCOPED_TRACE(testing::Message() << nameOf(algorithm) << " " << size);
                const std::optional<QByteArray> packed = compress(data, algorithm);
                ASSERT_TRUE(packed);
                EXPECT_EQ(decompress(*packed, algorithm), data);
                // Output that fills the buffer exactly, and a buffer of one byte.
                EXPECT_EQ(decompress(*packed, algorithm, data.size()), data);
                // The buffer size must not show in the result: packing with a buffer of exactly
                // the packed size gives the same bytes.
                EXPECT_EQ(compress(data, algorithm, packed->size()), packed);
                // A one-byte buffer yields at most one byte per pass, so this is limited to the
                // five sizes up to 4097.
                if (size <= 4097) {
                    EXPECT_EQ(decompress(*packed, algorithm, 1), data);
                }
            }
        }
    }
    const QByteArray sample = text(10'000);
    EXPECT_LT(compress(sample, CompressionAlgorithm::lzfse)->size(), sample.size() / 2);
    // With no algorithm given, decompress reads an lzfse stream.
    EXPECT_EQ(decompress(*compress(sample, CompressionAlgorithm::lzfse)), sample);
}

TEST(CompressionTest, formatsOnTheWire)
{
    const QByteArray data = text(100'000);
    const QByteArray lz4 = *compress(data, CompressionAlgorithm::lz4);
    // Blocks open with a four-character mark: bv41 and bvxn hold compressed data, bv4- and bvx-
    // hold stored bytes, and bv4$ and bvx$ end the stream.
    EXPECT_TRUE(lz4.startsWith("bv41")) << lz4.left(4).toStdString();
    EXPECT_TRUE(lz4.endsWith("bv4$"));
    const QByteArray lzfse = *compress(data, CompressionAlgorithm::lzfse);
    EXPECT_TRUE(lzfse.startsWith("bvxn")) << lzfse.left(4).toStdString();
    EXPECT_TRUE(lzfse.endsWith("bvx$"));
    EXPECT_TRUE(compress(data, CompressionAlgorithm::lzma)->startsWith(bytes({0xFD, '7', 'z', 'X', 'Z', 0})));
    // Incompressible blocks are stored.
    EXPECT_TRUE(compress(randomBytes(1000, 3), CompressionAlgorithm::lzfse)->startsWith("bvx-"));
    EXPECT_TRUE(compress(randomBytes(1000, 3), CompressionAlgorithm::lz4)->startsWith("bv4-"));

    // Raw DEFLATE: no zlib header; a fixed-Huffman block made elsewhere reads.
    EXPECT_NE(compress(data, CompressionAlgorithm::zlib)->at(0), char(0x78));
    EXPECT_EQ(decompress(bytes({0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x07, 0x00}), CompressionAlgorithm::zlib),
        QByteArray("hello"));
}

TEST(CompressionTest, handWrittenStreams)
{
    const struct
    {
        const char *name;
        QByteArray lzvn; // payload of one "bvxn" block after a stored "abcdefgh"
        QByteArray out; // the block's bytes
    } blocks[] = {
        {"literals small and large", bytes({0xE3, 'x', 'y', 'z'}) + bytes({0xE0, 0x01}) + QByteArray(17, 'q'),
            "xyz" + QByteArray(17, 'q')},
        {"sml_d with a literal, then sml_m and lrg_m", bytes({0x48, 0x09, 'x', 0xF2, 0xF0, 0x00}),
            "xabcdefghxabcdefghxabcd"},
        {"med_d", bytes({0xA8, 0x25, 0x00, 'k'}), "kabcd"},
        {"lrg_d reaching the history, then pre_d", bytes({0x0F, 0x08, 0x00, 0x46, '!'}), "abcd!fgh"},
        {"overlapping match and nops", bytes({0xE1, 'z', 0x0E, 0x16, 0x27, 0x01, 0x00}), "zzzzzzzz"},
    };
    // Eight bytes stored ahead of each block, so that matches have something to reach back to. In
    // med_d the output after the k repeats abcd from 9 bytes back, across the block border.
    const QByteArray history = "abcdefgh";
    for (const auto &b : blocks) {
        SCOPED_TRACE(b.name);
        const QByteArray payload = b.lzvn + bytes({0x06, 0, 0, 0, 0, 0, 0, 0});
        // A stored block carries its size alone; a compressed one carries the output size and then
        // the payload size, which includes the eight closing bytes. For med_d that is 5 and 4 + 8
        // = 12.
        const QByteArray stream = "bvx-" + u32(8) + history + "bvxn" + u32(quint32(b.out.size()))
            + u32(quint32(payload.size())) + payload + "bvx$";
        EXPECT_EQ(decompress(stream), history + b.out);
    }

    // LZ4: the second block's match reaches into the first block.
    const QByteArray lz4Block = bytes({0x04, 0x08, 0x00, 0x50}) + "12345";
    const QByteArray lz4
        = "bv4-" + u32(8) + history + "bv41" + u32(13) + u32(quint32(lz4Block.size())) + lz4Block + "bv4$";
    EXPECT_EQ(decompress(lz4, CompressionAlgorithm::lz4), history + history + "12345");
}

TEST(CompressionTest, cutCorruptAndOversizedInputFails)
{
    using enum CompressionError::Kind;
    const QByteArray data = text(20'000);
    for (const CompressionAlgorithm algorithm : algorithms) {
        SCOPED_TRACE(nameOf(algorithm));
        const QByteArray packed = *compress(data, algorithm);
        // Even the loss of the last byte has to be an error: a stream that stops before its end
        // must not pass for shorter data.
        for (const qsizetype cut :
            {qsizetype(1), qsizetype(3), qsizetype(13), packed.size() / 2, packed.size() - 1})
            EXPECT_EQ(failure([&] { decompress(packed.left(cut), algorithm); }), processError) << cut;
        EXPECT_EQ(failure([&] { decompress("plain text, not compressed", algorithm); }), processError);
        // Bytes changed anywhere: an error or some output, never a crash or a hang.
        for (int i = 0; i < 200; ++i) {
            QByteArray damaged = packed;
            // Flips one bit, going through the eight in turn, at a random place that changes from
            // run to run. The result is ignored, since damaged data may still decode.
            damaged[QRandomGenerator::global()->bounded(damaged.size())] ^= char(1 << (i % 8));
            (void)failure([&] { decompress(damaged, algorithm); });
        }
    }

    // The header claims 4,294,967,280 bytes of output from 4 bytes of payload; such a claim has to
    // end in an error.
    const QByteArray hugeRaw = u32(0xFFFFFFF0) + u32(4) + bytes({0, 0, 0, 0});
    EXPECT_EQ(failure([&] { decompress("bv41" + hugeRaw, CompressionAlgorithm::lz4); }), processError);
    EXPECT_EQ(failure([&] { decompress("bvxn" + hugeRaw); }), processError);
    // Here just 13 bytes follow the claimed size.
    EXPECT_EQ(failure([&] { decompress("bvx-" + u32(0xFFFFFFF0) + "only a little"); }), processError);
    // A match before the start of the output.
    EXPECT_EQ(failure([&] {
        // This is the first block, so no output exists yet for the match to copy from.
        decompress("bvxn" + u32(3) + u32(3) + bytes({0x0F, 0x01, 0x00}) + "bvx$");
    }),
        processError);

    // FSE-coded blocks are refused with their reason.
    try {
        // Not done through failure(), which returns the kind alone; the reason text is checked
        // here too.
        decompress("bvx2" + QByteArray(64, '\0'));
        FAIL() << "no error";
    } catch (const CompressionError &e) {
        EXPECT_EQ(e.kind(), processError);
        EXPECT_TRUE(e.reason().contains("FSE")) << e.reason().toStdString();
    }
}

TEST(CompressionTest, emptyInputAndBuffers)
{
    using enum CompressionError::Kind;
    // Without an algorithm compress hands the data back as it is, empty or not; the emptyData
    // error comes from the calls that name one.
    EXPECT_EQ(compress(QByteArray()), QByteArray());
    EXPECT_EQ(compress(QByteArray("as is")), QByteArray("as is"));
    for (const CompressionAlgorithm algorithm : algorithms) {
        EXPECT_EQ(failure([&] { compress(QByteArray(), algorithm); }), emptyData);
        EXPECT_EQ(failure([&] { decompress(QByteArray(), algorithm); }), emptyData);
        EXPECT_EQ(failure([&] { compress("x", algorithm, 0); }), initError);
    }
    EXPECT_EQ(CompressionError::emptyData().localizedDescription(),
        "The error received when trying to compress/decompress empty data (when length equals zero).");
}

TEST(CompressionTest, sizeCheckWithZlib)
{
    const QByteArray repeated(10'000, 'a');
    try {
        // This form measures the size after compression and compares it with the limit. When it
        // fits, the original bytes are returned, not the compressed ones.
        compress(repeated, quint64(10));
        FAIL() << "no error";
    } catch (const CompressionError &e) {
        EXPECT_EQ(e.kind(), CompressionError::Kind::compressionFailed);
        EXPECT_EQ(e.localizedDescription(), "Compressed size is bigger than maxSize");
    }
    EXPECT_EQ(compress(repeated, quint64(1'000'000)), repeated);
    // Three random bytes cannot shrink, and empty data has nothing to shrink. Both report a
    // compressed size of 0, however much room the limit leaves.
    for (const QByteArray &data : {randomBytes(3, 1), QByteArray()}) {
        try {
            compress(data, quint64(1'000'000));
            FAIL() << "no error";
        } catch (const CompressionError &e) {
            EXPECT_EQ(e.localizedDescription(), "compressed size is 0");
        }
    }
}
