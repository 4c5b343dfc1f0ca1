/*
 * Turns an endpoint's address and an HTTPMethod's verb, headers, token and JSON body into one
 * URLRequest, throwing when there is no URL.
 */
#include "network/APIRequest.h"

#include "network/APIError.h"
#include "json/Encoder.h"

namespace mivora {

URLRequest makeDefaultRequest(const URLGenerator &api, const HTTPMethod &method)
{
    const std::optional<QUrl> url = api.url();
    if (!url)
        throw APIError::request();
    URLRequest request(*url);
    request.setHttpMethod(method.operation());
    QList<std::pair<QString, QString>> fields;
    for (auto it = method.headers().begin(); it != method.headers().end(); ++it)
        fields.append({it.key(), it.value()});
    request.setAllHTTPHeaderFields(fields);
    // Added after the general headers are set, so that step cannot discard it. Without a token, no
    // Authorization field is added here.
    if (method.token())
        request.setValue(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *method.token());
    // A body that cannot be written is never sent: the call fails here instead.
    if (method.body())
        request.setHttpBody(JSONEncoder().write(boost::json::value(*method.body())));
    return request;
}

} // namespace mivora
