/*
 * Builds and reads the value that describes one REST call. The static factories all go through one
 * private constructor, which takes its parts by value and moves them in, so temporaries are not
 * copied. Only post() fills the body, and the other factories pass std::nullopt, which keeps the
 * rule that a body means POST. No method changes a finished value, so a call that needs another
 * token takes a new value from replacingToken().
 */
#include "network/HTTPMethod.h"

namespace mivora {

HTTPMethod::HTTPMethod(
    Kind kind, HTTPHeaders headers, std::optional<QString> token, std::optional<boost::json::object> body)
    : m_kind(kind)
    , m_headers(std::move(headers))
    , m_token(std::move(token))
    , m_body(std::move(body))
{ }

HTTPMethod HTTPMethod::get(HTTPHeaders headers, std::optional<QString> token)
{
    return HTTPMethod(Kind::get, std::move(headers), std::move(token), std::nullopt);
}

HTTPMethod HTTPMethod::post(HTTPHeaders headers, std::optional<QString> token, boost::json::object body)
{
    return HTTPMethod(Kind::post, std::move(headers), std::move(token), std::move(body));
}

HTTPMethod HTTPMethod::put(HTTPHeaders headers, std::optional<QString> token)
{
    return HTTPMethod(Kind::put, std::move(headers), std::move(token), std::nullopt);
}

HTTPMethod HTTPMethod::delete_(HTTPHeaders headers, std::optional<QString> token)
{
    return HTTPMethod(Kind::delete_, std::move(headers), std::move(token), std::nullopt);
}

HTTPMethod HTTPMethod::patch(HTTPHeaders headers, std::optional<QString> token)
{
    return HTTPMethod(Kind::patch, std::move(headers), std::move(token), std::nullopt);
}

HTTPHeaders HTTPMethod::defaultHeaders()
{
    return {};
}

HTTPHeaders HTTPMethod::jsonHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QString HTTPMethod::operation() const
{
    switch (m_kind) {
    case Kind::get:
        return QStringLiteral("GET");
    case Kind::post:
        return QStringLiteral("POST");
    case Kind::put:
        return QStringLiteral("PUT");
    case Kind::delete_:
        return QStringLiteral("DELETE");
    // Leaves the switch so that the return below also ends the function for the compiler. A new
    // Kind needs its own case, or it would be sent as PATCH.
    case Kind::patch:
        break;
    }
    return QStringLiteral("PATCH");
}

HTTPMethod HTTPMethod::replacingToken(std::optional<QString> token) const
{
    HTTPMethod copy = *this;
    copy.m_token = std::move(token);
    return copy;
}

} // namespace mivora
