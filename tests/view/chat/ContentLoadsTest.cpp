// The entry view's loads when they overlap: answers that arrive out of order.
#include "network/LinkerService.h"
#include "network/NetworkClient.h"
#include "network/SessionAPI.h"
#include "persistence/SceneStorage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "theme/ChatTheme.h"
#include "view/chat/MivoraContentController.h"
#include "json/Decoder.h"

#include "support/Wait.h"

#include <QCoro/QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

using namespace mivora;
using namespace mivora::test;

namespace {

// A network client that holds every call until the test answers it, so calls
// can finish in any order.
class HeldNetworkClient : public NetworkClient
{
public:
    struct Call
    {
        QUrl url;
        QByteArray answer;
        QTimer gate;
    };

    QList<std::shared_ptr<Call>> calls;

    // The call finishes with `json` on a later turn of the event loop.
    void answer(qsizetype index, const QByteArray &json)
    {
        calls[index]->answer = json;
        calls[index]->gate.start(0);
    }

    QCoro::Task<std::optional<std::any>> fetchAny(PlainURL api, HTTPMethod, ErasedAPIRequest request) override
    {
        auto call = std::make_shared<Call>();
        call->url = api.url().value_or(QUrl());
        call->gate.setSingleShot(true);
        call->gate.start(std::chrono::hours(1));
        calls.append(call);
        co_await call->gate;
        co_return request.parse(call->answer);
    }
    QPointer<QNetworkReply> fetchAny(
        PlainURL, HTTPMethod, ErasedAPIRequest, QObject *, AnyCompletion) override
    {
        return {};
    }
};

QByteArray sessionsAnswer(const QStringList &threadIds)
{
    QStringList records;
    for (const QString &id : threadIds)
        records << QStringLiteral(
            R"({"active":true,"threadId":"%1","originators":[],)"
            R"("message":{"_id":"m-%1","sessionId":"s-%1","time":"2024-03-05T10:00:00.000Z",)"
            R"("msg":{"mid":"mid-%1","text":"t"}},)"
            R"("theme":{"icon":"","header":"%1","description":"d","threadId":"%1"}})")
                       .arg(id);
    return ('[' + records.join(u',') + ']').toUtf8();
}

QByteArray threadsAnswer(const QStringList &ids)
{
    QStringList records;
    for (const QString &id : ids)
        records << QStringLiteral(R"({"_id":"%1","name":"%1"})").arg(id);
    return ('[' + records.join(u',') + ']').toUtf8();
}

class MivoraContentLoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
        // The endpoint clients are made anew so that they call the held client.
        keys::networkClient().register_(
            [network = network] { return std::shared_ptr<NetworkClient>(network); });
        keys::sessionsClient().register_([] { return std::make_shared<SessionAPI>(); });
        keys::linkerService().register_([] { return std::make_shared<LinkerService>(); });
        sdk = MainMivoraChatSDK::create(
            std::make_shared<ChatClient>(ChatClientConfig::fromStrings("K", std::nullopt, "U", std::nullopt)),
            ChatTheme::defaultTheme());
        storage = std::make_shared<SceneStorage>(
            "loads", std::make_shared<QSettings>(dir.filePath("scene.ini"), QSettings::IniFormat));
    }
    void TearDown() override
    {
        MivoraChatProvider::setDefaultValue(nullptr);
        keys::linkerService().reset(FactoryResetOptions::all);
        keys::sessionsClient().reset(FactoryResetOptions::all);
        keys::networkClient().reset(FactoryResetOptions::all);
        KeychainBackend::setShared(nullptr);
    }

    QTemporaryDir dir;
    std::shared_ptr<HeldNetworkClient> network = std::make_shared<HeldNetworkClient>();
    std::shared_ptr<MainMivoraChatSDK> sdk;
    std::shared_ptr<SceneStorage> storage;
};

} // namespace

// Two loads of one list overlap: whichever answer comes last, only the load
// started last is shown and stored.
TEST_F(MivoraContentLoads, onlyTheNewestLoadOfAListWrites)
{
    struct Case
    {
        const char *name;
        bool sessions;
        bool newerAnswersFirst;
    };
    const Case cases[] = {
        {"sessions, older answer last", true, true},
        {"sessions, older answer first", true, false},
        {"threads, older answer last", false, true},
        {"threads, older answer first", false, false},
    };
    const QStringList older {QStringLiteral("old-1")};
    const QStringList newer {QStringLiteral("new-1"), QStringLiteral("new-2")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storage->remove(QStringLiteral("sessions"));
        storage->remove(QStringLiteral("threads"));
        network->calls.clear();
        MivoraContentController controller(storage);
        const std::shared_ptr<ChatClient> client = sdk->chatClient();
        const auto answer = [&](qsizetype call, const QStringList &ids) {
            network->answer(call, c.sessions ? sessionsAnswer(ids) : threadsAnswer(ids));
        };
        // What the view shows and what scene storage holds.
        const auto shown = [&] {
            QStringList ids;
            if (c.sessions) {
                for (const Session &s : controller.sessionsModel()->sessions())
                    ids << s.threadId;
            } else {
                for (const ChatThread &t : controller.threads())
                    ids << t.id;
            }
            return ids;
        };
        const auto stored = [&] {
            QStringList ids;
            if (c.sessions) {
                for (const Session &s : storage->value<QList<Session>>(QStringLiteral("sessions"), {}))
                    ids << s.threadId;
            } else {
                for (const ChatThread &t : storage->value<QList<ChatThread>>(QStringLiteral("threads"), {}))
                    ids << t.id;
            }
            return ids;
        };
        // Every load publishes its answer on the client, after the view has
        // taken or dropped it.
        int publishes = 0;
        const QObject counting;
        if (c.sessions)
            QObject::connect(client.get(), &ChatClient::sessionsChanged, &counting, [&] { ++publishes; });
        else
            QObject::connect(client.get(), &ChatClient::threadsChanged, &counting, [&] { ++publishes; });

        for (int i = 0; i < 2; ++i)
            c.sessions ? controller.fetchSessions() : controller.fetchThreads();
        ASSERT_TRUE(waitUntil([&] { return network->calls.size() == 2; }));
        EXPECT_EQ(network->calls[0]->url, network->calls[1]->url);

        if (c.newerAnswersFirst) {
            answer(1, newer);
            ASSERT_TRUE(waitUntil([&] { return shown() == newer; }));
            ASSERT_TRUE(waitUntil([&] { return publishes == 1; }));
            answer(0, older);
            ASSERT_TRUE(waitUntil([&] { return publishes == 2; }));
            EXPECT_EQ(shown(), newer);
        } else {
            answer(0, older);
            ASSERT_TRUE(waitUntil([&] { return publishes == 1; }));
            EXPECT_EQ(shown(), QStringList());
            EXPECT_EQ(stored(), QStringList());
            answer(1, newer);
            ASSERT_TRUE(waitUntil([&] { return shown() == newer; }));
        }
        EXPECT_EQ(stored(), newer);
        // A load started after both writes again.
        c.sessions ? controller.fetchSessions() : controller.fetchThreads();
        ASSERT_TRUE(waitUntil([&] { return network->calls.size() == 3; }));
        const QStringList later {QStringLiteral("later-1")};
        answer(2, later);
        EXPECT_TRUE(waitUntil([&] { return shown() == later; }));
        EXPECT_EQ(stored(), later);
    }
}

// The skeleton shows while the first loads run, and only then: whatever the
// loads end with (no answer, no sessions, sessions), the view leaves it; after
// a failed load the next appearance asks again, and a refresh shows what it
// loaded, keeping what was shown until then.
TEST_F(MivoraContentLoads, theSkeletonShowsOnlyWhileALoadRuns)
{
    using State = MivoraContentController::State;
    const QByteArray broken = "server out of reach";
    struct Case
    {
        const char *name;
        bool stored; // sessions left by an earlier run
        QByteArray sessions; // what the server answers
        State ended;
    };
    const Case cases[] = {
        {"no answer, nothing stored", false, broken, State::empty},
        {"no answer, sessions stored", true, broken, State::list},
        {"no sessions", false, sessionsAnswer({}), State::empty},
        {"sessions", false, sessionsAnswer({QStringLiteral("a"), QStringLiteral("b")}), State::list},
    };
    const QByteArray keyBefore = qgetenv("MIVORA_API_KEY");
    const bool keySet = qEnvironmentVariableIsSet("MIVORA_API_KEY");
    qputenv("MIVORA_API_KEY", "K");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network->calls.clear();
        storage->remove(QStringLiteral("sessions"));
        if (c.stored)
            storage->setValue(QStringLiteral("sessions"),
                JSONDecoder().decode<QList<Session>>(sessionsAnswer({QStringLiteral("kept")})));
        QByteArray reply = c.sessions;
        qsizetype answered = 0;
        // Answers each call that came in: sessions with `reply`, the rest broken.
        const auto answerCalls = [&] {
            for (; answered < network->calls.size(); ++answered) {
                const bool sessions
                    = network->calls[answered]->url.path().startsWith(QStringLiteral("/sessions"));
                network->answer(answered, sessions ? reply : broken);
            }
        };
        MivoraContentController controller(storage);
        EXPECT_EQ(controller.state(), State::skeleton) << "before it appears";
        controller.appear();
        ASSERT_TRUE(waitUntil([&] { return !network->calls.isEmpty(); }));
        EXPECT_EQ(controller.state(), State::skeleton) << "while the loads run";
        ASSERT_TRUE(waitUntil([&] {
            answerCalls();
            return !controller.isLoading() && !controller.isRefreshing();
        }));
        EXPECT_EQ(controller.state(), c.ended);

        // The server answers now: the next appearance (back from a chat) asks
        // again only after a failure; a refresh always does.
        reply = sessionsAnswer({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        const qsizetype before = network->calls.size();
        controller.appear();
        ASSERT_TRUE(waitUntil([&] {
            answerCalls();
            return !controller.isLoading() && !controller.isRefreshing();
        }));
        const qsizetype sessionLoads = std::count_if(network->calls.cbegin() + before, network->calls.cend(),
            [](const auto &call) { return call->url.path().startsWith(QStringLiteral("/sessions")); });
        // The connect's own load, and one of the view's after a failure.
        EXPECT_EQ(sessionLoads, c.sessions == broken ? 2 : 1);
        if (c.sessions == broken) {
            EXPECT_EQ(controller.sessionsModel()->rowCount(), 3);
        }
        // A reload keeps what is shown until it has ended.
        const State shown = controller.state();
        controller.refresh();
        EXPECT_EQ(controller.state(), shown);
        ASSERT_TRUE(waitUntil([&] {
            answerCalls();
            return !controller.isLoading() && !controller.isRefreshing();
        }));
        EXPECT_EQ(controller.state(), State::list);
        EXPECT_EQ(controller.sessionsModel()->rowCount(), 3);
    }
    if (keySet)
        qputenv("MIVORA_API_KEY", keyBefore);
    else
        qunsetenv("MIVORA_API_KEY");
}

// A refresh returns its work: it ends when both loads have ended, not before.
// When its session load fails it says so, once; the thread list tells its own
// failure, and a later refresh that loads clears both. A refresh asked while
// one runs starts no load: it ends with the running one.
TEST_F(MivoraContentLoads, aRefreshEndsWithItsLoadsAndSaysWhenTheyFailed)
{
    const QByteArray broken = "server out of reach";
    struct Case
    {
        const char *name;
        bool sessionsLoad;
        bool threadsLoad;
        bool joined; // a second refresh is asked before the first answers
        int failures; // refreshFailed() emitted
    };
    const Case cases[] = {
        {"both load", true, true, false, 0},
        {"sessions fail", false, true, false, 1},
        {"threads fail", true, false, false, 0},
        {"both fail", false, false, false, 1},
        {"sessions fail, asked twice, the second joins", false, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network->calls.clear();
        MivoraContentController controller(storage);
        int failures = 0;
        QObject::connect(
            &controller, &MivoraContentController::refreshFailed, &controller, [&] { ++failures; });
        bool ended = false;
        bool laterEnded = false;
        const auto run = [](QCoro::Task<> task, bool &flag) -> QCoro::Task<> {
            co_await std::move(task);
            flag = true;
        };
        auto refreshing = run(controller.reload(), ended);
        EXPECT_TRUE(controller.threadsLoading());
        std::optional<QCoro::Task<>> later;
        if (c.joined)
            later.emplace(run(controller.reload(), laterEnded));
        const qsizetype calls = 2;
        ASSERT_TRUE(waitUntil([&] { return network->calls.size() == calls; }));
        spinFor(std::chrono::milliseconds(50));
        ASSERT_EQ(network->calls.size(), calls) << "a refresh asked while one ran loaded again";
        EXPECT_FALSE(laterEnded);
        for (qsizetype i = 0; i < calls; ++i) {
            const bool sessions = network->calls[i]->url.path().startsWith(QStringLiteral("/sessions"));
            const bool loads = sessions ? c.sessionsLoad : c.threadsLoad;
            network->answer(i,
                !loads         ? broken
                    : sessions ? sessionsAnswer({QStringLiteral("a")})
                               : threadsAnswer({QStringLiteral("t")}));
        }
        ASSERT_TRUE(waitUntil([&] { return ended && (!c.joined || laterEnded); }));
        spinFor(std::chrono::milliseconds(50));
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(controller.sessionsFailed(), !c.sessionsLoad);
        EXPECT_EQ(controller.threadsFailed(), !c.threadsLoad);
        EXPECT_FALSE(controller.threadsLoading());

        // The server back: a refresh that loads clears both failures.
        ended = false;
        auto again = run(controller.reload(), ended);
        ASSERT_TRUE(waitUntil([&] { return network->calls.size() == calls + 2; }));
        for (qsizetype i = calls; i < calls + 2; ++i)
            network->answer(i,
                network->calls[i]->url.path().startsWith(QStringLiteral("/sessions"))
                    ? sessionsAnswer({QStringLiteral("a")})
                    : threadsAnswer({QStringLiteral("t")}));
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        EXPECT_FALSE(controller.sessionsFailed());
        EXPECT_FALSE(controller.threadsFailed());
        EXPECT_EQ(failures, c.failures);
    }
}
