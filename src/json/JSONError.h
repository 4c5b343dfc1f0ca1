#pragma once

#include "core/Error.h"

#include <QVariantMap>

#include <optional>

namespace mivora {

// The error of a JSON operation. A failed lookup carries it as data (JSON::error());
// JSON::fromData, JSON::merge and JSON::rawData throw it.
class MIVORA_EXPORT JSONError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum Code : int {
        unsupportedType = 999,
        indexOutOfBounds = 900,
        elementTooDeep = 902,
        wrongType = 901,
        notExist = 500,
        invalidJSON = 490,
    };

    explicit JSONError(Code code);

    Code code() const { return m_code; }
    int errorCode() const { return m_code; }
    // The case of a code, nothing for a number that is none of the six codes.
    static std::optional<JSONError> fromCode(int code);
    // The fixed text of a code.
    static QString description(Code code);
    // One reverse-DNS domain shared by every case.
    static QString errorDomain();
    // {"NSLocalizedDescription": description}
    QVariantMap errorUserInfo() const;

    friend bool operator==(const JSONError &a, const JSONError &b) { return a.m_code == b.m_code; }

private:
    Code m_code;
};

inline size_t qHash(const JSONError &error, size_t seed = 0) noexcept
{
    return ::qHash(error.errorCode(), seed);
}

} // namespace mivora
