#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/NetworkClient.h"
#include "network/TokenProvider.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <exception>
#include <memory>

namespace mivora {

// The one HTTP client of the library, on a QNetworkAccessManager (the
// session). It builds the request, sends it, checks the status, parses the
// answer and answers a 403 (or a TokenManagerError::notSet) by renewing the
// token through its token provider and retrying once. The renewal request
// (its body and fields hold the provider's secrets) and every request with a
// token follow redirects only within their origin; a renewal redirected
// elsewhere fails, its answer never taken as a token. No request follows a
// redirect from https to plain http. Without a provider a
// 403 gives no value (asynchronous form) or failure(httpError(forbidden))
// (callback form). Its steps are logged at info level on the network logger,
// never a token, an Authorization value or answer bytes.
//
// What reaches the caller:
//   no URL                 throws APIError::request        | failure(request), no reply
//   body not writable      throws EncodingError            | failure(unknown), no reply
//   transport failure      throws URLError                 | failure(network(text))
//   body broke off         throws URLError                 | failure(network(text))
//   no HTTP status         throws APIError::invalidResponse | failure(invalidResponse)
//   status not 2xx (≠403)  throws APIError::httpError      | failure(httpError)
//   204                    no value                        | success(none)
//   DELETE answered 2xx    parses the content              | success(none)
//   answer not parsable    throws the parser's error       | failure(unknown)
//   renewal fails          throws its error                | failure(unknown)
// An answer that carries an HTTP status is an HTTP answer even when Qt flags
// an error for it (a refused redirect), unless its body broke off
// (URLError::ofCutOffBody); else only an answer without a status is a
// transport failure. Requests ask for unencoded bodies over HTTP/1.1
// (URLRequest::askForCheckableBody), so a cut shows, with or without a length.
// Every request, the renewal too, is bounded (TransferLimits): no byte moved
// for its time-out, or an answer over TransferLimits::maxAnswerSize, fails it
// as a transport failure (URLError | failure(network(text))).
//
// Threads: the session lives on one thread (the GUI thread for the shared
// session). The asynchronous form may be awaited on any thread with an event
// loop: the work moves to the session's thread and the result comes back.
// The callback form called on another thread hands the call to the session's
// thread and returns no reply. Keep the service alive while its calls run (a
// service held by std::shared_ptr keeps itself alive until they end).
class MIVORA_EXPORT NetworkService : public NetworkClient, public std::enable_shared_from_this<NetworkService>
{
public:
    // A null `urlSession` means sharedSession().
    explicit NetworkService(QNetworkAccessManager *urlSession = nullptr,
        std::shared_ptr<TokenProvider> tokenManager = {},
        std::shared_ptr<SyncTokenProvider> syncTokenManager = {});
    ~NetworkService() override;

    // The library's shared session, on the GUI thread, created on first use
    // (any thread). Gone with the application object.
    static QNetworkAccessManager *sharedSession();
    // The session attachment files and pictures are fetched on, beside the
    // shared one: its connections are its own, so API calls, uploads and token
    // renewals never wait for a free connection behind downloads from the same
    // host. Same thread, life and certificate set-up as sharedSession().
    static QNetworkAccessManager *downloadSession();

    QNetworkAccessManager *urlSession() const { return m_urlSession; }
    const std::shared_ptr<TokenProvider> &tokenManager() const { return m_tokenManager; }
    const std::shared_ptr<SyncTokenProvider> &syncTokenManager() const { return m_syncTokenManager; }

    QCoro::Task<std::optional<std::any>> fetchAny(
        PlainURL api, HTTPMethod method, ErasedAPIRequest request) override;
    QPointer<QNetworkReply> fetchAny(PlainURL api, HTTPMethod method, ErasedAPIRequest request,
        QObject *completionQueue, AnyCompletion completionHandler) override;

    // Delivers `response` to `completionHandler` on `completionQueue`'s thread
    // (the GUI thread when null), always later than this call.
    void completeOnQueue(
        QObject *completionQueue, APIResponse<std::any> response, AnyCompletion completionHandler) const;

    // Logs the request strategy and builds the request; its errors are thrown.
    URLRequest makeURLRequest(
        const URLGenerator &api, const HTTPMethod &method, const ErasedAPIRequest &request) const;

private:
    struct Call;

    // `renewal`: the call is a token renewal, which never starts another.
    QCoro::Task<std::optional<std::any>> fetchOnSession(
        PlainURL api, HTTPMethod method, ErasedAPIRequest request, bool renewal);
    QCoro::Task<std::optional<std::any>> performRequest(const PlainURL &api, const HTTPMethod &method,
        const ErasedAPIRequest &request, std::optional<QString> token, bool renewal = false);
    QCoro::Task<std::optional<std::any>> refreshAndRetry(
        const PlainURL &api, const HTTPMethod &method, const ErasedAPIRequest &request);

    QPointer<QNetworkReply> dispatchCall(std::shared_ptr<Call> call);
    QPointer<QNetworkReply> startCall(std::shared_ptr<Call> call);
    void finishCall(const std::shared_ptr<Call> &call, QNetworkReply *reply);
    void failCall(const std::shared_ptr<Call> &call, std::exception_ptr error);
    void refreshWithCallbacks(const std::shared_ptr<Call> &call, std::exception_ptr cause);

    QNetworkReply *send(const URLRequest &request) const;
    void logForbiddenWithoutProvider() const;

    LazyInjected<ChatLogger> log {&keys::network};
    QPointer<QNetworkAccessManager> m_urlSession;
    std::shared_ptr<TokenProvider> m_tokenManager;
    std::shared_ptr<SyncTokenProvider> m_syncTokenManager;
};

namespace keys {
// The HTTP client every endpoint client calls (cached): a NetworkService on
// the shared session, without token providers. A host that renews tokens
// registers a factory of its own NetworkService here.
MIVORA_EXPORT Factory<std::shared_ptr<NetworkClient>> networkClient(
    Container &container = Container::shared());
} // namespace keys

} // namespace mivora
