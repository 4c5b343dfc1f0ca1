// A loader without a session (its session gone) starts no task, and says so:
// each completion gets its error, once, later. A loader made before the
// application object takes the shared session once there is one.
#include "network/DataLoader.h"
#include "network/URLError.h"
#include "support/Wait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

// Made while the program starts, before main() makes the application object.
const std::unique_ptr<DataLoader> madeBeforeTheApplication = std::make_unique<DataLoader>();

} // namespace

TEST(DataLoaderMadeEarly, loadsOnceTheApplicationExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("early.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("made early");
    file.close();

    std::optional<DataResult> result;
    QNetworkReply *task = madeBeforeTheApplication->dataTask(
        QNetworkRequest(QUrl::fromLocalFile(file.fileName())), [&](DataResult r) { result = std::move(r); });
    EXPECT_NE(task, nullptr);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    const auto *response = std::get_if<Response<QByteArray>>(&*result);
    ASSERT_NE(response, nullptr) << "an answer, not an error";
    EXPECT_EQ(response->value, QByteArray("made early"));
}

TEST(DataLoaderWithoutSession, everyTaskCompletesWithAnError)
{
    auto *session = new QNetworkAccessManager;
    DataLoader loader(session);
    delete session;
    const QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:9/file.bin")));

    QList<std::exception_ptr> errors;
    int deliveries = 0;
    const auto errorOf = [&](const auto &result) {
        ++deliveries;
        if (const auto *failed = std::get_if<DataLoaderError>(&result)) {
            EXPECT_EQ(failed->task, nullptr);
            errors << failed->error;
        }
    };
    EXPECT_EQ(loader.dataTask(request, [&](DataResult result) { errorOf(result); }), nullptr);
    EXPECT_EQ(loader.downloadTask(request, [&](DownloadResult result) { errorOf(result); }), nullptr);
    EXPECT_EQ(deliveries, 0) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return deliveries == 2; }));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(deliveries, 2) << "once each";
    ASSERT_EQ(errors.size(), 2) << "failures, not answers";
    for (const std::exception_ptr &error : errors) {
        try {
            std::rethrow_exception(error);
        } catch (const URLError &urlError) {
            EXPECT_EQ(urlError.code(), QNetworkReply::OperationCanceledError);
        } catch (...) {
            ADD_FAILURE() << "not a URLError";
        }
    }
    EXPECT_EQ(loader.taskCount(), 0);
}
