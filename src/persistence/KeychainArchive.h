#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <concepts>
#include <optional>

namespace mivora {

// A type that can be archived into a keychain item: it names its class and
// writes and reads its own fields. Reading checks the class name, so an archive
// of one class is never read as another.
template<class T>
concept KeychainArchivable = requires(const T &value, QDataStream &stream)
{
    {
        T::archiveClassName()
        } -> std::convertible_to<QString>;
    value.encodeArchive(stream);
    {
        T::decodeArchive(stream)
        } -> std::same_as<std::optional<T>>;
};

namespace keychain_archive {

// The bytes of an archive: a marker, the format, the class name, then the fields.
MIVORA_EXPORT void begin(QDataStream &stream, const QString &className);
MIVORA_EXPORT bool open(QDataStream &stream, const QString &className);
MIVORA_EXPORT bool finished(const QDataStream &stream);
// Whether the bytes begin as an archive of any class.
MIVORA_EXPORT bool isArchive(const QByteArray &bytes);

} // namespace keychain_archive

// Archives `value`; empty when it could not be written.
template<KeychainArchivable T> QByteArray archive(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    keychain_archive::begin(stream, T::archiveClassName());
    value.encodeArchive(stream);
    if (stream.status() != QDataStream::Ok)
        return {};
    return bytes;
}

// Reads an archive of class T; absent when the bytes are no such archive.
template<KeychainArchivable T> std::optional<T> unarchive(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    if (!keychain_archive::open(stream, T::archiveClassName()))
        return std::nullopt;
    std::optional<T> value = T::decodeArchive(stream);
    if (!value || !keychain_archive::finished(stream))
        return std::nullopt;
    return value;
}

} // namespace mivora
