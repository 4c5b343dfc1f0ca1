/*
 * Builds, prints and compares the errors of HTTP calls, and turns a status code into one of them.
 * The constructor is private, so errors come from the factories, which fill in just the payload
 * belonging to their kind and leave the other fields at their defaults. debugDescription() and
 * operator== switch on the kind and look only at that payload. validateStatusCode() returns
 * normally or throws an httpError.
 */
#include "network/APIError.h"

namespace mivora {

QString toString(HTTPError error)
{
    switch (error) {
    case HTTPError::badRequest:
        return QStringLiteral("badRequest");
    case HTTPError::unauthorized:
        return QStringLiteral("unauthorized");
    case HTTPError::forbidden:
        return QStringLiteral("forbidden");
    case HTTPError::notFound:
        return QStringLiteral("notFound");
    case HTTPError::serverError:
        return QStringLiteral("serverError");
    case HTTPError::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The number in the text is the position in Kind, counted from 0: httpError gives "error 2.".
// Reordering Kind therefore changes the messages.
APIError::APIError(Kind kind)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.APIError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
{ }

APIError APIError::network(QString errorMessage)
{
    APIError error(Kind::network);
    error.m_errorMessage = std::move(errorMessage);
    return error;
}

APIError APIError::parseResponse(QString errorMessage)
{
    APIError error(Kind::parseResponse);
    error.m_errorMessage = std::move(errorMessage);
    return error;
}

APIError APIError::httpError(HTTPError httpError)
{
    APIError error(Kind::httpError);
    error.m_httpError = httpError;
    return error;
}

APIError APIError::invalidResponse(std::optional<QByteArray> data, std::optional<URLResponse> response)
{
    APIError error(Kind::invalidResponse);
    error.m_data = std::move(data);
    error.m_response = std::move(response);
    return error;
}

QString APIError::debugDescription() const
{
    switch (m_kind) {
    case Kind::network:
        return QStringLiteral("network(errorMessage: \"%1\")").arg(m_errorMessage);
    case Kind::parseResponse:
        return QStringLiteral("parseResponse(errorMessage: \"%1\")").arg(m_errorMessage);
    case Kind::httpError:
        return QStringLiteral("httpError(%1)").arg(toString(m_httpError));
    case Kind::invalidResponse:
        // Both texts go into one arg() call, so a "%1" or "%2" inside the response's description
        // is not taken for a placeholder. Bytes that are present but empty print as "0 bytes",
        // absent ones as "nil".
        return QStringLiteral("invalidResponse(%1, %2)")
            .arg(m_data ? QStringLiteral("%1 bytes").arg(m_data->size()) : QStringLiteral("nil"),
                m_response ? m_response->debugDescription() : QStringLiteral("nil"));
    case Kind::noData:
        return QStringLiteral("noData");
    case Kind::request:
        return QStringLiteral("request");
    case Kind::refreshToken:
        return QStringLiteral("refreshToken");
    case Kind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

bool operator==(const APIError &a, const APIError &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case APIError::Kind::network:
    case APIError::Kind::parseResponse:
        return a.m_errorMessage == b.m_errorMessage;
    case APIError::Kind::httpError:
        return a.m_httpError == b.m_httpError;
    case APIError::Kind::invalidResponse:
        // Optionals compare presence first: absent data is not equal to an empty byte array.
        return a.m_data == b.m_data && a.m_response == b.m_response;
    // The remaining kinds carry no payload, so the same kind is enough.
    default:
        return true;
    }
}

void validateStatusCode(int statusCode)
{
    if (statusCode >= 200 && statusCode <= 299)
        return;
    switch (statusCode) {
    case 400:
        throw APIError::httpError(HTTPError::badRequest);
    case 401:
        throw APIError::httpError(HTTPError::unauthorized);
    case 403:
        throw APIError::httpError(HTTPError::forbidden);
    case 404:
        throw APIError::httpError(HTTPError::notFound);
    case 500:
        throw APIError::httpError(HTTPError::serverError);
    // Covers codes on both sides of the accepted range and between the listed ones: 304, 422 and
    // 503 all become unknown.
    default:
        throw APIError::httpError(HTTPError::unknown);
    }
}

} // namespace mivora
