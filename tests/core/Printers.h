/*
 * Makes gtest print Qt strings, byte arrays and string maps as text; it finds PrintTo through the
 * argument's namespace, so the overloads sit in the one Qt's types use.
 */
#pragma once

// Readable gtest output for Qt values.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QMap<QString, QString> &map, std::ostream *os)
{
    *os << '{';
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *os << (it == map.cbegin() ? "" : ", ") << it.key().toStdString() << ": " << it.value().toStdString();
    *os << '}';
}
QT_END_NAMESPACE
