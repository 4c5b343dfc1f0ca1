#pragma once

#include "core/Export.h"

#include <QString>

#include <concepts>
#include <string_view>

namespace mivora {

// One step of a path into a JSON value: a position in an array or a member key of a
// dictionary. Integers and texts convert to it implicitly, so a path can be written as
// {"items", 0, "name"}.
class MIVORA_EXPORT JSONKey
{
public:
    enum class Kind { index, key };

    template<std::integral I>
    requires(!std::same_as<I, bool>) JSONKey(I index)
        : m_kind(Kind::index)
        , m_index(qint64(index))
    { }
    JSONKey(const QString &key)
        : m_kind(Kind::key)
        , m_key(key)
    { }
    JSONKey(const char *key)
        : m_kind(Kind::key)
        , m_key(QString::fromUtf8(key))
    { }
    JSONKey(std::string_view key)
        : m_kind(Kind::key)
        , m_key(QString::fromUtf8(key.data(), qsizetype(key.size())))
    { }

    Kind kind() const { return m_kind; }
    // The position; meaningful for Kind::index only.
    qint64 index() const { return m_index; }
    // The member key; meaningful for Kind::key only.
    const QString &key() const { return m_key; }

    friend bool operator==(const JSONKey &a, const JSONKey &b)
    {
        return a.m_kind == b.m_kind
            && (a.m_kind == Kind::index ? a.m_index == b.m_index : a.m_key == b.m_key);
    }

private:
    Kind m_kind;
    qint64 m_index = 0;
    QString m_key;
};

} // namespace mivora
