#pragma once

#include "core/Export.h"

#include <QMap>
#include <QString>

#include <boost/json/object.hpp>

#include <optional>

namespace mivora {

// Header fields of a request, name to value.
using HTTPHeaders = QMap<QString, QString>;

// How one REST call goes: its method, its header fields, an optional bearer
// token and, for POST, a body of JSON values. An immutable value; any thread.
class MIVORA_EXPORT HTTPMethod
{
public:
    enum class Kind { get, post, put, delete_, patch };

    static HTTPMethod get(HTTPHeaders headers, std::optional<QString> token = std::nullopt);
    static HTTPMethod post(HTTPHeaders headers, std::optional<QString> token, boost::json::object body);
    static HTTPMethod put(HTTPHeaders headers, std::optional<QString> token = std::nullopt);
    static HTTPMethod delete_(HTTPHeaders headers, std::optional<QString> token = std::nullopt);
    static HTTPMethod patch(HTTPHeaders headers, std::optional<QString> token = std::nullopt);

    // The header sets the endpoint clients pass: none for GET, and
    // "Content-Type: application/json" for POST.
    static HTTPHeaders defaultHeaders();
    static HTTPHeaders jsonHeaders();

    Kind kind() const { return m_kind; }
    // "GET", "POST", "PUT", "DELETE" or "PATCH".
    QString operation() const;
    QString description() const { return operation(); }
    const HTTPHeaders &headers() const { return m_headers; }
    // The bearer token; never write it to a log.
    const std::optional<QString> &token() const { return m_token; }
    // The body of a POST; nothing for every other method.
    const std::optional<boost::json::object> &body() const { return m_body; }

    // The same method, headers and body with `token` (nothing removes it).
    HTTPMethod replacingToken(std::optional<QString> token) const;

    bool operator==(const HTTPMethod &other) const = default;

private:
    HTTPMethod(Kind kind, HTTPHeaders headers, std::optional<QString> token,
        std::optional<boost::json::object> body);

    Kind m_kind;
    HTTPHeaders m_headers;
    std::optional<QString> m_token;
    std::optional<boost::json::object> m_body;
};

} // namespace mivora
