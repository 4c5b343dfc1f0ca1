/*
 * Sends requests through a Qt network session, in a coroutine form and a callback form that share
 * makeURLRequest() and send(). The first runs fetchAny(), fetchOnSession() and performRequest();
 * the second passes one Call through dispatchCall(), startCall() and finishCall(). Both work on
 * the session's thread. When an answer calls for a token renewal, refreshAndRetry() or
 * refreshWithCallbacks() renews the token and sends the call once more, at most once. The
 * coroutine form throws errors as they come, the callback form delivers them as APIError.
 */
#include "network/NetworkService.h"

#include "logging/SecretMask.h"
#include "network/TransferLimits.h"
#include "network/URLError.h"
#include "network/URLResponse.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroThread>
#include <QThread>

#include <mutex>

namespace mivora {

namespace {

// A reply must not be deleted directly while its finished signal is being handled, and a coroutine
// waiting for that signal may resume there; deletion is left to the event loop.
struct DeleteLater
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Nothing means that no HTTP status arrived, as after a failed connection. An HTTP error such as
// 403 does give a status, although Qt also sets an error on the reply.
std::optional<int> statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// A TokenManagerError::notSet or an HTTP 403: the errors a token renewal answers.
bool startsRefresh(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TokenManagerError &e) {
        return e.kind() == TokenManagerError::Kind::notSet;
    } catch (const APIError &e) {
        return e.kind() == APIError::Kind::httpError && e.httpErrorCase() == HTTPError::forbidden;
    } catch (...) {
        return false;
    }
}

// The error as the callback form delivers it: an APIError as it is, anything else unknown.
APIError asAPIError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e;
    } catch (const URLError &e) {
        // A transport error keeps its text, so the callback can still show what went wrong.
        return APIError::network(e.localizedDescription());
    } catch (...) {
        return APIError::unknown();
    }
}

QString urlText(const PlainURL &api)
{
    const std::optional<QUrl> url = api.url();
    // The text is meant for log lines, so the URL is masked first; an address without URL reads
    // "nil".
    return url ? SecretMask::maskUrl(*url) : QStringLiteral("nil");
}

QString responseText(const URLResponse &response, qsizetype bytes)
{
    // Only the size of the body is logged, not its content.
    return QStringLiteral("%1 (%2 bytes)").arg(response.debugDescription(), QString::number(bytes));
}

} // namespace

// One call of the callback form, with everything its steps need.
struct NetworkService::Call
{
    PlainURL api;
    HTTPMethod method;
    ErasedAPIRequest request;
    // Becomes null when the queue object is destroyed. onMainThread tells that case from a queue
    // that was never named: the first drops the result, the second delivers it on the GUI thread.
    QPointer<QObject> queue;
    bool onMainThread; // no queue was named
    AnyCompletion completion;
    bool mayRefresh; // false for a renewal request and for the retry after one
    // The steps capture a bare `this`; this pointer keeps the service alive until the last step
    // lets go of the call. It is null when no shared_ptr owns the service.
    std::shared_ptr<NetworkService> keepAlive;
    bool renewal = false; // a renewal request: its secrets stay within its origin
};

// A null session selects the shared one, which is itself null before the application object
// exists; send() then throws.
NetworkService::NetworkService(QNetworkAccessManager *urlSession, std::shared_ptr<TokenProvider> tokenManager,
    std::shared_ptr<SyncTokenProvider> syncTokenManager)
    : m_urlSession(urlSession ? urlSession : sharedSession())
    , m_tokenManager(std::move(tokenManager))
    , m_syncTokenManager(std::move(syncTokenManager))
{ }

NetworkService::~NetworkService() = default;

namespace {

// Guards both session pointers below, in creation as well as deletion.
std::mutex sessionLock;
QNetworkAccessManager *sharedSessionObject = nullptr;
QNetworkAccessManager *downloadSessionObject = nullptr;

// Runs while the application object still exists: their open TLS connections
// close cleanly.
void deleteSessions()
{
    std::lock_guard guard(sessionLock);
    delete sharedSessionObject;
    // Reset to null, so that a later application object gets new sessions and registers this
    // routine again.
    sharedSessionObject = nullptr;
    delete downloadSessionObject;
    downloadSessionObject = nullptr;
}

// `session`, made on first use on the GUI thread; none before the application object.
QNetworkAccessManager *sessionOnGuiThread(QNetworkAccessManager *&session)
{
    std::lock_guard guard(sessionLock);
    QCoreApplication *app = QCoreApplication::instance();
    if (!session && app) {
        // Registers the cleanup once for both sessions. The test must come before the assignment,
        // because `session` refers to one of the two pointers: with the shared session made first,
        // the download session finds it set and skips the registration.
        if (!sharedSessionObject && !downloadSessionObject)
            qAddPostRoutine(deleteSessions);
        session = new QNetworkAccessManager;
        // The session may have been created on any thread; having no parent, it can be moved to
        // the GUI thread, where its requests must then be started.
        session->moveToThread(app->thread());
    }
    return session;
}

} // namespace

QNetworkAccessManager *NetworkService::sharedSession()
{
    return sessionOnGuiThread(sharedSessionObject);
}

QNetworkAccessManager *NetworkService::downloadSession()
{
    return sessionOnGuiThread(downloadSessionObject);
}

URLRequest NetworkService::makeURLRequest(
    const URLGenerator &api, const HTTPMethod &method, const ErasedAPIRequest &request) const
{
    // Logged before building, so a request that fails to build still leaves its name in the log.
    log->info(QStringLiteral("APIRequest: ") + request.description);
    return request.make(api, method);
}

QNetworkReply *NetworkService::send(const URLRequest &request) const
{
    QNetworkAccessManager *session = m_urlSession;
    // Callers turn this into their own failure path: the coroutine form throws it on, startCall()
    // delivers it as a network error.
    if (!session)
        throw URLError(QNetworkReply::OperationCanceledError, QStringLiteral("The network session is gone"));
    const QNetworkRequest networkRequest = request.networkRequest();
    const QByteArray body = request.httpBody().value_or(QByteArray());
    const QString &verb = request.httpMethod();
    QNetworkReply *reply = nullptr;
    // The get() and deleteResource() calls used here take no body, so a GET or DELETE that has one
    // falls through to sendCustomRequest() with its verb. POST and PUT without a body send an
    // empty one.
    if (verb == QLatin1String("GET") && !request.httpBody())
        reply = session->get(networkRequest);
    else if (verb == QLatin1String("DELETE") && !request.httpBody())
        reply = session->deleteResource(networkRequest);
    else if (verb == QLatin1String("POST"))
        reply = session->post(networkRequest, body);
    else if (verb == QLatin1String("PUT"))
        reply = session->put(networkRequest, body);
    else if (request.httpBody())
        reply = session->sendCustomRequest(networkRequest, verb.toLatin1(), body);
    else
        reply = session->sendCustomRequest(networkRequest, verb.toLatin1());
    // Both forms send through this function, so the limits apply to each reply; the readers ask
    // TransferLimits::failureOf() about them afterwards.
    TransferLimits {request.timeout(), TransferLimits::maxAnswerSize}.arm(reply);
    return reply;
}

void NetworkService::logForbiddenWithoutProvider() const
{
    log->error(
        QStringLiteral("Access denied (HTTP 403) and no token provider is set: the call gives no value"));
}

// ---- asynchronous form ---------------------------------------------------------------

QCoro::Task<std::optional<std::any>> NetworkService::fetchAny(
    PlainURL api, HTTPMethod method, ErasedAPIRequest request)
{
    // Held in the coroutine's frame, so the service outlives each suspension even if the caller
    // drops it meanwhile.
    const std::shared_ptr<NetworkService> keepAlive = weak_from_this().lock();
    QThread *caller = QThread::currentThread();
    QThread *home = m_urlSession ? m_urlSession->thread() : caller;
    // A network session may only be used on its own thread. Without a session the work stays on
    // the caller's thread, where send() throws.
    const bool hop = home && home != caller;
    if (hop)
        co_await QCoro::moveToThread(home);
    std::optional<std::any> result;
    // The error is stored because co_await is not allowed in a catch block, and the way back to
    // the caller's thread must come before the rethrow. The caller thus sees value and error alike
    // on its own thread.
    std::exception_ptr failure;
    try {
        // Awaited as a named task: GCC 12 may destroy an argument temporary of a
        // co_await expression twice.
        QCoro::Task<std::optional<std::any>> fetching
            = fetchOnSession(std::move(api), std::move(method), std::move(request), false);
        result = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (hop)
        co_await QCoro::moveToThread(caller);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<std::optional<std::any>> NetworkService::fetchOnSession(
    PlainURL api, HTTPMethod method, ErasedAPIRequest request, bool renewal)
{
    log->info(QStringLiteral("performing fetch:%1, method: %2, request: %3 asFetchRequest")
                  .arg(urlText(api), method.description(), request.description));
    std::exception_ptr failure;
    try {
        // performRequest() takes these by reference; they live in this frame, which waits until
        // the task is done.
        QCoro::Task<std::optional<std::any>> performing
            = performRequest(api, method, request, method.token(), renewal);
        co_return co_await std::move(performing);
    } catch (...) {
        failure = std::current_exception();
    }
    // A renewal is never answered by another renewal. If a call gets 403 and its renewal gets 403
    // too, the second error is thrown from here and ends the original call.
    if (renewal || !startsRefresh(failure))
        std::rethrow_exception(failure);
    QCoro::Task<std::optional<std::any>> retrying = refreshAndRetry(api, method, request);
    co_return co_await std::move(retrying);
}

// Asks the provider for the renewal request, sends it, hands the answer back and retries with the
// token the provider then gives. An error in any step goes to the caller in place of the first
// one.
QCoro::Task<std::optional<std::any>> NetworkService::refreshAndRetry(
    const PlainURL &api, const HTTPMethod &method, const ErasedAPIRequest &request)
{
    log->info(QStringLiteral("No token found, attempting to refresh token"));
    // A copy of its own, so the provider stays alive while the steps below are suspended.
    const std::shared_ptr<TokenProvider> provider = m_tokenManager;
    if (!provider) {
        logForbiddenWithoutProvider();
        // Without a provider the call ends with no value, whereas the callback form delivers the
        // error that led here.
        co_return std::nullopt;
    }
    boost::json::object body = co_await provider->requestBodyData();
    HTTPHeaders headers = co_await provider->headers();
    const std::shared_ptr<const URLGenerator> refreshAPI = co_await provider->refreshTokenAPI();
    PlainURL refreshURL(refreshAPI ? refreshAPI->url() : std::nullopt);
    QCoro::Task<std::optional<std::any>> renewing = fetchOnSession(std::move(refreshURL),
        HTTPMethod::post(std::move(headers), std::nullopt, std::move(body)), eraseRequest(DefaultRequest()),
        true);
    const std::optional<std::any> answer = co_await std::move(renewing);
    // A renewal answered with 204 leaves this empty, and updateToken() is still called with it;
    // the callback form treats that case as a failure.
    std::optional<QByteArray> data;
    if (answer)
        data = std::any_cast<QByteArray>(*answer);
    log->info(QStringLiteral("Got new token: ")
        + (data ? QStringLiteral("%1 bytes").arg(data->size()) : QStringLiteral("no data")));
    // Must finish before requestToken(), which is asked for the token to retry with.
    QCoro::Task<> updating = provider->updateToken(std::move(data));
    co_await std::move(updating);
    const std::optional<QString> token = co_await provider->requestToken();
    // Goes to performRequest() directly and not through fetchOnSession(), so a second 403 is
    // thrown and does not start another renewal.
    QCoro::Task<std::optional<std::any>> retrying = performRequest(api, method, request, token);
    co_return co_await std::move(retrying);
}

QCoro::Task<std::optional<std::any>> NetworkService::performRequest(const PlainURL &api,
    const HTTPMethod &method, const ErasedAPIRequest &request, std::optional<QString> token, bool renewal)
{
    // The token argument replaces the one in the method; this is how the retry sends the new token
    // with an otherwise unchanged call.
    URLRequest urlRequest = makeURLRequest(api, method.replacingToken(std::move(token)), request);
    if (renewal)
        urlRequest.setCarriesCredentials(true);
    log->info(QStringLiteral("API Request: %1, URL: %2")
                  .arg(urlRequest.debugDescription(), urlRequest.description()));
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(send(urlRequest));
    co_await reply.get();
    const QByteArray data = TransferLimits::read(*reply);
    // Checked before the status, so a reply stopped by its limits is reported as that and its
    // partial body is not parsed.
    if (const std::optional<URLError> over = TransferLimits::failureOf(*reply))
        throw *over;
    const std::optional<int> status = statusOf(*reply);
    // The status decides before reply->error() does: Qt also reports a 403 as an error, and
    // throwing URLError for it would bypass the token renewal. Only without a status is the
    // transport error thrown; with neither, the answer was not HTTP.
    if (!status) {
        if (reply->error() != QNetworkReply::NoError)
            throw URLError(reply->error(), reply->errorString());
        throw APIError::invalidResponse(data, URLResponse::fromReply(*reply));
    }
    // Keeps a body that ended too early from reaching the parser.
    if (const std::optional<URLError> cut = URLError::ofCutOffBody(*reply, data.size()))
        throw *cut;
    log->info(QStringLiteral("HTTP Response: ") + responseText(URLResponse::fromReply(*reply), data.size()));
    validateStatusCode(*status);
    // A 204 has no body to parse, so it gives nothing, not a parsed value.
    if (*status == 204)
        co_return std::nullopt;
    co_return request.parse(data);
}

// ---- callback form -------------------------------------------------------------------

QPointer<QNetworkReply> NetworkService::fetchAny(PlainURL api, HTTPMethod method, ErasedAPIRequest request,
    QObject *completionQueue, AnyCompletion completionHandler)
{
    // completionQueue == nullptr is recorded now, since the stored pointer can also become null
    // later. A first call may renew its token once.
    auto call
        = std::make_shared<Call>(Call {std::move(api), std::move(method), std::move(request), completionQueue,
            completionQueue == nullptr, std::move(completionHandler), true, weak_from_this().lock()});
    return dispatchCall(std::move(call));
}

QPointer<QNetworkReply> NetworkService::dispatchCall(std::shared_ptr<Call> call)
{
    QNetworkAccessManager *session = m_urlSession;
    // Starts the call on the session's thread. The reply does not exist yet when this returns, so
    // the caller gets null. A missing session goes straight to startCall(), which delivers the
    // error.
    if (session && session->thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            session, [this, call] { startCall(call); }, Qt::QueuedConnection);
        return {};
    }
    return startCall(std::move(call));
}

void NetworkService::completeOnQueue(
    QObject *completionQueue, APIResponse<std::any> response, AnyCompletion completionHandler) const
{
    log->info(
        QStringLiteral("completeOnQueue(_:with:completionHandler:) APIResponse: ") + response.description());
    // Without a queue the application object stands in, which delivers on the GUI thread. Without
    // either, or without a handler, the response is dropped.
    QObject *target = completionQueue ? completionQueue : QCoreApplication::instance();
    if (!target || !completionHandler)
        return;
    // Queued even when the target lives on the current thread, so the handler does not run before
    // the function that led here has returned. Qt discards the event if the target is destroyed
    // first.
    QMetaObject::invokeMethod(
        target,
        [handler = std::move(completionHandler), response = std::move(response)] { handler(response); },
        Qt::QueuedConnection);
}

QPointer<QNetworkReply> NetworkService::startCall(std::shared_ptr<Call> call)
{
    std::optional<URLRequest> urlRequest;
    QNetworkReply *reply = nullptr;
    try {
        urlRequest = makeURLRequest(call->api, call->method, call->request);
        if (call->renewal)
            urlRequest->setCarriesCredentials(true);
        reply = send(*urlRequest);
    } catch (...) {
        const APIError error = asAPIError(std::current_exception());
        if (call->onMainThread || call->queue)
            completeOnQueue(call->queue, APIResponse<std::any>::failure(error), call->completion);
        return {};
    }
    // With the reply as context, the handler runs on the reply's thread and is released with it,
    // and so is its hold on the call. deleteLater() only schedules the deletion, so finishCall()
    // can still read the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, call, reply] {
        reply->deleteLater();
        finishCall(call, reply);
    });
    return reply;
}

void NetworkService::finishCall(const std::shared_ptr<Call> &call, QNetworkReply *reply)
{
    const QByteArray data = TransferLimits::read(*reply);
    const std::optional<int> status = statusOf(*reply);
    // Drops the response when a named queue has been destroyed; passing its null pointer on would
    // deliver on the GUI thread instead.
    auto deliver = [&](APIResponse<std::any> response) {
        if (call->onMainThread || call->queue)
            completeOnQueue(call->queue, std::move(response), call->completion);
    };
    if (const std::optional<URLError> over = TransferLimits::failureOf(*reply))
        return deliver(APIResponse<std::any>::failure(APIError::network(over->localizedDescription())));
    if (!status && reply->error() != QNetworkReply::NoError)
        return deliver(APIResponse<std::any>::failure(APIError::network(reply->errorString())));
    if (const std::optional<URLError> cut = URLError::ofCutOffBody(*reply, data.size()))
        return deliver(APIResponse<std::any>::failure(APIError::network(cut->localizedDescription())));
    // An empty status compares unequal to 204, so this may stand before the check for a missing
    // status.
    if (status == 204)
        return deliver(APIResponse<std::any>::success());
    if (!status)
        return failCall(
            call, std::make_exception_ptr(APIError::invalidResponse(data, URLResponse::fromReply(*reply))));
    try {
        validateStatusCode(*status);
        // Any accepted DELETE succeeds without a value and its body is not parsed; the coroutine
        // form does parse it unless the status is 204.
        if (call->method.kind() == HTTPMethod::Kind::delete_)
            return deliver(APIResponse<std::any>::success());
        deliver(APIResponse<std::any>::success(call->request.parse(data)));
    } catch (...) {
        // Takes a refused status as well as a failed parse; failCall() decides whether the error
        // leads to a renewal.
        failCall(call, std::current_exception());
    }
}

void NetworkService::failCall(const std::shared_ptr<Call> &call, std::exception_ptr error)
{
    // Calls made for a renewal or as its retry have mayRefresh off, so their errors are delivered
    // at once.
    if (call->mayRefresh && startsRefresh(error))
        return refreshWithCallbacks(call, std::move(error));
    if (call->onMainThread || call->queue)
        completeOnQueue(call->queue, APIResponse<std::any>::failure(asAPIError(error)), call->completion);
}

void NetworkService::refreshWithCallbacks(const std::shared_ptr<Call> &call, std::exception_ptr cause)
{
    log->info(QStringLiteral("No token found, attempting to refresh token"));
    // For failures of the renewal itself: the caller gets an unknown error, not the one that
    // started the renewal.
    auto fail = [this, call] {
        if (call->onMainThread || call->queue)
            completeOnQueue(
                call->queue, APIResponse<std::any>::failure(APIError::unknown()), call->completion);
    };
    const std::shared_ptr<SyncTokenProvider> provider = m_syncTokenManager;
    if (!provider) {
        logForbiddenWithoutProvider();
        // Must be cleared before failCall(), which would otherwise return here with the same error
        // without end.
        call->mayRefresh = false;
        return failCall(call, std::move(cause));
    }
    std::optional<HTTPMethod> refreshMethod;
    std::shared_ptr<const URLGenerator> refreshAPI;
    try {
        boost::json::object body = provider->requestBodyData();
        HTTPHeaders headers = provider->headers();
        refreshAPI = provider->refreshTokenAPI();
        refreshMethod = HTTPMethod::post(std::move(headers), std::nullopt, std::move(body));
    } catch (...) {
        return fail();
    }
    // The renewal answer arrives on the caller's queue; the token update and
    // the retry start from there.
    AnyCompletion onAnswer = [this, call, provider, fail](APIResponse<std::any> response) {
        const std::optional<std::any> value = response.value();
        // No usable answer means no token data, so the call ends here without a retry.
        if (!value)
            return fail();
        // The provider may report more than once, or report and then throw; the flag lets only the
        // first outcome count, so the caller gets one response. It is shared because a
        // std::function must be copyable and a once_flag is not.
        auto done = std::make_shared<std::once_flag>();
        TokenCompletion onToken = [this, call, fail, done](TokenResult result) {
            std::call_once(*done, [&] {
                // Null when the result holds its other alternative; an empty token counts as a
                // failure as well.
                const std::optional<QString> *token = std::get_if<0>(&result);
                if (!token || !*token)
                    return fail();
                // A copy with the new token; queue, handler and keepAlive carry over, so the retry
                // answers the original caller.
                auto retry = std::make_shared<Call>(*call);
                retry->method = call->method.replacingToken(**token);
                // Ends the chain: call, renewal, retry. If the retry gets 403 again, that error is
                // delivered.
                retry->mayRefresh = false;
                dispatchCall(std::move(retry));
            });
        };
        try {
            provider->updateTokenWithData(std::any_cast<QByteArray>(*value), call->queue, std::move(onToken));
        } catch (...) {
            // Does nothing if the token callback has already run before the throw.
            std::call_once(*done, fail);
        }
    };
    // The renewal is a Call of its own that uses the caller's queue. The false turns off a renewal
    // of the renewal, the true at the end makes startCall() mark the request as carrying
    // credentials. If a named queue is gone by then, the answer is dropped and no retry follows.
    auto refresh = std::make_shared<Call>(Call {PlainURL(refreshAPI ? refreshAPI->url() : std::nullopt),
        std::move(*refreshMethod), eraseRequest(DefaultRequest()), call->queue, call->onMainThread,
        std::move(onAnswer), false, call->keepAlive, true});
    dispatchCall(std::move(refresh));
}

Factory<std::shared_ptr<NetworkClient>> keys::networkClient(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<NetworkClient>>(
            __func__, []() -> std::shared_ptr<NetworkClient> { return std::make_shared<NetworkService>(); })
        .cached();
}

} // namespace mivora
