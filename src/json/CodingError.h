#pragma once

#include "core/Error.h"
#include "json/CodingKey.h"

#include <exception>

namespace mivora {

// The four ways decoding fails, with the coding path of the failing value and a
// debugging text. The localised description is the one users see ("The data couldn’t be
// read because it is missing." / "...isn’t in the correct format.").
class MIVORA_EXPORT DecodingError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    struct Context
    {
        CodingPath codingPath;
        QString debugDescription;
        std::exception_ptr underlyingError;
    };

    // A value of another JSON kind than `type` needs.
    static DecodingError typeMismatch(const QString &type, Context context);
    // A null (or the end of an array) where a value of `type` is needed.
    static DecodingError valueNotFound(const QString &type, Context context);
    // A missing member.
    static DecodingError keyNotFound(const CodingKey &key, Context context);
    // A value of the right kind that cannot be read.
    static DecodingError dataCorrupted(Context context);

    Kind kind() const { return m_kind; }
    // The type that was expected (typeMismatch, valueNotFound).
    const QString &type() const { return m_type; }
    // The missing key (keyNotFound).
    const std::optional<CodingKey> &key() const { return m_key; }
    const Context &context() const { return m_context; }
    const CodingPath &codingPath() const { return m_context.codingPath; }
    const QString &debugDescription() const { return m_context.debugDescription; }

private:
    DecodingError(Kind kind, QString type, std::optional<CodingKey> key, Context context);

    Kind m_kind;
    QString m_type;
    std::optional<CodingKey> m_key;
    Context m_context;
};

// Encoding fails with an invalid value: a number that JSON cannot hold, a value that has
// no JSON form, a top-level value that has to be an object and is not.
class MIVORA_EXPORT EncodingError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    struct Context
    {
        CodingPath codingPath;
        QString debugDescription;
        std::exception_ptr underlyingError;
    };

    // `value` is a text form of the value that could not be encoded.
    static EncodingError invalidValue(const QString &value, Context context);

    const QString &value() const { return m_value; }
    const Context &context() const { return m_context; }
    const CodingPath &codingPath() const { return m_context.codingPath; }
    const QString &debugDescription() const { return m_context.debugDescription; }

private:
    EncodingError(QString value, Context context);

    QString m_value;
    Context m_context;
};

} // namespace mivora
