#pragma once

#include "core/Error.h"

#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace mivora {

namespace detail {

// Throws `error` as its own class: given as that class (a host's subclass
// that overrides nothing too), it is thrown as it is; given through a
// reference to a base, its own raise() throws it (see Error::raise). Any
// other value is thrown as E.
template<typename E> void raise(const E &error)
{
    if constexpr (std::is_base_of_v<Error, E>) {
        if (typeid(error) == typeid(E))
            throw error;
        error.raise();
    } else {
        throw error;
    }
}

} // namespace detail

// The value held by `value`; else throws `error` as its own class
// (detail::raise).
template<typename T, typename E> T unwrapOrThrow(std::optional<T> value, const E &error)
{
    if (!value)
        detail::raise(error);
    return std::move(*value);
}

// `pointer` when it is not null (raw or smart pointers); else throws `error`.
template<typename P, typename E>
requires requires(const P &p)
{
    *p;
    static_cast<bool>(p);
}
P unwrapOrThrow(P pointer, const E &error)
{
    if (!pointer)
        detail::raise(error);
    return pointer;
}

// Returns when `condition` holds; else throws `error`.
template<typename E> void trueOrThrow(bool condition, const E &error)
{
    if (!condition)
        detail::raise(error);
}

} // namespace mivora
