/*
 * Maps the numeric codes of JSON failures to fixed texts and to error values. The constructor
 * passes the text from description() to the Error base, so the message follows from the code
 * alone.
 */
#include "json/JSONError.h"

namespace mivora {

JSONError::JSONError(Code code)
    : Error(description(code))
    , m_code(code)
{ }

std::optional<JSONError> JSONError::fromCode(int code)
{
    // The int is matched against the enumerators before the cast, so m_code gets a listed code:
    // 901 gives wrongType, 903 gives nullopt.
    switch (code) {
    case unsupportedType:
    case indexOutOfBounds:
    case elementTooDeep:
    case wrongType:
    case notExist:
    case invalidJSON:
        return JSONError(static_cast<Code>(code));
    default:
        return std::nullopt;
    }
}

QString JSONError::description(Code code)
{
    switch (code) {
    case unsupportedType:
        return QStringLiteral("It is an unsupported type.");
    case indexOutOfBounds:
        return QStringLiteral("Array Index is out of bounds.");
    case elementTooDeep:
        return QStringLiteral(
            "Element too deep. Increase maxObjectDepth and make sure there is no reference loop.");
    case wrongType:
        return QStringLiteral("Couldn't merge, because the JSONs differ in type on top level.");
    case notExist:
        return QStringLiteral("Dictionary key does not exist.");
    case invalidJSON:
        return QStringLiteral("JSON is invalid.");
    }
    // Reached only by a Code value outside the enumerators, which a cast can produce; the text is
    // then empty.
    return {};
}

QString JSONError::errorDomain()
{
    return QStringLiteral("mivora.chat.sdk.JSONError");
}

QVariantMap JSONError::errorUserInfo() const
{
    return {{QStringLiteral("NSLocalizedDescription"), localizedDescription()}};
}

} // namespace mivora
