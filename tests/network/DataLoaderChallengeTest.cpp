// Loaders on the shared session answer authentication challenges of their own
// tasks only: not of another loader's, nor of requests started elsewhere.
#include "network/DataLoader.h"
#include "network/LoopbackHttpServer.h"
#include "network/NetworkService.h"
#include "support/Wait.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::LoopbackHttpServer;

namespace {

// Answers every challenge it is asked about with credentials, and records the URLs.
class ChallengeAnswerer : public TaskDelegate
{
public:
    std::optional<bool> didReceiveChallenge(QNetworkReply *task, QAuthenticator *authenticator) override
    {
        asked << task->url().toString();
        authenticator->setUser(QStringLiteral("user"));
        authenticator->setPassword(QStringLiteral("pass"));
        return true;
    }
    QStringList asked;
};

} // namespace

TEST(DataLoaderChallenges, onTheSharedSessionOnlyTheOwnersDelegateIsAsked)
{
    // One server each: Qt keeps credentials per origin, which would hide a second challenge.
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    LoopbackHttpServer foreign;
    DataLoader one;
    DataLoader other;
    const auto oneDelegate = std::make_shared<ChallengeAnswerer>();
    const auto otherDelegate = std::make_shared<ChallengeAnswerer>();
    one.userTaskDelegate = oneDelegate;
    other.userTaskDelegate = otherDelegate;

    std::optional<DataResult> ofOne;
    std::optional<DataResult> ofOther;
    one.dataTask(QNetworkRequest(first.url(QStringLiteral("/challenge/one"))),
        [&](DataResult result) { ofOne = std::move(result); });
    other.dataTask(QNetworkRequest(second.url(QStringLiteral("/challenge/other"))),
        [&](DataResult result) { ofOther = std::move(result); });
    QNetworkReply *started = NetworkService::sharedSession()->get(
        QNetworkRequest(foreign.url(QStringLiteral("/challenge/foreign"))));
    ASSERT_TRUE(waitUntil([&] { return ofOne && ofOther && started->isFinished(); }));

    EXPECT_EQ(oneDelegate->asked.join(u' ').toStdString(),
        first.url(QStringLiteral("/challenge/one")).toString().toStdString());
    EXPECT_EQ(otherDelegate->asked.join(u' ').toStdString(),
        second.url(QStringLiteral("/challenge/other")).toString().toStdString());
    for (const auto *result : {&*ofOne, &*ofOther}) {
        ASSERT_TRUE(std::holds_alternative<Response<QByteArray>>(*result));
        EXPECT_EQ(std::get<Response<QByteArray>>(*result).statusCode(), 200);
    }
    // Nobody gave the foreign request credentials: it ends with the server's 401.
    EXPECT_EQ(started->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    for (const LoopbackHttpServer::Request &request : foreign.requests)
        EXPECT_TRUE(request.authorization.isEmpty());
    started->deleteLater();
}
