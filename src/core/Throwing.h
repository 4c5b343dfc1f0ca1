#pragma once

#include <optional>
#include <utility>

namespace mivora {

// The value held by `value`; else throws `error` (a copy of its static type).
template<typename T, typename E> T unwrapOrThrow(std::optional<T> value, const E &error)
{
    if (!value)
        throw error;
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
        throw error;
    return pointer;
}

// Returns when `condition` holds; else throws `error`.
template<typename E> void trueOrThrow(bool condition, const E &error)
{
    if (!condition)
        throw error;
}

} // namespace mivora
