/*
 * Packs and unpacks byte arrays in four formats and names the ways this can fail. The overloads
 * that take an algorithm, and the plain decompress(), are thin fronts for transform(), which
 * drives a platform stream through one reused buffer. The size check instead encodes once into a
 * flat buffer and keeps just the resulting size. lzfseDecodedSize() runs no decoder: it walks from
 * block header to block header.
 */
#include "network/Compression.h"

#include "logging/LogEvent.h"
#include "platform/compression/CompressionStream_p.h"

#include <memory>
#include <vector>

namespace mivora {

CompressionError::CompressionError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind)
{ }

CompressionError CompressionError::savingFailed(std::exception_ptr error)
{
    // The text is composed first, because the next line moves the error away.
    CompressionError result(Kind::savingFailed, QStringLiteral("Error saving file: ") + describeError(error));
    result.m_error = std::move(error);
    return result;
}

CompressionError CompressionError::invalidFilePath(QString path)
{
    CompressionError result(Kind::invalidFilePath, QStringLiteral("Invalid file path ") + path);
    result.m_text = std::move(path);
    return result;
}

CompressionError CompressionError::compressionFailed(QString text)
{
    // Copied into the description here, then moved into the text field, so both hold it.
    CompressionError result(Kind::compressionFailed, text);
    result.m_text = std::move(text);
    return result;
}

CompressionError CompressionError::invalidImage()
{
    return CompressionError(Kind::invalidImage, QStringLiteral("Invalid image"));
}

CompressionError CompressionError::fileSizeExceeded()
{
    return CompressionError(Kind::fileSizeExceeded, QStringLiteral("File size exceeded"));
}

CompressionError CompressionError::accessRestricted()
{
    return CompressionError(Kind::accessRestricted, QStringLiteral("Access restricted"));
}

CompressionError CompressionError::emptyData()
{
    return CompressionError(Kind::emptyData,
        QStringLiteral(
            "The error received when trying to compress/decompress empty data (when length equals zero)."));
}

CompressionError CompressionError::initError()
{
    return CompressionError(Kind::initError,
        QStringLiteral(
            "The error received when `compression_stream_init` failed. It also fails when trying to "
            "decompress `Data` compressed with different compression algorithm or uncompressed raw data."));
}

CompressionError CompressionError::processError(QString reason)
{
    CompressionError result(
        Kind::processError, QStringLiteral("The error received when `compression_stream_process` failed."));
    result.m_reason = std::move(reason);
    return result;
}

namespace {

compression::Algorithm platformAlgorithm(CompressionAlgorithm algorithm)
{
    switch (algorithm) {
    case CompressionAlgorithm::lz4:
        return compression::Algorithm::lz4;
    case CompressionAlgorithm::zlib:
        return compression::Algorithm::zlib;
    case CompressionAlgorithm::lzma:
        return compression::Algorithm::lzma;
    // Handled by the return after the switch, which gives every path a value.
    case CompressionAlgorithm::lzfse:
        break;
    }
    return compression::Algorithm::lzfse;
}

// The stream transform: the whole input at once, the output through one
// buffer of `bufferSize` bytes.
QByteArray transform(const QByteArray &data, CompressionAlgorithm algorithm, compression::Operation operation,
    qsizetype bufferSize)
{
    using compression::Status;
    if (data.isEmpty())
        throw CompressionError::emptyData();
    // A buffer size below 1 creates no stream and so ends as initError, before the size is cast to
    // an unsigned one for the buffer.
    const std::unique_ptr<compression::Stream> stream
        = bufferSize > 0 ? compression::Stream::create(operation, platformAlgorithm(algorithm)) : nullptr;
    if (!stream)
        throw CompressionError::initError();
    // The whole input is handed over at the start, so an encoder may be told from the first call
    // that nothing more follows.
    const bool finalize = operation == compression::Operation::encode;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize));
    QByteArray output;
    stream->src = reinterpret_cast<const std::uint8_t *>(data.constData());
    stream->srcSize = std::size_t(data.size());
    for (;;) {
        // Each round offers the whole buffer again. The source fields are left alone, since
        // process() has advanced them past what it took.
        stream->dst = buffer.data();
        stream->dstSize = buffer.size();
        Status status;
        do {
            // Both counts are kept to detect a call without progress; without that test a
            // truncated input would loop here for good.
            const std::size_t input = stream->srcSize;
            const std::size_t room = stream->dstSize;
            status = stream->process(finalize);
            // Neither input taken nor output made: the input ended before the stream did.
            if (status == Status::ok && stream->srcSize == input && stream->dstSize == room)
                throw CompressionError::processError(QStringLiteral("the input ends before the stream does"));
        } while (status == Status::ok && stream->dstSize > 0);
        if (status == Status::error)
            throw CompressionError::processError(QString::fromStdString(stream->errorText()));
        // dstSize is what is left free, so the difference was written. An output of 10,000 bytes
        // through a 4,096-byte buffer is appended as 4,096, 4,096 and 1,808.
        const std::size_t filled = buffer.size() - stream->dstSize;
        output.append(reinterpret_cast<const char *>(buffer.data()), qsizetype(filled));
        if (status == Status::end)
            return output;
    }
}

} // namespace

QByteArray compress(const QByteArray &data)
{
    return data;
}

std::optional<QByteArray> compress(
    const QByteArray &data, CompressionAlgorithm algorithm, qsizetype bufferSize)
{
    return transform(data, algorithm, compression::Operation::encode, bufferSize);
}

QByteArray decompress(const QByteArray &data)
{
    return transform(data, CompressionAlgorithm::lzfse, compression::Operation::decode, 8192);
}

std::optional<QByteArray> decompress(
    const QByteArray &data, CompressionAlgorithm algorithm, qsizetype bufferSize)
{
    return transform(data, algorithm, compression::Operation::decode, bufferSize);
}

QByteArray compress(const QByteArray &data, quint64 maxSize)
{
    // The buffer is exactly as large as the input, so a form that does not shrink to that size
    // cannot be written and shows up as size 0 below.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(data.size()));
    const std::size_t size = compression::encodeBuffer(buffer.data(), buffer.size(),
        reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()),
        compression::Algorithm::zlib);
    if (size == 0)
        throw CompressionError::compressionFailed(QStringLiteral("compressed size is 0"));
    // The limit itself is allowed: data that deflates to 300 bytes passes with a maxSize of 300
    // and throws with 299. The encoded bytes are dropped; the caller gets its own data back.
    if (size > maxSize)
        throw CompressionError::compressionFailed(QStringLiteral("Compressed size is bigger than maxSize"));
    return data;
}

std::optional<quint64> lzfseDecodedSize(const QByteArray &data)
{
    // Reads four bytes as a little-endian number, whatever the machine's order: 10 02 00 00 (hex)
    // gives 528. The caller must have checked that four bytes exist at that place.
    const auto word = [&data](qsizetype at) {
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData()) + at;
        return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    };
    quint64 total = 0;
    qsizetype at = 0;
    while (at + 4 <= data.size()) {
        const QByteArrayView magic(data.constData() + at, 4);
        // The end mark counts only as the very last four bytes; anything behind it makes the
        // answer nothing.
        if (magic == "bvx$")
            return at + 4 == data.size() ? std::optional(total) : std::nullopt;
        const bool stored = magic == "bvx-";
        if (!stored && magic != "bvxn")
            return std::nullopt;
        // A stored block has its mark and one size, 8 bytes. The other kind adds a payload size of
        // its own, 12 bytes.
        const qsizetype header = stored ? 8 : 12;
        if (at + header > data.size())
            return std::nullopt;
        const quint32 raw = word(at + 4);
        const quint64 payload = stored ? raw : word(at + 8);
        // Subtracting from the size, which the check above keeps from going negative, avoids
        // adding an untested length to the position. It also keeps the position within the data
        // after the step below.
        if (quint64(data.size() - at - header) < payload)
            return std::nullopt;
        // A stored block of 5 bytes takes 8 + 5 = 13 bytes; with the end mark behind it the data
        // is 17 bytes long and the result is 5.
        total += raw;
        at += header + qsizetype(payload);
    }
    // Fewer than four bytes were left and no end mark had come, which includes empty input.
    return std::nullopt;
}

} // namespace mivora
