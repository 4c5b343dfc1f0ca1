/*
 * Tells at compile time whether a type is a std::shared_ptr or std::optional and names its inner
 * type; const or reference forms give false.
 */
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

namespace mivora::detail {

template <class T>
struct IsSharedPtr : std::false_type
{
};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type
{
    using Pointee = U;
};

template <class T>
struct IsOptional : std::false_type
{
};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type
{
    using Wrapped = U;
};

} // namespace mivora::detail
