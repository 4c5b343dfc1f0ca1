#pragma once

#include "core/Export.h"
#include "network/APIRequest.h"
#include "network/APIResponse.h"
#include "network/HTTPMethod.h"
#include "network/URLGenerator.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QPointer>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace mivora {

// A request strategy with its types erased: how the request is built, how the
// answer is parsed (into the strategy's ResponseDataType held in a std::any)
// and its name for log lines.
struct ErasedAPIRequest
{
    std::function<URLRequest(const URLGenerator &, const HTTPMethod &)> make;
    std::function<std::any(const QByteArray &)> parse;
    QString description;
};

template<APIRequest R> ErasedAPIRequest eraseRequest(R request)
{
    auto shared = std::make_shared<const R>(std::move(request));
    return {[shared](const URLGenerator &api, const HTTPMethod &method) {
                return URLRequest(shared->make(api, method));
            },
        [shared](const QByteArray &data) { return std::any(shared->parseResponse(data)); },
        detail::requestDescription(*shared)};
}

// The HTTP client every endpoint client calls. Each call takes where it goes
// (a URL generator), how it goes (an HTTPMethod) and how the request is built
// and its answer read (an APIRequest), in two forms:
// - fetch(api, method, request): a task that gives the parsed value, nothing
//   for an answer without content (204), or throws;
// - fetch(api, method, request, completionQueue, completionHandler): delivers
//   exactly one APIResponse, later, on `completionQueue`'s thread (the GUI
//   thread when null; dropped when that object is destroyed first).
// The generator's URL is read once, when the call starts. ResponseDataType
// must be copyable.
//
// Implementations override the two fetchAny() functions.
class MIVORA_EXPORT NetworkClient
{
public:
    using AnyCompletion = std::function<void(APIResponse<std::any>)>;

    virtual ~NetworkClient();

    template<APIRequest R>
    QCoro::Task<std::optional<typename R::ResponseDataType>> fetch(PlainURL api, HTTPMethod method, R request)
    {
        // Awaited as a named task: GCC 12 may destroy an argument temporary of a
        // co_await expression twice.
        QCoro::Task<std::optional<std::any>> fetching
            = fetchAny(std::move(api), std::move(method), eraseRequest(std::move(request)));
        std::optional<std::any> value = co_await std::move(fetching);
        if (!value)
            co_return std::nullopt;
        co_return std::any_cast<typename R::ResponseDataType>(std::move(*value));
    }
    template<APIRequest R>
    QCoro::Task<std::optional<typename R::ResponseDataType>> fetch(
        const URLGenerator &api, HTTPMethod method, R request)
    {
        return fetch(PlainURL(api.url()), std::move(method), std::move(request));
    }

    // Returns the reply that carries the call; null when no request could be
    // built or when the call was handed to the session's thread.
    template<APIRequest R>
    QPointer<QNetworkReply> fetch(PlainURL api, HTTPMethod method, R request, QObject *completionQueue,
        std::function<void(APIResponse<typename R::ResponseDataType>)> completionHandler)
    {
        using T = typename R::ResponseDataType;
        return fetchAny(std::move(api), std::move(method), eraseRequest(std::move(request)), completionQueue,
            [handler = std::move(completionHandler)](APIResponse<std::any> response) {
                if (!response.isSuccess())
                    return handler(APIResponse<T>::failure(*response.error()));
                std::optional<std::any> value = response.value();
                if (!value)
                    return handler(APIResponse<T>::success());
                handler(APIResponse<T>::success(std::any_cast<T>(std::move(*value))));
            });
    }
    template<APIRequest R>
    QPointer<QNetworkReply> fetch(const URLGenerator &api, HTTPMethod method, R request,
        QObject *completionQueue,
        std::function<void(APIResponse<typename R::ResponseDataType>)> completionHandler)
    {
        return fetch(PlainURL(api.url()), std::move(method), std::move(request), completionQueue,
            std::move(completionHandler));
    }

    virtual QCoro::Task<std::optional<std::any>> fetchAny(
        PlainURL api, HTTPMethod method, ErasedAPIRequest request)
        = 0;
    virtual QPointer<QNetworkReply> fetchAny(PlainURL api, HTTPMethod method, ErasedAPIRequest request,
        QObject *completionQueue, AnyCompletion completionHandler)
        = 0;
};

} // namespace mivora
