/*
 * Writes and checks the header in front of archived fields. begin() and readHeader() must agree on
 * stream version, field order and types, or stored items stop being readable.
 */
#include "persistence/KeychainArchive.h"

namespace mivora::keychain_archive {
namespace {

constexpr quint32 marker = 0x4d564b41; // "MVKA"
constexpr quint8 format = 1;

// The class name of the archive the stream begins with, if it begins with one.
std::optional<QString> readHeader(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 readMarker = 0;
    quint8 readFormat = 0;
    QString readClass;
    stream >> readMarker >> readFormat >> readClass;
    // Input that ends early sets the stream's status, so short or empty bytes are turned down
    // here. An empty class name is refused too.
    if (stream.status() != QDataStream::Ok || readMarker != marker || readFormat != format
        || readClass.isEmpty())
        return std::nullopt;
    return readClass;
}

} // namespace

void begin(QDataStream &stream, const QString &className)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream << marker << format << className;
}

bool open(QDataStream &stream, const QString &className)
{
    // An absent header compares unequal to every class name, so this covers both failures.
    return readHeader(stream) == className;
}

bool isArchive(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    return readHeader(stream).has_value();
}

bool finished(const QDataStream &stream)
{
    // Bytes left after the fields also count as failure.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

} // namespace mivora::keychain_archive
