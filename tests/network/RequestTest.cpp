/*
 * Checks how a request is put together and how its answer is read. An HTTPMethod carries the
 * headers, token and body, makeDefaultRequest joins it with a URL into a URLRequest, and
 * parseResponse turns reply bytes into a value. The steps are called directly, with no server in
 * between. Input that cannot become a request or a value is expected to throw, not to give a
 * partial result.
 */
#include "network/APIError.h"
#include "network/APIRequest.h"
#include "network/HTTPMethod.h"
#include "network/URLGenerator.h"
#include "json/CodingError.h"
#include "json/JSON.h"

#include <QNetworkRequest>

#include <boost/json/parse.hpp>

#include <limits>

using namespace mivora;

namespace {

// Has a query of its own, so the URL comparisons below also show that the query comes through
// unchanged.
const QUrl endpoint(QStringLiteral("https://chat.example.test/linking/status?clientKey=k"));

// Throws when the text is not a JSON object, which fails the test that passed it. The object is
// returned by value, so it does not depend on the parsed temporary.
boost::json::object object(const char *json)
{
    return boost::json::parse(json).as_object();
}

} // namespace

TEST(HTTPMethodTest, operationsAndAccessors)
{
    // Has headers, a token and a body, so that the copy made by replacingToken below has something
    // to lose.
    const HTTPMethod post
        = HTTPMethod::post(HTTPMethod::jsonHeaders(), QStringLiteral("t"), object(R"({"a":1})"));
    struct Case
    {
        HTTPMethod method;
        const char *operation;
    } cases[] = {
        {HTTPMethod::get({}), "GET"},
        {post, "POST"},
        {HTTPMethod::put({}), "PUT"},
        {HTTPMethod::delete_({}), "DELETE"},
        {HTTPMethod::patch({}), "PATCH"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.method.operation(), QLatin1String(c.operation));
        EXPECT_EQ(c.method.description(), QLatin1String(c.operation));
        EXPECT_EQ(c.method.body().has_value(), c.method.kind() == HTTPMethod::Kind::post) << c.operation;
    }
    EXPECT_TRUE(HTTPMethod::defaultHeaders().isEmpty());
    EXPECT_EQ(HTTPMethod::jsonHeaders(),
        (HTTPHeaders {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}));

    // A new token keeps kind, headers and body; nothing removes the token.
    const HTTPMethod renewed = post.replacingToken(QStringLiteral("new"));
    EXPECT_EQ(renewed.kind(), HTTPMethod::Kind::post);
    EXPECT_EQ(renewed.headers(), post.headers());
    EXPECT_EQ(renewed.body(), post.body());
    EXPECT_EQ(renewed.token(), QStringLiteral("new"));
    // std::nullopt means no token, which is not the same as an empty one: the table in the next
    // test expects an empty token to send "Bearer " still.
    EXPECT_EQ(post.replacingToken(std::nullopt).token(), std::nullopt);
}

TEST(MakeRequestTest, builtRequests)
{
    struct Case
    {
        const char *name;
        HTTPMethod method;
        const char *operation;
        // A list, so the order is compared too: the Authorization field made from the token comes
        // after the method's own headers.
        QList<std::pair<QString, QString>> headers;
        // std::nullopt stands for no body at all; a POST whose object is empty has one, the two
        // bytes "{}".
        std::optional<QByteArray> body;
    } cases[] = {
        {"plain GET", HTTPMethod::get(HTTPMethod::defaultHeaders()), "GET", {}, std::nullopt},
        {"empty token still authorises", HTTPMethod::get({}, QString()), "GET",
            {{QStringLiteral("Authorization"), QStringLiteral("Bearer ")}}, std::nullopt},
        {"token overrides a header of that name in any case",
            HTTPMethod::get({{QStringLiteral("authorization"), QStringLiteral("Basic x")},
                                {QStringLiteral("X-Trace"), QStringLiteral("1")}},
                QStringLiteral("tok")),
            "GET",
            {{QStringLiteral("X-Trace"), QStringLiteral("1")},
                {QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}},
            std::nullopt},
        {"POST with an empty body sends {}", HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, {}),
            "POST", {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}, QByteArray("{}")},
        {"nested body",
            HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, object(R"({"a":{"b":[1,"x"]}})")),
            "POST", {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
            QByteArray(R"({"a":{"b":[1,"x"]}})")},
        {"PUT has no body", HTTPMethod::put({}, QStringLiteral("t")), "PUT",
            {{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}, std::nullopt},
        {"DELETE has no body", HTTPMethod::delete_({}), "DELETE", {}, std::nullopt},
        {"PATCH has no body", HTTPMethod::patch({}), "PATCH", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const URLRequest request = makeDefaultRequest(PlainURL(endpoint), c.method);
        EXPECT_EQ(request.url(), endpoint);
        EXPECT_EQ(request.httpMethod(), QLatin1String(c.operation));
        EXPECT_EQ(request.allHTTPHeaderFields(), c.headers);
        EXPECT_EQ(request.httpBody(), c.body);
        EXPECT_EQ(request.timeout(), std::chrono::seconds(30));
        // The limit has to reach Qt's request as well, which counts in milliseconds: 30 s is
        // 30000.
        EXPECT_EQ(request.networkRequest().transferTimeout(), 30000);
        EXPECT_EQ(request.networkRequest().url(), endpoint);
    }
}

TEST(MakeRequestTest, refusedRequests)
{
    // No URL: APIError::request.
    try {
        // Caught by hand because the error's value is compared, not only its type; the line after
        // the call is reached only if nothing was thrown.
        makeDefaultRequest(PlainURL(), HTTPMethod::get({}));
        ADD_FAILURE() << "no error";
    } catch (const APIError &error) {
        EXPECT_EQ(error, APIError::request());
    }
    // A body JSON cannot write fails the build, so nothing is sent.
    boost::json::object body;
    // The object can hold infinity as a double, but JSON has no way to write it, so the failure
    // comes only when the body is encoded.
    body["n"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(
        makeDefaultRequest(PlainURL(endpoint), HTTPMethod::post({}, std::nullopt, body)), EncodingError);
}

// Plants a secret in each place a request can carry one here: the query, the token and the body.
// Both texts must leave out all three.
TEST(MakeRequestTest, logTextsHoldNoSecrets)
{
    URLRequest request
        = makeDefaultRequest(PlainURL(QUrl(QStringLiteral("https://h.test/p?token=abc123&x=1"))),
            HTTPMethod::post(
                HTTPMethod::jsonHeaders(), QStringLiteral("tok-42"), object(R"({"password":"pw-9"})")));
    for (const QString &text : {request.description(), request.debugDescription()}) {
        EXPECT_FALSE(text.contains(QLatin1String("abc123"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("tok-42"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("pw-9"))) << text.toStdString();
    }
    EXPECT_TRUE(request.debugDescription().startsWith(QLatin1String("POST https://h.test/p?")));
    // The body is given by its size only: {"password":"pw-9"} is 19 bytes.
    EXPECT_TRUE(request.debugDescription().endsWith(QLatin1String("(body 19 bytes)")));
}

namespace {
struct Thing
{
    QString name;
    // The default does not make the field optional: JSON without "count" is refused below rather
    // than read as 0.
    int count = 0;
};
// Lists the members by name for Boost.Describe, since C++ cannot enumerate them itself; a new
// field has to be added here too.
BOOST_DESCRIBE_STRUCT(Thing, (), (name, count))
} // namespace

TEST(RequestStrategyTest, parsing)
{
    EXPECT_EQ(DefaultRequest().parseResponse(QByteArray()), QByteArray());
    EXPECT_EQ(DefaultRequest().parseResponse("raw"), QByteArray("raw"));
    // The unknown key "extra" is passed over, so a server may add fields without breaking the
    // decoding.
    const Thing thing = BasicRequest<Thing>().parseResponse(R"({"name":"m","count":3,"extra":true})");
    EXPECT_EQ(thing.name, QStringLiteral("m"));
    EXPECT_EQ(thing.count, 3);
    EXPECT_THROW(BasicRequest<Thing>().parseResponse(QByteArray()), DecodingError);
    EXPECT_THROW(BasicRequest<Thing>().parseResponse(R"({"name":"m"})"), DecodingError);
    EXPECT_EQ(BasicRequest<Thing>().description(), QStringLiteral("BasicRequest<Thing>"));
}
