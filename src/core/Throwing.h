#pragma once

#include "core/Error.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace mivora {

namespace detail {

// Throws `error`: a library error as its own class (Error::raise), even when
// given through a reference to a base; any other value as E.
template<typename E> void raise(const E &error)
{
    if constexpr (std::is_base_of_v<Error, E>)
        error.raise();
    else
        throw error;
}

} // namespace detail

// The value held by `value`; else throws `error` (a library error as its own
// class, see Error::raise).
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
