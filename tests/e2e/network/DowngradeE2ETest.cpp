// Redirects from the devserver (https) to a plain HTTP origin: no client of
// the library follows one, whether its request carries credentials or not.
#include "NetworkServiceTestSupport.h"

#include "network/DataLoader.h"
#include "network/FileUploadService.h"

using namespace mivora;
using namespace mivora::test;
using namespace servicetest;
using networktest::Deliveries;

namespace {

// Asked about every redirect; always says follow.
class Follower : public TaskDelegate
{
public:
    std::optional<bool> willPerformRedirection(QNetworkReply *, const QUrl &url) override
    {
        asked << url;
        return true;
    }
    QList<QUrl> asked;
};

template<class T>
std::optional<int> statusOf(const std::optional<std::variant<Response<T>, DataLoaderError>> &result)
{
    if (!result || !std::holds_alternative<Response<T>>(*result))
        return std::nullopt;
    return std::get<Response<T>>(*result).statusCode();
}

} // namespace

class Downgrade : public NetworkServiceTest
{
protected:
    void TearDown() override
    {
        server().control({{"redirect", QJsonObject()}});
        NetworkServiceTest::TearDown();
    }
    // Every path below answers a redirect to the same path on the plain origin.
    void redirectToPlainHttp(int status)
    {
        QJsonObject redirects;
        for (const char *path : {"/test/http/json", "/test/loader/bytes", "/upload"})
            redirects.insert(QLatin1String(path), QJsonObject {{"status", status}, {"to", "plain"}});
        ASSERT_TRUE(server().control({{"redirect", redirects}}));
    }
};

TEST_F(Downgrade, noClientFollowsARedirectFromHttpsToPlainHttp)
{
    // The plain origin answers like the service: a client that went there gets a value.
    const QUrl plain = server().plainOrigin().resolved(QUrl(QStringLiteral("test/loader/bytes?n=16")));
    DataLoader loader;
    std::optional<DataResult> direct;
    loader.dataTask(QNetworkRequest(plain), [&](DataResult result) { direct = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return direct.has_value(); }));
    ASSERT_EQ(statusOf(direct), 200);
    ASSERT_EQ(server().log(QStringLiteral("elsewhere")).size(), 1);

    for (const int status : {302, 307}) {
        SCOPED_TRACE(status);
        redirectToPlainHttp(status);
        const qsizetype before = server().log(QStringLiteral("elsewhere")).size();
        const QNetworkRequest bytes(
            server().restBase().resolved(QUrl(QStringLiteral("test/loader/bytes?n=16"))));

        // The data loader, with a delegate that would follow anything: the
        // redirect itself is the answer, and the delegate is not asked.
        auto follower = std::make_shared<Follower>();
        std::optional<DataResult> data;
        loader.dataTask(
            bytes, [&](DataResult result) { data = std::move(result); }, follower);
        std::optional<DownloadResult> download;
        loader.downloadTask(bytes, [&](DownloadResult result) { download = std::move(result); });
        ASSERT_TRUE(waitUntil([&] { return data && download; }));
        EXPECT_EQ(statusOf(data), status);
        EXPECT_TRUE(std::get<Response<QByteArray>>(*data).value.isEmpty());
        EXPECT_EQ(statusOf(download), status);
        EXPECT_TRUE(follower->asked.isEmpty());

        // The HTTP service, both forms.
        const auto service = std::make_shared<NetworkService>();
        const auto fetched = awaitTask(
            service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Named>()));
        ASSERT_TRUE(fetched.done);
        EXPECT_TRUE(fetched.error);
        Deliveries<Named> deliveries;
        service->fetch(api(QStringLiteral("json")), HTTPMethod::get({}), BasicRequest<Named>(), nullptr,
            deliveries.handler());
        ASSERT_TRUE(deliveries.waitForOne());
        EXPECT_TRUE(deliveries.responses.first().error());

        // The file upload.
        const auto uploaded
            = awaitTask(FileUploadService::upload({"data", QStringLiteral("a.txt"), "text/plain"}));
        ASSERT_TRUE(uploaded.done);
        EXPECT_TRUE(uploaded.error);

        EXPECT_EQ(server().log(QStringLiteral("elsewhere")).size(), before);
    }
}
