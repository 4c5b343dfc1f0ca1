/*
 * Exercises a local HTTPS devserver from the client side with Qt's network classes. The
 * fixture-based tests send a request, wait for the reply to finish, then check its error and
 * status, and in places the server's log or running state. The restart test uses a server of its
 * own, because stopping the fixture's would disturb the other tests.
 */
#include "support/DevServer.h"
#include "support/Wait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace mivora::test;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class DevServerSmoke : public DevServerTest
{
};

// One HTTPS request with certificate validation on reaches the server and is logged.
TEST_F(DevServerSmoke, httpsRequestWithValidatedCertificate)
{
    QNetworkAccessManager manager;
    // A relative path without a leading slash, so it is resolved against the base URL's folder
    // instead of replacing the whole path.
    QUrl url = server().restBase().resolved(QUrl(QStringLiteral("widget/v3/settings/smoke-key")));
    url.setQuery(QStringLiteral("clientKey=smoke-key&type=chat.corner"));
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    bool sslErrors = false;
    // Connecting after get() is early enough, because the request's signals arrive from the event
    // loop, which runs during the wait. With certificate errors not ignored, the request would
    // fail as well.
    QObject::connect(reply, &QNetworkReply::sslErrors, [&] { sslErrors = true; });
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_FALSE(sslErrors);
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_FALSE(body.isEmpty());
    // Deleted through the event loop, as Qt asks for replies, rather than directly.
    reply->deleteLater();

    // The log is read by waiting for an entry, so the check does not depend on the server having
    // written it before the reply arrived.
    const QList<QJsonObject> requests = server().waitForLog(QStringLiteral("http"));
    ASSERT_FALSE(requests.isEmpty());
    // The newest entry is this test's request; earlier ones may come from other use of the same
    // server.
    const QJsonObject last = requests.last();
    EXPECT_EQ(last.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(last.value(QStringLiteral("path")).toString(), QStringLiteral("/widget/v3/settings/smoke-key"));
    EXPECT_EQ(last.value(QStringLiteral("query")).toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("chat.corner"));
}

// Without trusting the server's certificate, the connection is refused.
TEST_F(DevServerSmoke, untrustedCertificateIsRefused)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(server().restBase().resolved(QUrl(QStringLiteral("threads/x"))));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changes a copy of the default configuration, so just this request falls back to the system's
    // authorities and the other tests keep their trust.
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates());
    request.setSslConfiguration(configuration);
    QNetworkReply *reply = manager.get(request);
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    // Names the exact error, so a server that is down or a refused port does not pass for a
    // rejected certificate.
    EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError);
    reply->deleteLater();
}

// Bad input is answered with an error status, and the server keeps running.
TEST_F(DevServerSmoke, badInputGetsAnErrorStatus)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(server().restBase().resolved(QUrl(QStringLiteral("user/get"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Cut-off JSON under a JSON content type, so the server's parsing of the body has to fail.
    QNetworkReply *reply = manager.post(request, QByteArray("{not json"));
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    reply->deleteLater();
    // An answer alone would not show that the process survived the bad body.
    EXPECT_TRUE(server().isRunning());
}

// A restarted server keeps the certificate of its data folder, so a client that
// trusts it reconnects.
TEST(DevServerRestart, keepsItsCertificate)
{
    DevServer own;
    ASSERT_TRUE(own.start()) << own.error().toStdString();
    // Gives empty bytes when the file cannot be opened, which is why the first read is checked for
    // emptiness: two failed reads would compare equal.
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = bytesOf(own.certificatePath());
    ASSERT_FALSE(first.isEmpty());
    // Read before stop() so that the restart can ask for the same port, as a reconnecting client
    // would expect.
    const quint16 port = own.port();
    own.stop();
    ASSERT_TRUE(own.start(port)) << own.error().toStdString();
    EXPECT_EQ(bytesOf(own.certificatePath()), first);
}
