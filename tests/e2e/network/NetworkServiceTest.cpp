// The HTTP service against the devserver over TLS: status mapping, bodies,
// headers and log lines without secrets.
#include "NetworkServiceTestSupport.h"

using namespace mivora;
using namespace mivora::test;
using namespace servicetest;
using networktest::Deliveries;

// The test support names the devserver in MIVORA_SERVICE_URL before anything
// reads the service base.
TEST_F(NetworkServiceTest, serviceBaseIsTheDevserver)
{
    EXPECT_EQ(BaseURL::default_().restAPIBaseURL(), server().restBase());
    EXPECT_EQ(BaseURL::default_().webSocketBaseURL(), server().socketBase());
}

TEST_F(NetworkServiceTest, asyncStatusMapping)
{
    // The service is built without a token provider, so a refused request cannot trigger a renewal
    // here. The cases below see the plain mapping from status to error.
    const auto service = std::make_shared<NetworkService>();
    struct Case
    {
        QString path;
        // Each row must set this: the loop dereferences it without a check.
        std::optional<HTTPError> error;
    } cases[] = {
        {QStringLiteral("status/400"), HTTPError::badRequest},
        {QStringLiteral("status/401"), HTTPError::unauthorized},
        {QStringLiteral("status/402"), HTTPError::unknown},
        {QStringLiteral("status/404"), HTTPError::notFound},
        {QStringLiteral("status/500"), HTTPError::serverError},
        {QStringLiteral("status/503"), HTTPError::unknown},
        {QStringLiteral("nowhere"), HTTPError::notFound},
    };
    // Codes with an error of their own sit next to codes without one: 500 gives serverError while
    // 503 gives unknown, and 404 gives notFound while 402 gives unknown. A new mapping needs its
    // row changed here.
    for (const Case &c : cases) {
        const auto outcome
            = awaitTask(service->fetch(api(c.path), HTTPMethod::get({}), BasicRequest<Named>()));
        // A task that did not finish holds neither value nor error, so the test stops here instead
        // of reporting a wrong error.
        ASSERT_TRUE(outcome.done) << c.path.toStdString();
        EXPECT_EQ(errorOf<APIError>(outcome), APIError::httpError(*c.error)) << c.path.toStdString();
    }

    const auto named
        = awaitTask(service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Named>()));
    // Two optionals are nested: the outer one is set when the task returned, the inner one when
    // the service had something to decode. Both must be set before the record is read.
    ASSERT_TRUE(named.done && named.value && *named.value);
    EXPECT_EQ((*named.value)->name, QStringLiteral("mivora"));
    EXPECT_EQ((*named.value)->count, 3);

    // 204: no value, nothing parsed (an empty body would not decode).
    const auto empty = awaitTask(
        service->fetch(api(QStringLiteral("status/204")), HTTPMethod::get({}), BasicRequest<Named>()));
    ASSERT_TRUE(empty.done);
    EXPECT_FALSE(empty.error);
    // The outer optional is set and the inner one is empty, which tells "answered without content"
    // apart from a task that threw.
    ASSERT_TRUE(empty.value);
    EXPECT_FALSE(*empty.value);

    // A 200 that is not the expected JSON: the decoder's error.
    const auto bad = awaitTask(
        service->fetch(api(QStringLiteral("bad-json")), HTTPMethod::get({}), BasicRequest<Named>()));
    ASSERT_TRUE(bad.done);
    EXPECT_TRUE(errorOf<DecodingError>(bad));
    // This is the body that decoded as Named above. It is well-formed JSON but has no access
    // field, so the error comes from the record's shape and not from the syntax.
    const auto mismatch
        = awaitTask(service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Access>()));
    EXPECT_TRUE(errorOf<DecodingError>(mismatch));

    // A DELETE's content is parsed in the asynchronous form.
    const auto deleted
        = awaitTask(service->fetch(api(QStringLiteral("item")), HTTPMethod::delete_({}), DefaultRequest()));
    ASSERT_TRUE(deleted.done && deleted.value && *deleted.value);
    EXPECT_EQ(**deleted.value, QByteArray(R"({"deleted":true})"));

    // loggedMessages() writes a marker line and waits for it, so the lines of all fetches above
    // are in the list before it is searched.
    const QStringList messages = loggedMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString &m) {
        return m
            == QStringLiteral("performing fetch:%1, method: GET, request: BasicRequest<Named> asFetchRequest")
                   .arg(at(QStringLiteral("json")).toString());
    })) << messages.join(u'\n').toStdString();
    // The DELETE above is the one fetch in this test made with DefaultRequest, so this line
    // belongs to it.
    EXPECT_TRUE(messages.contains(QStringLiteral("APIRequest: DefaultRequest")));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
        [](const QString &m) { return m.startsWith(QLatin1String("HTTP Response: <URLResponse ")); }));
}

TEST_F(NetworkServiceTest, callbackStatusMapping)
{
    const auto service = std::make_shared<NetworkService>();
    // The context object for the callbacks. It lives on the test's thread, and the response has to
    // be delivered there whichever thread finished the request.
    QObject queue;
    struct Case
    {
        QString path;
        HTTPMethod method;
        bool success;
        // Empty for a failure and also for a success without a value; the success flag tells the
        // two apart.
        std::optional<QString> name; // success value
        std::optional<APIError> error;
    } cases[] = {
        {QStringLiteral("json"), HTTPMethod::get({}), true, QStringLiteral("mivora"), std::nullopt},
        {QStringLiteral("status/204"), HTTPMethod::get({}), true, std::nullopt, std::nullopt},
        {QStringLiteral("status/404"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::notFound)},
        {QStringLiteral("status/500"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::serverError)},
        {QStringLiteral("bad-json"), HTTPMethod::get({}), false, std::nullopt, APIError::unknown()},
        // A successful DELETE delivers no value: its content is not parsed.
        {QStringLiteral("item"), HTTPMethod::delete_({}), true, std::nullopt, std::nullopt},
        // 403 without a provider is delivered as it is.
        {QStringLiteral("protected"), HTTPMethod::get({}), false, std::nullopt,
            APIError::httpError(HTTPError::forbidden)},
    };
    // Two rows differ from the asynchronous form: bad-json ends in APIError::unknown() instead of
    // the decoder's error, and the DELETE succeeds without its content.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Deliveries<Named> deliveries;
        QThread *deliveredOn = nullptr;
        auto handler = deliveries.handler();
        // The call returns true even for the rows that end in an error, because a failing status
        // is reported through the callback and not through this result.
        EXPECT_TRUE(service->fetch(
            api(c.path), c.method, BasicRequest<Named>(), &queue, [&, handler](APIResponse<Named> response) {
                deliveredOn = QThread::currentThread();
                handler(std::move(response));
            }));
        ASSERT_TRUE(deliveries.waitForOne());
        const APIResponse<Named> &response = deliveries.responses.first();
        EXPECT_EQ(deliveredOn, queue.thread());
        EXPECT_EQ(response.isSuccess(), c.success);
        // Both sides are optional, so for the success rows this also checks that no error is set.
        EXPECT_EQ(response.error(), c.error);
        // The value is reduced to its name, so a missing value compares as an empty optional:
        // status/204 gives nullopt, json gives "mivora".
        EXPECT_EQ(response.value() ? std::optional(response.value()->name) : std::nullopt, c.name);
    }
}

TEST_F(NetworkServiceTest, requestsCarryHeadersTokenAndBody)
{
    const auto service = std::make_shared<NetworkService>();
    // A nested object with an array of mixed types, so that more than a flat list of strings has
    // to survive the way to the server and back.
    const boost::json::object body
        = boost::json::parse(R"({"user":{"id":"u-1","tags":["a",1]}})").as_object();
    const auto echoed = awaitTask(service->fetch(api(QStringLiteral("echo")),
        HTTPMethod::post(HTTPMethod::jsonHeaders(), initialToken, body), BasicRequest<Echo>()));
    ASSERT_TRUE(echoed.done && echoed.value && *echoed.value);
    const Echo &echo = **echoed.value;
    EXPECT_EQ(echo.method, QStringLiteral("POST"));
    EXPECT_EQ(echo.contentType, QStringLiteral("application/json"));
    EXPECT_TRUE(echo.hasAuthorization);
    // Parsed values are compared, so the spacing of the sent text does not matter.
    EXPECT_EQ(echo.body, JSON::fromData(R"({"user":{"id":"u-1","tags":["a",1]}})"));
    const QList<QJsonObject> seen = hits(QStringLiteral("echo"), 1);
    ASSERT_EQ(seen.size(), 1);
    // The echoed record only says whether the header was there. The token itself is read from the
    // devserver's log.
    EXPECT_EQ(seen.last()[QStringLiteral("headers")][QStringLiteral("authorization")].toString(),
        QStringLiteral("Bearer ") + initialToken);

    // Without a token there is no Authorization field.
    awaitTask(service->fetch(api(QStringLiteral("echo")),
        HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, {}), DefaultRequest()));
    // The log still holds the first echo, so the wait is for two entries; last() is then the
    // request without a token.
    ASSERT_EQ(hits(QStringLiteral("echo"), 2).size(), 2);
    // A missing key would be undefined in Qt's JSON, not null, so this relies on the devserver
    // logging an absent header as an explicit null.
    EXPECT_TRUE(hits(QStringLiteral("echo"))
                    .last()[QStringLiteral("headers")][QStringLiteral("authorization")]
                    .isNull());
}

TEST_F(NetworkServiceTest, forbiddenWithoutProviderGivesNoValueAndIsLoggedAsError)
{
    const auto service = std::make_shared<NetworkService>();
    // Requests already logged for this route are counted first, so the check below is about this
    // fetch alone.
    const qsizetype before = hits(QStringLiteral("protected")).size();
    const auto outcome = awaitTask(service->fetch(
        api(QStringLiteral("protected")), HTTPMethod::get({}, initialToken), BasicRequest<Access>()));
    ASSERT_TRUE(outcome.done);
    // Without a provider this form ends a 403 with neither an error nor a value, whereas the
    // callback form delivers httpError(forbidden).
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
    // The wait is for at least one more entry and the comparison is exact, so a second attempt
    // that is already logged would fail it.
    EXPECT_EQ(hits(QStringLiteral("protected"), before + 1).size(), before + 1);

    // Whole events are needed here, since the level matters as well as the text.
    const QList<LogEvent> events = loggedEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const LogEvent &e) {
        return e.message() == QStringLiteral("No token found, attempting to refresh token")
            && e.level() == LogLevel::info;
    }));
    EXPECT_TRUE(std::any_of(
        events.begin(), events.end(), [](const LogEvent &e) { return e.level() == LogLevel::error; }));
}
