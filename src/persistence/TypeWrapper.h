#pragma once

#include "json/Coding.h"

namespace mivora {

// The one-key wrapper {"object": value} in which the file store writes a value
// that cannot be encoded on its own.
template<class T> struct TypeWrapper
{
    T object;

    static TypeWrapper decode(const Decoder &decoder) requires Decodable<T>
    {
        return TypeWrapper {decoder.container().template decode<T>("object")};
    }
    void encode(Encoder &encoder) const requires Encodable<T>
    {
        KeyedEncodingContainer container = encoder.container();
        container.encode("object", object);
    }
};

} // namespace mivora
