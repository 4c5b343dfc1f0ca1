/*
 * Builds each symbol as a QString from its code point through one helper, of.
 */
#pragma once

// The symbol characters (private-use code points) that start the realtime
// session's log lines.

#include <QString>

namespace mivora::glyphs {

inline QString of(char32_t codePoint)
{
    // These code points lie above 0xFFFF, so each becomes a surrogate pair: 0x1014F5 is stored as
    // 0xDBC5 0xDCF5, giving a string of size 2 for one symbol.
    return QString::fromUcs4(&codePoint, 1);
}

inline QString connected()
{
    return of(0x1014F5);
}
inline QString link()
{
    return of(0x100A24);
}
inline QString reconnect()
{
    return of(0x100679);
}
inline QString wsError()
{
    return of(0x101DE7);
}
inline QString disconnected()
{
    return of(0x100313);
}
inline QString chatMessage()
{
    return of(0x1012EC);
}
inline QString modifyOrDelete()
{
    return of(0x101138);
}
inline QString info()
{
    return of(0x1011F5);
}
inline QString setup()
{
    return of(0x10094F);
}
inline QString postback()
{
    return of(0x100187);
}
inline QString sending()
{
    return of(0x100703);
}

} // namespace mivora::glyphs
