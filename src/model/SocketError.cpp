/*
 * Builds socket errors as a kind plus an optional text, and words them for reading. The named
 * factories move their text into the private constructor and the public constructor passes none;
 * both give the base class a generic sentence with the kind's number, without the text. The text
 * therefore comes out only through text() and description(), and the latter chooses the words
 * around it by kind.
 */
#include "model/SocketError.h"

namespace mivora {

// Takes whatever kind it is given, also one that normally carries a text:
// SocketError(Kind::notFound) is then described as "Not Found: nil".
SocketError::SocketError(Kind kind)
    : SocketError(kind, std::nullopt)
{ }

// The number in the sentence is the enumerator's position counted from zero, so Kind::notFound
// gives "error 3." and reordering or inserting kinds changes it.
SocketError::SocketError(Kind kind, std::optional<QString> text)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.SocketError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
    , m_text(std::move(text))
{ }

SocketError SocketError::invalidResponse(QString ofValue)
{
    return SocketError(Kind::invalidResponse, std::move(ofValue));
}

SocketError SocketError::socketError(QString message)
{
    return SocketError(Kind::socketError, std::move(message));
}

SocketError SocketError::invalidValue(QString ofType)
{
    return SocketError(Kind::invalidValue, std::move(ofType));
}

// An absent description and an empty one stay distinct: the first is described as "Not Found:
// nil", the second as "Not Found: " with nothing after it.
SocketError SocketError::notFound(std::optional<QString> description)
{
    return SocketError(Kind::notFound, std::move(description));
}

SocketError SocketError::typeMismatch(std::optional<QString> description)
{
    return SocketError(Kind::typeMismatch, std::move(description));
}

SocketError SocketError::failedToPersist(std::optional<QString> description)
{
    return SocketError(Kind::failedToPersist, std::move(description));
}

SocketError SocketError::failedToDelete(std::optional<QString> description)
{
    return SocketError(Kind::failedToDelete, std::move(description));
}

SocketError SocketError::alreadySended(QString typedText)
{
    return SocketError(Kind::alreadySended, std::move(typedText));
}

SocketError SocketError::messageNotFound(QString id)
{
    return SocketError(Kind::messageNotFound, std::move(id));
}

SocketError SocketError::unableToModify(QString reason)
{
    return SocketError(Kind::unableToModify, std::move(reason));
}

SocketError SocketError::unableToDelete(QString reason)
{
    return SocketError(Kind::unableToDelete, std::move(reason));
}

SocketError SocketError::invalidQuery(QString reason)
{
    return SocketError(Kind::invalidQuery, std::move(reason));
}

QString SocketError::description() const
{
    const QString text = m_text.value_or(QStringLiteral("nil"));
    switch (m_kind) {
    case Kind::invalidResponse:
        return QStringLiteral("Invalid Response: ") + text;
    case Kind::socketError:
        return QStringLiteral("Socket Error: ") + text;
    case Kind::invalidValue:
        return QStringLiteral("Invalid Value: ") + text;
    case Kind::notFound:
        return QStringLiteral("Not Found: ") + text;
    case Kind::typeMismatch:
        return QStringLiteral("Type Mismatch: ") + text;
    case Kind::failedToPersist:
        return QStringLiteral("Failed To Persist: ") + text;
    case Kind::failedToDelete:
        return QStringLiteral("Failed To Delete: ") + text;
    case Kind::alreadySended:
        return QStringLiteral("Already Sended: ") + text;
    // The one kind with words on both sides of its text: the id "42" gives "Message with ID: 42
    // not found".
    case Kind::messageNotFound:
        return QStringLiteral("Message with ID: ") + text + QStringLiteral(" not found");
    case Kind::unableToModify:
        return QStringLiteral("Unable to modify ") + text;
    case Kind::unableToDelete:
        return QStringLiteral("Unable to delete ") + text;
    case Kind::invalidQuery:
        return QStringLiteral("Provided Socket Query is invalid: ") + text;
    case Kind::noResponse:
        return QStringLiteral("No Response");
    case Kind::notConnected:
        return QStringLiteral("Not Connected");
    case Kind::invalidKey:
        return QStringLiteral("Invalid Key");
    }
    // The switch has no default label, so a kind added without a case of its own ends here with an
    // empty text.
    return {};
}

} // namespace mivora
