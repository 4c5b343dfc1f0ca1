#pragma once

#include "json/Coding.h"

#include <QLocale>

namespace mivora {

// A locale travels as an object that carries its identifier:
// {"identifier": "ru_RU"}. Reading needs the identifier as text; other
// members are ignored.
template<> struct Coding<QLocale>
{
    static QLocale decode(const Decoder &decoder)
    {
        return QLocale(decoder.container().decode<QString>("identifier"));
    }
    static void encode(Encoder &encoder, const QLocale &value)
    {
        encoder.container().encode("identifier", value.name());
    }
};

} // namespace mivora
