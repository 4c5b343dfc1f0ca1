#pragma once

#include <QHashFunctions>

#include <optional>

namespace mivora {

// Feeds values into a hash in order, for qHash functions of records. An optional adds a
// presence marker and, when present, its value, so an absent field and a present one
// never feed the same. Values are hashed with their qHash (found as qHashMulti finds it).
class Hasher
{
public:
    explicit Hasher(size_t seed = 0)
        : m_hash(seed)
    { }

    template<class T> Hasher &combine(const T &value)
    {
        m_hash = QtPrivate::QHashCombine()(m_hash, value);
        return *this;
    }
    template<class T> Hasher &combine(const std::optional<T> &value)
    {
        combine(value.has_value());
        if (value)
            combine(*value);
        return *this;
    }

    size_t finalize() const { return m_hash; }

private:
    size_t m_hash;
};

} // namespace mivora
