// The HTTP service against the devserver: token renewal, transport failures
// and forms awaited on a worker thread.
#include "NetworkServiceTestSupport.h"
#include "support/RefusingPort.h"

#include <QThread>

using namespace mivora;
using namespace mivora::test;
using namespace servicetest;
using networktest::Deliveries;

// Drives NetworkService in both its forms, the awaited task and the callback delivery, against
// devserver routes that refuse, renew, drop or stall. In the renewal tables, a fake provider is
// pointed at the refresh route of the case, and the test compares the hooks called, the requests
// the protected route logged and the final value or error. The server's log keeps growing, so
// those tests note its size first and judge only the difference. The task form throws typed
// errors, while the callback form delivers a failed renewal as APIError::unknown(). The last test
// checks the thread on which an awaited fetch resumes.
TEST_F(NetworkServiceTest, asyncTokenRenewal)
{
    // In the order the service calls them. A case that stops early expects a prefix: mid(0, 3)
    // ends with refreshTokenAPI, mid(0, 1) with requestBodyData.
    const QStringList allHooks = {QStringLiteral("requestBodyData"), QStringLiteral("headers"),
        QStringLiteral("refreshTokenAPI"), QStringLiteral("updateToken"), QStringLiteral("requestToken")};
    struct Case
    {
        const char *name;
        QString refreshPath;
        bool bodyFails;
        // Three states: outer empty leaves the provider's own token, outer set with inner empty
        // makes it give no token, and a string makes it give that string.
        std::optional<std::optional<QString>> tokenOverride;
        QStringList hooks;
        // 1 means the call was not retried, 2 is the refused request and its single retry.
        int protectedHits;
        bool granted;
        std::optional<APIError> apiError; // else, when not granted, a TokenManagerError
    } cases[] = {
        {"renewal succeeds", QStringLiteral("token"), false, std::nullopt, allHooks, 2, true, std::nullopt},
        {"renewal refused", QStringLiteral("token?status=403"), false, std::nullopt, allHooks.mid(0, 3), 1,
            false, APIError::httpError(HTTPError::forbidden)},
        {"renewal body fails", QStringLiteral("token"), true, std::nullopt, allHooks.mid(0, 1), 1, false,
            std::nullopt},
        {"no token: retry without authorisation", QStringLiteral("token"), false, std::optional<QString>(),
            allHooks, 2, false, APIError::httpError(HTTPError::forbidden)},
        {"retry refused again: no second renewal", QStringLiteral("token"), false,
            std::optional<QString>(QStringLiteral("stale")), allHooks, 2, false,
            APIError::httpError(HTTPError::forbidden)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = hits(QStringLiteral("protected")).size();
        // A new provider for each case, so that `calls` starts empty and can be compared whole.
        auto provider = std::make_shared<FakeTokenProvider>(at(c.refreshPath));
        provider->bodyFails = c.bodyFails;
        provider->tokenOverride = c.tokenOverride;
        const auto service = std::make_shared<NetworkService>(nullptr, provider);
        const auto outcome = awaitTask(service->fetch(
            api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken), BasicRequest<Access>()));
        ASSERT_TRUE(outcome.done);
        // Compares order as well as content, so a second renewal would show as repeated hooks.
        EXPECT_EQ(provider->calls, c.hooks);
        // Asks for the total the log should reach, then cuts off what earlier cases left. With 2
        // entries before and 1 expected, it asks for 3 and keeps the last.
        const QList<QJsonObject> seen
            = hits(QStringLiteral("protected"), before + c.protectedHits).mid(before);
        ASSERT_EQ(seen.size(), c.protectedHits);
        if (c.granted) {
            ASSERT_TRUE(outcome.value && *outcome.value);
            EXPECT_EQ((*outcome.value)->access, QStringLiteral("granted"));
            // The last request is the retry. Only the prefix is fixed, but it is enough to tell
            // the renewed token from the initial one.
            EXPECT_TRUE(
                seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].toString().startsWith(
                    QLatin1String("Bearer fresh-token-")));
        } else if (c.apiError) {
            EXPECT_EQ(errorOf<APIError>(outcome), c.apiError);
        } else {
            // Reached only by the case whose refresh body fails: the error is the token manager's,
            // not an HTTP one.
            EXPECT_EQ(errorOf<TokenManagerError>(outcome), TokenManagerError::refreshNeeded());
        }
        // Picks the case with an override that is set but empty. Its retry must go out without the
        // header rather than repeat the refused token.
        if (c.tokenOverride && !*c.tokenOverride) {
            EXPECT_TRUE(seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].isNull());
        }
    }
}

TEST_F(NetworkServiceTest, aRenewalRedirectedToAnotherOriginFailsAndSendsNothingThere)
{
    // The renewal route answers 307: to the token route of this origin, or to
    // that of another, which would hand out a token the protected route takes.
    struct Case
    {
        const char *name;
        QString refreshPath;
        bool granted;
    } cases[] = {
        {"within the origin: followed", QStringLiteral("token-moved?to=same"), true},
        {"to another origin: an error", QStringLiteral("token-moved"), false},
    };
    // Receives the callback deliveries; it is declared outside the loop so that it outlives each
    // of them.
    QObject queue;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken once for both forms, so the counts below are sums over the task call and the
        // callback call.
        const qsizetype before = hits(QStringLiteral("protected")).size();

        auto provider = std::make_shared<FakeTokenProvider>(at(c.refreshPath));
        const auto service = std::make_shared<NetworkService>(nullptr, provider);
        const auto outcome = awaitTask(service->fetch(
            api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken), BasicRequest<Access>()));
        ASSERT_TRUE(outcome.done);

        // The callback form repeats the case with a synchronous provider, passed as the third
        // constructor argument instead of the second.
        auto syncProvider = std::make_shared<FakeSyncTokenProvider>(
            at(c.refreshPath), FakeSyncTokenProvider::Update::token);
        const auto syncService = std::make_shared<NetworkService>(nullptr, nullptr, syncProvider);
        Deliveries<Access> deliveries;
        syncService->fetch(api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken),
            BasicRequest<Access>(), &queue, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        const APIResponse<Access> &delivered = deliveries.responses.first();

        if (c.granted) {
            ASSERT_TRUE(outcome.value && *outcome.value);
            EXPECT_EQ((*outcome.value)->access, QStringLiteral("granted"));
            ASSERT_TRUE(delivered.value());
            EXPECT_EQ(delivered.value()->access, QStringLiteral("granted"));
            // Two forms, each with a refused request and a retry, make 4.
            EXPECT_EQ(hits(QStringLiteral("protected"), before + 4).size() - before, 4);
        } else {
            // Nothing reaches the token update; the call is not retried.
            EXPECT_TRUE(outcome.error);
            EXPECT_FALSE(provider->calls.contains(QStringLiteral("updateToken")))
                << provider->calls.join(u' ').toStdString();
            // The callback form does not pass on the redirect as such; it delivers the general
            // error.
            EXPECT_EQ(delivered.error(), APIError::unknown());
            // The list ends at the body hook, so the update was not called with the redirect's
            // answer.
            EXPECT_EQ(syncProvider->calls, QStringList {QStringLiteral("requestBodyData")});
            // One refused request for each form. Both calls have finished by now, so a retry would
            // already have been sent.
            EXPECT_EQ(hits(QStringLiteral("protected")).size() - before, 2);
        }
        // The refresh token, the renewal's fields and the body never went there.
        EXPECT_TRUE(server().log(QStringLiteral("elsewhere")).isEmpty());
    }
}

// Both kinds of provider are installed, so a renewal would be possible in either form. The
// protected route refuses with 403; this one answers 401, which must reach the caller as it is.
TEST_F(NetworkServiceTest, unauthorizedNeverRenews)
{
    auto provider = std::make_shared<FakeTokenProvider>(at(QStringLiteral("token")));
    auto syncProvider = std::make_shared<FakeSyncTokenProvider>(
        at(QStringLiteral("token")), FakeSyncTokenProvider::Update::token);
    const auto service = std::make_shared<NetworkService>(nullptr, provider, syncProvider);
    const auto outcome
        = awaitTask(service->fetch(api(QStringLiteral("status/401")), HTTPMethod::get({}), DefaultRequest()));
    EXPECT_EQ(errorOf<APIError>(outcome), APIError::httpError(HTTPError::unauthorized));
    Deliveries<QByteArray> deliveries;
    service->fetch(api(QStringLiteral("status/401")), HTTPMethod::get({}), DefaultRequest(), nullptr,
        deliveries.handler());
    ASSERT_TRUE(deliveries.waitForOne());
    EXPECT_EQ(deliveries.responses.first().error(), APIError::httpError(HTTPError::unauthorized));
    // Empty lists show that no hook ran at all, not merely that no new token was used.
    EXPECT_TRUE(provider->calls.isEmpty());
    EXPECT_TRUE(syncProvider->calls.isEmpty());
}

// The callback counterpart of the renewal table. The synchronous provider has two hooks here, and
// a failure at any step before the retry ends in unknown().
TEST_F(NetworkServiceTest, callbackTokenRenewal)
{
    using Update = FakeSyncTokenProvider::Update;
    struct Case
    {
        const char *name;
        QString refreshPath;
        Update update;
        // An empty renewal answer still reaches updateToken, whereas a refused one stops after
        // requestBodyData.
        QStringList hooks;
        // A retry needs a token from the update, so only the successful case reaches 2.
        int protectedHits;
        std::optional<APIError> error; // nothing: granted
    } cases[] = {
        {"renewal succeeds", QStringLiteral("token"), Update::token,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 2, std::nullopt},
        {"renewal refused", QStringLiteral("token?status=403"), Update::token,
            {QStringLiteral("requestBodyData")}, 1, APIError::unknown()},
        {"renewal answer empty", QStringLiteral("token?empty=1"), Update::token,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
        {"update reports an error", QStringLiteral("token"), Update::error,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
        {"update gives no token", QStringLiteral("token"), Update::noToken,
            {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}, 1, APIError::unknown()},
    };
    QObject queue;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = hits(QStringLiteral("protected")).size();
        auto provider = std::make_shared<FakeSyncTokenProvider>(at(c.refreshPath), c.update);
        const auto service = std::make_shared<NetworkService>(nullptr, nullptr, provider);
        Deliveries<Access> deliveries;
        service->fetch(api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken),
            BasicRequest<Access>(), &queue, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        EXPECT_EQ(provider->calls, c.hooks);
        // Covers the granted case too: there both sides are empty optionals.
        EXPECT_EQ(deliveries.responses.first().error(), c.error);
        if (!c.error) {
            ASSERT_TRUE(deliveries.responses.first().value());
            EXPECT_EQ(deliveries.responses.first().value()->access, QStringLiteral("granted"));
        }
        // Passing the expected total lets the log catch up with the server; subtracting `before`
        // leaves this case's own requests.
        EXPECT_EQ(
            hits(QStringLiteral("protected"), before + c.protectedHits).size() - before, c.protectedHits);
    }
}

TEST_F(NetworkServiceTest, callbackRetryRefusedAgainIsDelivered)
{
    // The renewal gives a token the protected route refuses: the retry's 403
    // is delivered, and there is no second renewal.
    class StaleProvider : public FakeSyncTokenProvider
    {
    public:
        using FakeSyncTokenProvider::FakeSyncTokenProvider;
        // Ignores the renewal data and hands out a fixed token, so that the renewal itself
        // succeeds and only the retry can fail.
        void updateTokenWithData(
            std::optional<QByteArray>, QObject *queue, TokenCompletion completion) override
        {
            // The override replaces the base method, so it has to record the call itself for the
            // comparison at the end.
            calls << QStringLiteral("updateToken");
            // Queued, so the completion runs from the event loop after this method has returned.
            // The lambda therefore holds a copy of it.
            QMetaObject::invokeMethod(
                queue, [completion] { completion(std::optional<QString>(QStringLiteral("stale"))); },
                Qt::QueuedConnection);
        }
    };
    QObject queue;
    // The Update value is required by the inherited constructor; the override above does not look
    // at it.
    auto provider
        = std::make_shared<StaleProvider>(at(QStringLiteral("token")), FakeSyncTokenProvider::Update::token);
    const auto service = std::make_shared<NetworkService>(nullptr, nullptr, provider);
    Deliveries<Access> deliveries;
    // No token is sent at first, so the protected route refuses this request and sets off the
    // renewal.
    service->fetch(api(QStringLiteral("protected")), HTTPMethod::get({}), BasicRequest<Access>(), &queue,
        deliveries.handler());
    ASSERT_TRUE(deliveries.waitForOne());
    // Unlike a failed renewal, which gives unknown(), a refused retry keeps its HTTP error.
    EXPECT_EQ(deliveries.responses.first().error(), APIError::httpError(HTTPError::forbidden));
    EXPECT_EQ(
        provider->calls, (QStringList {QStringLiteral("requestBodyData"), QStringLiteral("updateToken")}));
}

TEST_F(NetworkServiceTest, transportFailures)
{
    const auto service = std::make_shared<NetworkService>();
    // A port that refuses connections; a dropped connection; a server that
    // does not answer within the request's time-out.
    const RefusingPort refusing;
    // Port 0 would mean that there is no usable port, and the first check would then test
    // something else.
    ASSERT_NE(refusing.port(), 0);
    const QUrl closedPort(QStringLiteral("https://127.0.0.1:%1/test/http/json").arg(refusing.port()));
    // Only the stalling route gets the short time-out: on a loaded machine the
    // others could run out of it before their failure arrives.
    const auto check = [&](const QUrl &url, const auto &request) {
        // An ASSERT that fails in here returns from the lambda only, so the checks of the other
        // routes still run.
        SCOPED_TRACE(url.toString().toStdString());
        const auto outcome = awaitTask(service->fetch(PlainURL(url), HTTPMethod::get({}), request));
        ASSERT_TRUE(outcome.done);
        const std::optional<URLError> error = errorOf<URLError>(outcome);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->localizedDescription().isEmpty());

        // The same request in the callback form, where the transport error arrives wrapped as an
        // APIError of kind network.
        Deliveries<QByteArray> deliveries;
        service->fetch(PlainURL(url), HTTPMethod::get({}), request, nullptr, deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        const std::optional<APIError> delivered = deliveries.responses.first().error();
        ASSERT_TRUE(delivered);
        EXPECT_EQ(delivered->kind(), APIError::Kind::network);
        // A stall meets two timers at once (the request's own and the idle
        // watcher's): either may word the failure.
        if (!url.path().endsWith(QLatin1String("/stall"))) {
            // The wrapping must keep the text: both forms describe the same failure in the same
            // words.
            EXPECT_EQ(delivered->errorMessage(), error->localizedDescription());
        }
    };
    check(closedPort, DefaultRequest());
    check(at(QStringLiteral("drop")), DefaultRequest());
    // QuickRequest brings the short time-out, without which this check would have to wait for the
    // ordinary one.
    check(at(QStringLiteral("stall")), QuickRequest());
}

namespace {

// Written on the worker thread and read on the test's. Only `done` is atomic; the other two fields
// may be read once it is seen as true.
struct WorkerResult
{
    std::atomic<bool> done = false;
    std::optional<Named> value;
    QThread *resumedOn = nullptr;
};

// The parameters are taken by value because the coroutine goes on after its caller has returned:
// its frame then holds its own shares of the service and the result.
QCoro::Task<> fetchOnWorker(
    std::shared_ptr<NetworkService> service, PlainURL api, std::shared_ptr<WorkerResult> result)
{
    // An error is swallowed and leaves `value` empty. The lines below still run, so the test fails
    // on the missing value instead of waiting for `done` in vain.
    try {
        result->value = co_await service->fetch(std::move(api), HTTPMethod::get({}), BasicRequest<Named>());
    } catch (...) { }
    result->resumedOn = QThread::currentThread();
    // Must stay the last write: the release store publishes `value` and `resumedOn` to the thread
    // that loads `done` with acquire.
    result->done.store(true, std::memory_order_release);
}

} // namespace

TEST_F(NetworkServiceTest, asyncFormAwaitedOnAWorkerThread)
{
    const auto service = std::make_shared<NetworkService>();
    QThread worker;
    worker.start();
    QObject context;
    // invokeMethod runs the lambda in the thread its context object belongs to. Without this move
    // the fetch would start on the test's own thread.
    context.moveToThread(&worker);
    auto result = std::make_shared<WorkerResult>();
    // The returned task is dropped, so the outcome comes back only through `result`, which the
    // lambda and the coroutine share with the test.
    QMetaObject::invokeMethod(&context,
        [service, url = api(QStringLiteral("json")), result] { fetchOnWorker(service, url, result); });
    // The acquire load pairs with the release store in fetchOnWorker, which makes the plain fields
    // readable below.
    ASSERT_TRUE(waitUntil([&] { return result->done.load(std::memory_order_acquire); }));
    // The continuation must come back to the thread that awaited, not to the one that may have
    // done the network work.
    EXPECT_EQ(result->resumedOn, &worker);
    ASSERT_TRUE(result->value);
    EXPECT_EQ(result->value->name, QStringLiteral("mivora"));
    worker.quit();
    // quit() only asks the event loop to end. A QThread must not be destroyed while it runs, so
    // wait() holds the test until the thread has finished.
    worker.wait();
}
