// What the HTTP service does before and without a server: refused requests and
// answers that are not HTTP answers.
#include "network/NetworkService.h"
#include "network/NetworkTestSupport.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"
#include "json/CodingError.h"

#include <limits>

using namespace mivora;
using namespace mivora::test;

using networktest::Deliveries;

// The same two bad requests go through both forms of fetch, one without a URL and one with a body
// that cannot be written.
TEST(NetworkServiceLocalTest, refusedBeforeSending)
{
    const auto service = std::make_shared<NetworkService>();
    boost::json::object notWritable;
    // JSON has no notation for NaN, so encoding this body fails.
    notWritable["n"] = std::numeric_limits<double>::quiet_NaN();
    const HTTPMethod badBody = HTTPMethod::post({}, std::nullopt, notWritable);
    // The URL itself is usable, which leaves the body as the only reason to refuse.
    const PlainURL somewhere(QUrl(QStringLiteral("https://127.0.0.1:9/never")));

    // Asynchronous form: the errors themselves.
    const auto noURL = awaitTask(service->fetch(PlainURL(), HTTPMethod::get({}), DefaultRequest()));
    ASSERT_TRUE(noURL.done);
    EXPECT_EQ(errorOf<APIError>(noURL), APIError::request());
    const auto noBody = awaitTask(service->fetch(somewhere, badBody, DefaultRequest()));
    ASSERT_TRUE(noBody.done);
    // The asynchronous form passes the encoding error on as it is, while the callback form below
    // delivers APIError::unknown() for the same body.
    EXPECT_TRUE(errorOf<EncodingError>(noBody));

    // Callback form: no reply, and exactly one delivery, later.
    Deliveries<QByteArray> deliveries;
    EXPECT_FALSE(
        service->fetch(PlainURL(), HTTPMethod::get({}), DefaultRequest(), nullptr, deliveries.handler()));
    EXPECT_FALSE(service->fetch(somewhere, badBody, DefaultRequest(), nullptr, deliveries.handler()));
    // Nothing may be delivered from inside fetch, so the list is still empty right after both
    // calls.
    EXPECT_TRUE(deliveries.responses.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return deliveries.responses.size() == 2; }));
    // Gives a third, unwanted delivery the chance to show up before the count is checked again.
    QCoreApplication::processEvents();
    ASSERT_EQ(deliveries.responses.size(), 2);
    // The deliveries come in the order of the calls: the missing URL first, then the body.
    EXPECT_EQ(deliveries.responses[0].error(), APIError::request());
    EXPECT_EQ(deliveries.responses[1].error(), APIError::unknown());
}

TEST(NetworkServiceLocalTest, answerWithoutHTTPStatusIsInvalidResponse)
{
    // A data: URL answers without HTTP status and without error.
    const QUrl dataURL(QStringLiteral("data:application/json,%7B%22a%22%3A1%7D"));
    const auto service = std::make_shared<NetworkService>();

    const auto outcome = awaitTask(service->fetch(PlainURL(dataURL), HTTPMethod::get({}), DefaultRequest()));
    ASSERT_TRUE(outcome.done);
    const std::optional<APIError> thrown = errorOf<APIError>(outcome);
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->kind(), APIError::Kind::invalidResponse);
    // The error keeps the received bytes, here the URL's payload with its percent escapes decoded.
    EXPECT_EQ(thrown->data(), QByteArray(R"({"a":1})"));
    ASSERT_TRUE(thrown->response());
    EXPECT_EQ(thrown->response()->url(), dataURL);
    EXPECT_FALSE(thrown->response()->isHTTP());

    Deliveries<QByteArray> deliveries;
    // Unlike a refused request, this one is really started, so a reply is returned.
    EXPECT_TRUE(service->fetch(
        PlainURL(dataURL), HTTPMethod::get({}), DefaultRequest(), nullptr, deliveries.handler()));
    ASSERT_TRUE(deliveries.waitForOne());
    // Both forms must report an equal error for the same answer.
    EXPECT_EQ(deliveries.responses.first().error(), *thrown);
}
