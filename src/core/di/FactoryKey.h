#pragma once

#include "core/Export.h"

#include <cstddef>
#include <functional>
#include <typeindex>

namespace mivora {

// The key of every per-registration entry of a container: the identity of the
// product type and the key text. The text is not copied: it must live in
// constant storage (a literal or `__func__`), NUL-terminated.
class MIVORA_EXPORT FactoryKey
{
public:
    FactoryKey(std::type_index type, const char *key);

    std::type_index type() const { return type_; }
    const char *key() const { return key_; }
    std::size_t size() const { return size_; }

    // Equal when the types are equal and the texts are the same pointer or
    // compare equal byte by byte.
    bool operator==(const FactoryKey &other) const;

    std::size_t hash() const;

private:
    std::type_index type_;
    const char *key_;
    std::size_t size_;
};

} // namespace mivora

template <>
struct std::hash<mivora::FactoryKey>
{
    std::size_t operator()(const mivora::FactoryKey &key) const noexcept { return key.hash(); }
};
