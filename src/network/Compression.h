#pragma once

#include "core/Error.h"
#include "core/Export.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>

namespace mivora {

// The four algorithms, in the formats of a mobile platform's compression
// library: LZ4 in its block framing ("bv41"), zlib as raw DEFLATE (no header,
// no checksum), LZMA in the xz container, LZFSE (written with LZVN blocks;
// its FSE-coded blocks are not read).
enum class CompressionAlgorithm { lz4, zlib, lzma, lzfse };

// Why compressing, decompressing or preparing a file failed. The localised
// description is the case's text. A plain value; any thread.
class MIVORA_EXPORT CompressionError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        savingFailed,
        invalidFilePath,
        compressionFailed,
        invalidImage,
        fileSizeExceeded,
        accessRestricted,
        emptyData,
        initError,
        processError,
    };

    // "Error saving file: " and the error's text.
    static CompressionError savingFailed(std::exception_ptr error);
    // "Invalid file path " and the path.
    static CompressionError invalidFilePath(QString path);
    // The text itself.
    static CompressionError compressionFailed(QString text);
    static CompressionError invalidImage();
    static CompressionError fileSizeExceeded();
    static CompressionError accessRestricted();
    static CompressionError emptyData();
    static CompressionError initError();
    // `reason` says what the stream refused (for logs); the description does not carry it.
    static CompressionError processError(QString reason = {});

    Kind kind() const { return m_kind; }
    const std::exception_ptr &error() const { return m_error; }
    const QString &text() const { return m_text; }
    const QString &reason() const { return m_reason; }

private:
    CompressionError(Kind kind, QString description);

    Kind m_kind;
    std::exception_ptr m_error;
    QString m_text;
    QString m_reason;
};

// Operations on byte data. Each goes through one fixed-size buffer: the
// output grows by whole buffers, so the peak memory is the input, the output
// and one buffer. They throw CompressionError:
//   emptyData     the input is empty
//   initError     the stream cannot be set up (a buffer size below 1)
//   processError  the input is not in the algorithm's format, is cut short
//                 or is corrupt (never a crash or a hang)
// The optional results are present whenever nothing is thrown. Any thread.

// The data itself, unchanged (no algorithm); never throws.
MIVORA_EXPORT QByteArray compress(const QByteArray &data);
MIVORA_EXPORT std::optional<QByteArray> compress(
    const QByteArray &data, CompressionAlgorithm algorithm, qsizetype bufferSize = 4096);
// The LZFSE form decoded, through an 8,192-byte buffer.
MIVORA_EXPORT QByteArray decompress(const QByteArray &data);
MIVORA_EXPORT std::optional<QByteArray> decompress(
    const QByteArray &data, CompressionAlgorithm algorithm, qsizetype bufferSize = 4096);

// The size an LZFSE stream's block headers declare for its decoded bytes, read
// without decoding (to bound the output before decompress()); nothing when the data
// is not a whole stream of stored and LZVN blocks ending in its end mark.
MIVORA_EXPORT std::optional<quint64> lzfseDecodedSize(const QByteArray &data);

// The size check: the data itself when its zlib form (raw DEFLATE) takes at
// most `maxSize` bytes. Throws compressionFailed "compressed size is 0" when
// the data is empty or that form does not fit in the data's own size, "Compressed size
// is bigger than maxSize" when it exceeds `maxSize`.
MIVORA_EXPORT QByteArray compress(const QByteArray &data, quint64 maxSize);

// A value that has a size check like the one of byte data.
template<class T>
concept Compressible = requires(const T &value, quint64 maxSize)
{
    {
        compress(value, maxSize)
        } -> std::convertible_to<T>;
};

// A stored size check of values of T.
template<class T> struct CompressionService
{
    std::function<T(const T &value, quint64 maxSize)> compress;
};

} // namespace mivora
