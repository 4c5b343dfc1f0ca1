#include "core/di/FactoryKey.h"

#include <cstring>
#include <string_view>

namespace mivora {

FactoryKey::FactoryKey(std::type_index type, const char *key)
    : type_(type)
    , key_(key)
    , size_(std::strlen(key))
{
}

bool FactoryKey::operator==(const FactoryKey &other) const
{
    if (type_ != other.type_)
        return false;
    if (key_ == other.key_)
        return true;
    return size_ == other.size_ && std::memcmp(key_, other.key_, size_) == 0;
}

std::size_t FactoryKey::hash() const
{
    // type_index hashes the type's name, so the same type hashes alike in every binary.
    const std::size_t typeHash = type_.hash_code();
    const std::size_t textHash = std::hash<std::string_view>()(std::string_view(key_, size_));
    return typeHash ^ (textHash + 0x9e3779b97f4a7c15ULL + (typeHash << 6) + (typeHash >> 2));
}

} // namespace mivora
