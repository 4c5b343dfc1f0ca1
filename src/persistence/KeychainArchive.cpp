#include "persistence/KeychainArchive.h"

namespace mivora::keychain_archive {
namespace {

constexpr quint32 marker = 0x4d564b41; // "MVKA"
constexpr quint8 format = 1;

} // namespace

void begin(QDataStream &stream, const QString &className)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream << marker << format << className;
}

bool open(QDataStream &stream, const QString &className)
{
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 readMarker = 0;
    quint8 readFormat = 0;
    QString readClass;
    stream >> readMarker >> readFormat >> readClass;
    return stream.status() == QDataStream::Ok && readMarker == marker && readFormat == format
        && readClass == className;
}

bool finished(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

} // namespace mivora::keychain_archive
