// Redirects of requests that carry credentials, between two local servers on
// different ports (two origins): the credentials never reach the other one.
#include "network/DataLoader.h"
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "network/URLRequest.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// A loopback server: "/redirect?status=S&to=URL" answers S with that
// Location, anything else 200 with {"ok":true}. It records each request's path
// and Authorization field.
class HttpServer : public networktest::LoopbackHttp
{
public:
    // Builds the address that makes answer() redirect: the status and the target travel in the
    // query, so one server can send a client to any URL without being set up for it first.
    QUrl redirect(int status, const QUrl &to) const
    {
        QUrl url = this->url(QStringLiteral("/redirect"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("status"), QString::number(status));
        query.addQueryItem(QStringLiteral("to"), QString::fromLatin1(to.toEncoded().toPercentEncoding()));
        url.setQuery(query);
        return url;
    }

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        const QUrlQuery query(request.target);
        QByteArray answer;
        if (request.path == QStringLiteral("/redirect")) {
            // queryItemValue leaves encoded delimiters such as %2F as they are by default, so the
            // value is decoded here to get back the URL that redirect() was given.
            const QByteArray location
                = QByteArray::fromPercentEncoding(query.queryItemValue(QStringLiteral("to")).toLatin1());
            // The zero length tells the client that the answer ends with the headers; without it
            // the client would wait for more bytes or for the connection to close.
            answer = "HTTP/1.1 " + query.queryItemValue(QStringLiteral("status")).toLatin1()
                + " Moved\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
        } else {
            // The length must match the body, and {"ok":true} is 11 bytes; change both together.
            answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";
        }
        socket->write(answer);
    }
};

// The whole field that the token "secret-token" turns into, so it has to change along with the
// token given to HTTPMethod::get below.
const QByteArray bearer = "Bearer secret-token";

} // namespace

TEST(CredentialsAndRedirects, aBearerTokenNeverFollowsARedirectToAnotherOrigin)
{
    const auto service = std::make_shared<NetworkService>();
    // The servers are made anew for each status, so their request lists start empty, while the one
    // service is used for both rounds.
    for (const int status : {302, 307}) {
        SCOPED_TRACE(status);
        HttpServer api;
        HttpServer elsewhere;
        const HTTPMethod withToken = HTTPMethod::get({}, QStringLiteral("secret-token"));

        // Within the origin the redirect is followed, token and all.
        const auto same = awaitTask(service->fetch(
            PlainURL(api.redirect(status, api.url(QStringLiteral("/landing")))), withToken, DefaultRequest()));
        ASSERT_TRUE(same.done);
        EXPECT_FALSE(same.error);
        // Entry 0 is the redirect and entry 1 the landing page; the assertion stops the test
        // before a missing entry is indexed.
        ASSERT_EQ(api.requests.size(), 2);
        EXPECT_EQ(api.requests[1].path, QStringLiteral("/landing"));
        EXPECT_EQ(api.requests[1].authorization, bearer);

        // To another origin it is not: the call fails and the other server never sees the token.
        const auto other = awaitTask(service->fetch(PlainURL(api.redirect(status, elsewhere.url(QStringLiteral("/landing")))),
            withToken, DefaultRequest()));
        ASSERT_TRUE(other.done);
        EXPECT_TRUE(other.error);
        // That a request did not arrive can only be checked after giving it time: a late one may
        // still come in after the call has ended.
        spinFor(std::chrono::milliseconds(50));
        // An empty list passes as well: the rule checked here is that no token arrives, not that
        // the server is left alone.
        for (const HttpServer::Request &request : elsewhere.requests)
            EXPECT_TRUE(request.authorization.isEmpty()) << request.authorization.toStdString();

        // Without a token a redirect to another origin is followed as before.
        const auto plain = awaitTask(service->fetch(PlainURL(api.redirect(status, elsewhere.url(QStringLiteral("/open")))),
            HTTPMethod::get({}), DefaultRequest()));
        ASSERT_TRUE(plain.done);
        EXPECT_FALSE(plain.error);
        // Guards last(), which must not be called on an empty list.
        ASSERT_FALSE(elsewhere.requests.isEmpty());
        EXPECT_EQ(elsewhere.requests.last().path, QStringLiteral("/open"));
    }
}

// Covers the two ways that do not go through NetworkService::fetch: a post made directly on a
// session, and DataLoader on that same session. The check is stricter than for fetch: the other
// server must get no request at all, not merely one without the credentials.
TEST(CredentialsAndRedirects, uploadsAndTheDataLoaderKeepTheirCredentialsAtHome)
{
    for (const int status : {302, 307}) {
        SCOPED_TRACE(status);
        HttpServer api;
        HttpServer elsewhere;

        // A post built like the upload's request.
        QNetworkAccessManager session;
        URLRequest upload(api.redirect(status, elsewhere.url(QStringLiteral("/upload"))));
        upload.setValue(QStringLiteral("Authorization"), QString::fromLatin1(bearer));
        upload.setValue(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
        QNetworkReply *posted = session.post(upload.networkRequest(), QByteArray("body"));
        ASSERT_TRUE(waitUntil([&] { return posted->isFinished(); }));
        // The redirect that was not followed has to reach the caller as an error, or an upload
        // that was never stored would look like a success.
        EXPECT_NE(posted->error(), QNetworkReply::NoError);
        posted->deleteLater();

        // A data task whose request carries a token of its caller; and one with a cookie.
        DataLoader loader(&session);
        // A cookie identifies its user as a token does, so a request with either field must stay
        // within its origin.
        for (const auto &[field, value] : {std::pair {QByteArray("Authorization"), bearer},
                 std::pair {QByteArray("Cookie"), QByteArray("session=secret")}}) {
            QNetworkRequest request(api.redirect(status, elsewhere.url(QStringLiteral("/data"))));
            request.setRawHeader(field, value);
            bool finished = false;
            // Only the end of the task is awaited and its result is ignored; what counts is the
            // record of the other server, read after the loop.
            loader.dataTask(request, [&](DataResult) { finished = true; });
            ASSERT_TRUE(waitUntil([&] { return finished; }));
        }
        spinFor(std::chrono::milliseconds(50));
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // entry to show.
        EXPECT_TRUE(elsewhere.requests.isEmpty()) << elsewhere.requests.first().path.toStdString();

        // Within the origin the loader follows, the token kept.
        QNetworkRequest home(api.redirect(status, api.url(QStringLiteral("/home"))));
        home.setRawHeader("Authorization", bearer);
        bool done = false;
        loader.dataTask(home, [&](DataResult) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The server has recorded the earlier redirects of this round too, so the last entry is
        // looked at rather than a fixed index.
        EXPECT_EQ(api.requests.last().path, QStringLiteral("/home"));
        EXPECT_EQ(api.requests.last().authorization, bearer);
    }
}

TEST(CredentialsAndRedirects, originsCompareSchemeHostAndPort)
{
    const struct
    {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"https://a.example/x", "https://A.example:443/y", true},
        {"https://a.example/x", "http://a.example/x", false},
        {"https://a.example/x", "https://a.example:8443/x", false},
        {"https://a.example/x", "https://b.example/x", false},
        {"http://127.0.0.1:80/", "http://127.0.0.1/", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(URLRequest::isSameOrigin(QUrl(QString::fromLatin1(c.a)), QUrl(QString::fromLatin1(c.b))), c.same)
            << c.a << " " << c.b;
}
