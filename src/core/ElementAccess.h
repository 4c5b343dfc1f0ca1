#pragma once

// How the generic collection helpers see an element: through a pointer when
// the element is one (raw or smart), and its identifier `mid`, a data member or
// a getter. Header-only.

#include <QString>

#include <type_traits>
#include <utility>

namespace mivora {

template<typename T>
concept PointerLike = std::is_pointer_v<T> || requires(const T &p)
{
    p.get();
    *p;
};

// The object an element stands for.
template<typename T> decltype(auto) elementObject(const T &element)
{
    if constexpr (PointerLike<T>)
        return *element;
    else
        return (element);
}

// Elements whose object has a text identifier `mid` (member or getter).
template<typename T>
concept HasMid = requires(const T &e)
{
    elementObject(e).mid;
}
|| requires(const T &e)
{
    elementObject(e).mid();
};

template<HasMid T> QString midOf(const T &element)
{
    const auto &object = elementObject(element);
    if constexpr (requires { object.mid(); })
        return QString(object.mid());
    else
        return QString(object.mid);
}

// Element equality by the objects' own ==, or identity when they have none.
template<typename T> bool sameElement(const T &a, const T &b)
{
    if constexpr (requires { elementObject(a) == elementObject(b); })
        return elementObject(a) == elementObject(b);
    else
        return a == b;
}

} // namespace mivora
