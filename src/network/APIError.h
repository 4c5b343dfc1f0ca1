#pragma once

#include "core/Error.h"
#include "network/URLResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mivora {

// The class of an HTTP status outside 200 to 299.
enum class HTTPError { badRequest, unauthorized, forbidden, notFound, serverError, unknown };

// The case name ("forbidden").
MIVORA_EXPORT QString toString(HTTPError error);

// Why one call through the HTTP service failed. The localised description is
// the generic "The operation couldn’t be completed. (MivoraChatSDK.APIError
// error N.)". A plain value; any thread.
class MIVORA_EXPORT APIError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        network, // the transport failed (callback form); carries its text
        parseResponse, // declared; the library does not raise it
        httpError, // the status was outside 200 to 299
        invalidResponse, // the answer was not an HTTP answer
        noData, // neither an error nor answer bytes (callback form)
        request, // the request could not be built: no URL
        refreshToken, // declared; the library does not raise it
        unknown, // any other failure in the callback form, a failed token refresh
    };

    static APIError network(QString errorMessage);
    static APIError parseResponse(QString errorMessage);
    static APIError httpError(HTTPError error);
    static APIError invalidResponse(std::optional<QByteArray> data, std::optional<URLResponse> response);
    static APIError noData() { return APIError(Kind::noData); }
    static APIError request() { return APIError(Kind::request); }
    static APIError refreshToken() { return APIError(Kind::refreshToken); }
    static APIError unknown() { return APIError(Kind::unknown); }

    Kind kind() const { return m_kind; }
    // The text of network and parseResponse.
    const QString &errorMessage() const { return m_errorMessage; }
    // The case of httpError (unknown for other kinds).
    HTTPError httpErrorCase() const { return m_httpError; }
    // The bytes and answer of invalidResponse.
    const std::optional<QByteArray> &data() const { return m_data; }
    const std::optional<URLResponse> &response() const { return m_response; }

    // The case with its payload, for logs: "httpError(forbidden)",
    // "invalidResponse(12 bytes, <URLResponse …>)"; answer bytes are counted, not shown.
    QString debugDescription() const;
    QString description() const override { return debugDescription(); }

    // Same case and equal payloads.
    friend MIVORA_EXPORT bool operator==(const APIError &a, const APIError &b);

private:
    explicit APIError(Kind kind);

    Kind m_kind;
    QString m_errorMessage;
    HTTPError m_httpError = HTTPError::unknown;
    std::optional<QByteArray> m_data;
    std::optional<URLResponse> m_response;
};

// The status check of every REST answer: 200 to 299 pass; any other code
// throws APIError::httpError with 400 badRequest, 401 unauthorized, 403
// forbidden, 404 notFound, 500 serverError, everything else unknown.
MIVORA_EXPORT void validateStatusCode(int statusCode);

} // namespace mivora
