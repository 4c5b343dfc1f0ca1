#pragma once

// Helpers shared by the source files of the JSON value: JSON.cpp (construction, model,
// subscripts), JSONAccessors.cpp, JSONVariant.cpp, JSONCompare.cpp and JSONText.cpp.

#include "json/JSON.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace mivora::detail {

// The one shared null that failed lookups and null values point at. Never written: a
// value pointing here has no storage of its own and copies before any write.
boost::json::value &sharedNull() noexcept;

// The JSON kind of a value's payload; never unknown.
inline JSON::Type kindOf(const boost::json::value &value) noexcept
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return JSON::Type::null;
    case boost::json::kind::bool_:
        return JSON::Type::bool_;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return JSON::Type::number;
    case boost::json::kind::string:
        return JSON::Type::string;
    case boost::json::kind::array:
        return JSON::Type::array;
    case boost::json::kind::object:
        return JSON::Type::dictionary;
    }
    return JSON::Type::null;
}

// Converts a UTF-16 key to UTF-8 without touching the heap for ordinary key lengths.
class Utf8Key
{
public:
    explicit Utf8Key(QStringView text);
    std::string_view view;

private:
    char buffer[192];
    std::string heap;
};

inline QString toQString(boost::json::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline boost::json::string_view toUtf8View(const QByteArray &bytes)
{
    return boost::json::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace mivora::detail
