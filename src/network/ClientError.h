#pragma once

#include "core/Error.h"
#include "network/ErrorPayload.h"

#include <QString>

#include <exception>
#include <optional>
#include <source_location>

namespace mivora {

// The library's general error: where it was made (source file and line), an
// optional message and an optional underlying error. It describes itself as
// one line, "Error <ClassName> in <file>:<line> -> <localizedDescription>".
// Subsystems derive their own kinds from it. A value; copy it, throw it. One
// object is not for concurrent use (its description is computed on first read).
class MIVORA_EXPORT ClientError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    struct Location
    {
        QString file;
        int line = 0;
        bool operator==(const Location &) const = default;
    };

    // localizedDescription(): the message; else errorDescription(); else empty.

    // An error made from an underlying one, at the caller's location.
    explicit ClientError(std::exception_ptr underlyingError,
        const std::source_location &where = std::source_location::current());
    // An error with a message, at the caller's location.
    explicit ClientError(
        const QString &message, const std::source_location &where = std::source_location::current());
    ~ClientError() override;
    ClientError(const ClientError &) = default;
    ClientError &operator=(const ClientError &) = default;

    const std::optional<Location> &location() const { return m_location; }
    const std::optional<QString> &message() const { return m_message; }
    const std::exception_ptr &underlyingError() const { return m_underlyingError; }

    // The underlying error's text form; nothing without one.
    std::optional<QString> errorDescription() const;
    // The underlying error when it is an ErrorPayload.
    std::optional<ErrorPayload> errorPayload() const;
    // Computed on first read, then kept; a text set here is kept instead.
    QString description() const override;
    void setDescription(QString description);

    // The unqualified name of the object's own class ("ClientError", "Unexpected").
    QString className() const;

    // Same class, same underlying error text, same localised description.
    friend MIVORA_EXPORT bool operator==(const ClientError &a, const ClientError &b);

    class Unexpected;
    class Unknown;

protected:
    ClientError(std::optional<QString> message, std::exception_ptr underlyingError,
        const std::source_location &where);

private:
    std::optional<Location> m_location;
    std::optional<QString> m_message;
    std::exception_ptr m_underlyingError;
    mutable std::optional<QString> m_description;
};

class MIVORA_EXPORT ClientError::Unexpected : public ClientError
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    using ClientError::ClientError;
};

class MIVORA_EXPORT ClientError::Unknown : public ClientError
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    using ClientError::ClientError;
};

// The default textual form of any error: a library error's description() (a
// ClientError's line, an ErrorPayload's debug text, an enumeration's case and
// payload), what() of any other exception; "nil" for none.
MIVORA_EXPORT QString errorText(const std::exception_ptr &error);

} // namespace mivora
