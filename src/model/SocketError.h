#pragma once

#include "core/Error.h"
#include "core/Export.h"

#include <QString>

#include <optional>

namespace mivora {

// The realtime layer's errors. description() is the text logs show; the localised
// description is the generic one of a plain error value.
class MIVORA_EXPORT SocketError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        invalidResponse,
        socketError,
        invalidValue,
        notFound,
        typeMismatch,
        failedToPersist,
        failedToDelete,
        alreadySended,
        messageNotFound,
        unableToModify,
        unableToDelete,
        invalidQuery,
        noResponse,
        notConnected,
        invalidKey,
    };

    // The three cases that carry nothing.
    explicit SocketError(Kind kind);
    static SocketError invalidResponse(QString ofValue);
    static SocketError socketError(QString message);
    // The unqualified name of the type ("TypedContent").
    static SocketError invalidValue(QString ofType);
    static SocketError notFound(std::optional<QString> description);
    static SocketError typeMismatch(std::optional<QString> description);
    static SocketError failedToPersist(std::optional<QString> description);
    static SocketError failedToDelete(std::optional<QString> description);
    static SocketError alreadySended(QString typedText);
    static SocketError messageNotFound(QString id);
    static SocketError unableToModify(QString reason);
    static SocketError unableToDelete(QString reason);
    static SocketError invalidQuery(QString reason);

    Kind kind() const { return m_kind; }
    // The carried text; nothing for the cases without one (and for an absent description).
    const std::optional<QString> &text() const { return m_text; }
    // "Invalid Response: <text>", "Message with ID: <id> not found", "No Response", ...; an
    // absent description is written as nil.
    QString description() const override;

private:
    SocketError(Kind kind, std::optional<QString> text);

    Kind m_kind;
    std::optional<QString> m_text;
};

} // namespace mivora
