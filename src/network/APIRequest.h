#pragma once

#include "core/Export.h"
#include "network/HTTPMethod.h"
#include "network/URLGenerator.h"
#include "network/URLRequest.h"
#include "json/Coding.h"
#include "json/Decoder.h"

#include <QByteArray>
#include <QString>

#include <concepts>

namespace mivora {

// The request strategy of a REST call: builds the request and parses the
// answer's bytes.
//   using ResponseDataType = …;
//   ResponseDataType parseResponse(const QByteArray &data) const;   // may throw
//   URLRequest make(const URLGenerator &api, const HTTPMethod &method) const;   // may throw
// Derive from APIRequestDefaults for the standard make(). An optional
// `QString description() const` names the request in log lines (else its type name).
template<class R>
concept APIRequest = std::copy_constructible<R> && requires(
    const R &request, const QByteArray &data, const URLGenerator &api, const HTTPMethod &method)
{
    typename R::ResponseDataType;
    {
        request.parseResponse(data)
        } -> std::convertible_to<typename R::ResponseDataType>;
    {
        request.make(api, method)
        } -> std::convertible_to<URLRequest>;
};

// The standard request of `method` to the generator's URL: a 30-second
// time-out, the method's header fields, "Authorization: Bearer <token>" when
// it carries a token (the empty one too; it overrides a header field of that
// name), and for POST the body as compact JSON. Throws APIError::request when
// the generator has no URL, and EncodingError (nothing is sent) when the body
// holds a number JSON cannot write.
MIVORA_EXPORT URLRequest makeDefaultRequest(const URLGenerator &api, const HTTPMethod &method);

struct APIRequestDefaults
{
    URLRequest make(const URLGenerator &api, const HTTPMethod &method) const
    {
        return makeDefaultRequest(api, method);
    }
};

// Decodes one T from the whole answer with a default JSONDecoder; its
// DecodingError is thrown unchanged (empty bytes included).
template<class T> struct BasicRequest : APIRequestDefaults
{
    using ResponseDataType = T;
    T parseResponse(const QByteArray &data) const { return JSONDecoder().decode<T>(data); }
    QString description() const { return QStringLiteral("BasicRequest<%1>").arg(detail::typeName<T>()); }
};

// Hands the answer's bytes back unchanged.
struct DefaultRequest : APIRequestDefaults
{
    using ResponseDataType = QByteArray;
    QByteArray parseResponse(const QByteArray &data) const { return data; }
    QString description() const { return QStringLiteral("DefaultRequest"); }
};

namespace detail {

template<class R> QString requestDescription(const R &request)
{
    if constexpr (requires {
                      {
                          request.description()
                          } -> std::convertible_to<QString>;
                  })
        return request.description();
    else
        return typeName<R>();
}

} // namespace detail

} // namespace mivora
