#pragma once

#include "core/TypeTraits.h"

#include <QObject>

#include <memory>
#include <optional>
#include <type_traits>

namespace mivora {

// The empty parameter of a `Factory` (a factory without arguments).
struct Void
{
    bool operator==(const Void &) const = default;
};

// What resolving a `Factory<T>` hands out. A QObject-derived service is a
// reference type and is shared: `std::shared_ptr<T>`. Any other T is handed
// out as is (values, `std::shared_ptr<U>`, `std::optional<U>`).
template <class T>
using ProductOf = std::conditional_t<std::is_base_of_v<QObject, T>, std::shared_ptr<T>, T>;

namespace detail {

// An instance that holds nothing: a null pointer or an empty optional.
template <class T>
bool isAbsent(const T &value)
{
    if constexpr (IsSharedPtr<T>::value)
        return !value;
    else if constexpr (IsOptional<T>::value)
        return !value.has_value() || isAbsent(*value);
    else
        return false;
}

} // namespace detail
} // namespace mivora
