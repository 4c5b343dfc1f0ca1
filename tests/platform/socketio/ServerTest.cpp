// The client against the devserver's real Socket.IO server.
#include "SocketTestSupport.h"

#include "platform/socketio/SocketActor.h"
#include "support/DevServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <thread>

using namespace mivora;
using namespace mivora::socketio;
using namespace mivora::test;
using namespace std::chrono_literals;

namespace {

const QString kConnectEvent = QStringLiteral("connect");
const QString kDisconnect = QStringLiteral("disconnect");
const QString kErrorEvent = QStringLiteral("error");
const QString kReconnectEvent = QStringLiteral("reconnect");

// Runs all its tests against one server process, since starting one per test would be slow. Each
// test builds its own manager, but the server's settings and log may carry over, so tests look up
// entries by socket id or compare counts taken before and after.
class SocketServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Owned by the suite and deleted in TearDownTestSuite. A plain static pointer is enough
        // because gtest calls both functions around the whole set of tests.
        s_server = new DevServer;
        // Frequent keep-alive, so every test also runs through pings; a loaded
        // machine still answers within the time-out.
        s_server->setExtraArguments({QStringLiteral("--pingInterval"), QStringLiteral("500"),
            QStringLiteral("--pingTimeout"), QStringLiteral("1500")});
        s_server->start();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // A start that failed shows up here and not in SetUpTestSuite. A fatal failure in SetUp
        // makes gtest skip the test body. A test that stops the server must start it again for the
        // next one.
        ASSERT_TRUE(s_server->isRunning()) << s_server->error().toStdString();
        // Clears the list of events the server leaves unanswered, which
        // missingAcknowledgementYieldsTheMarker fills.
        server().control(QJsonObject {{QStringLiteral("noAck"), QJsonArray {}}});
    }

    static DevServer &server() { return *s_server; }

    SocketOptions options() const
    {
        SocketOptions options;
        options.path = QStringLiteral("/chat/");
        options.secure = true;
        // Callbacks are delivered on this object's thread, here the test's own, so most handlers
        // below can touch local variables without locks.
        options.callbackContext = m_context.get();
        // Short waits keep the reconnect tests quick. The tests that expect no reconnection watch
        // for longer than the 300 ms cap, so a wrong attempt would have time to appear.
        options.reconnectWait = 50ms;
        options.reconnectWaitMax = 300ms;
        return options;
    }

    // Returns a manager whose default socket should be connected and known to the server. It uses
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so a
    // failure is recorded and the manager is still handed back.
    std::shared_ptr<SocketManager> connected(SocketOptions options)
    {
        auto manager = SocketManager::create(server().socketBase(), std::move(options));
        EXPECT_TRUE(connectAndSettle(manager));
        // The server logs the connection just after accepting it.
        EXPECT_TRUE(waitUntil([&] { return !connectionsOf(manager->defaultSocket()->sid()).isEmpty(); }));
        return manager;
    }

    // Connection log entries of the server for one socket id.
    QList<QJsonObject> connectionsOf(const QString &sid) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject &entry : server().log(QStringLiteral("connection"))) {
            if (entry.value(QStringLiteral("id")).toString() == sid)
                result.append(entry);
        }
        return result;
    }

    // Several tests send events of the same name, so callers that need their own entry take the
    // last one.
    QList<QJsonObject> socketEvents(const QString &event) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject &entry : server().log(QStringLiteral("socket"))) {
            if (entry.value(QStringLiteral("event")).toString() == event)
                result.append(entry);
        }
        return result;
    }

    // Made anew for each test, because gtest builds a fresh fixture object every time. The test
    // body's local manager is gone before this member is destroyed.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    static DevServer *s_server;
};

DevServer *SocketServerTest::s_server = nullptr;

} // namespace

TEST_F(SocketServerTest, handshakeCarriesTheConnectParameters)
{
    SocketOptions opts = options();
    // Holds the characters that have a meaning in a URL query, plus a blank and a non-ASCII
    // letter. It arrives unchanged only if each is percent-encoded; a bare & or # would cut the
    // value short.
    const QString awkward = QStringLiteral("a b+c&d=\u00e9/?#%");
    // The caller's EIO=3 must lose to the client's own protocol number: the server is expected to
    // see 4 further down.
    opts.connectParams = {{QStringLiteral("wId"), QStringLiteral("widget-1")},
        {QStringLiteral("userHash"), awkward}, {QStringLiteral("EIO"), QStringLiteral("3")}};
    auto manager = SocketManager::create(server().socketBase(), opts);
    auto socket = manager->defaultSocket();
    // Attached before connect(), so that the first status change is recorded too.
    EventRecorder events(socket);
    EXPECT_EQ(socket->status(), SocketStatus::notConnected);
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnectEvent));

    EXPECT_EQ(socket->status(), SocketStatus::connected);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    // The status has already changed when "connect" is raised, so a handler for it can rely on the
    // socket being connected.
    EXPECT_EQ(events.names().mid(0, 3),
        (QStringList {QStringLiteral("statusChange"), QStringLiteral("statusChange"), kConnectEvent}));
    EXPECT_EQ(events.events(QStringLiteral("statusChange")).at(1).items, (Items {"connected"}));
    EXPECT_EQ(events.events(kConnectEvent).at(0).items, (Items {"/"}));

    const auto handshake = manager->handshake();
    ASSERT_TRUE(handshake);
    EXPECT_FALSE(handshake->sid.isEmpty());
    // Both times are the arguments given to the server in SetUpTestSuite, which shows that they
    // are read from the handshake and are not defaults of the client.
    EXPECT_EQ(handshake->pingInterval, 500ms);
    EXPECT_EQ(handshake->pingTimeout, 1500ms);
    EXPECT_EQ(handshake->maxPayload, 1000000);

    // The namespace's session id is the server's socket id; the server saw our query.
    ASSERT_FALSE(socket->sid().isEmpty());
    // The server writes its log on its own time, so the entry may come after the client already
    // counts as connected.
    ASSERT_TRUE(waitUntil([&] { return !connectionsOf(socket->sid()).isEmpty(); }));
    const QList<QJsonObject> seen = connectionsOf(socket->sid());
    ASSERT_EQ(seen.size(), 1);
    const QJsonObject query = seen.first().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(query.value(QStringLiteral("EIO")).toString(), QStringLiteral("4"));
    EXPECT_EQ(query.value(QStringLiteral("transport")).toString(), QStringLiteral("websocket"));
    EXPECT_EQ(query.value(QStringLiteral("wId")).toString(), QStringLiteral("widget-1"));
    EXPECT_EQ(query.value(QStringLiteral("userHash")).toString(), awkward);

    // The keep-alive runs: the server's pings raise "ping", our answers "pong".
    ASSERT_TRUE(events.waitFor(QStringLiteral("pong"), 2, 5s));
    // Waiting for the second "pong" and not the second "ping" makes sure that the answer belonging
    // to that ping has been recorded before the two counts are compared.
    EXPECT_EQ(events.count(QStringLiteral("ping")), events.count(QStringLiteral("pong")));
    EXPECT_EQ(socket->status(), SocketStatus::connected);
}

TEST_F(SocketServerTest, eventsTravelBothWaysWithObjectTextAndArrayItems)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    ASSERT_EQ(socket->status(), SocketStatus::connected);

    const Items items {json(R"({"text":"hi","n":1.5,"nested":{"ok":true,"none":null}})"), "plain \u2603 text",
        json(R"([1,"two",[3]])")};
    // A list and not a flag, so that a completion called twice would show. An empty optional means
    // that the event was sent without error.
    std::vector<std::optional<QString>> completions;
    socket->emitEvent(QStringLiteral("action"), items,
        [&](const std::optional<QString> &error) { completions.push_back(error); });
    ASSERT_TRUE(waitUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(completions, (std::vector<std::optional<QString>> {std::nullopt}));
    // The completion does not wait for the server, so the log has to be polled separately.
    ASSERT_TRUE(waitUntil([&] { return !socketEvents(QStringLiteral("action")).isEmpty(); }));
    const QJsonObject entry = socketEvents(QStringLiteral("action")).last();
    // Compares the whole argument list as JSON, covering the null, the fraction and the nested
    // values in one check.
    EXPECT_EQ(fromQt(entry.value(QStringLiteral("args"))), boost::json::value(items));
    // An event sent by emitEvent carries no id, so the server has nothing to answer.
    EXPECT_FALSE(entry.value(QStringLiteral("ack")).toBool());

    std::vector<Items> received;
    socket->on(QStringLiteral("info"), [&](const Items &got, const AckEmitter &ack) {
        // The emitter is passed to the handler even when the server wants no answer; expected()
        // tells the two cases apart.
        EXPECT_FALSE(ack.expected());
        received.push_back(got);
    });
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emit"), QStringLiteral("info")},
        {QStringLiteral("args"),
            QJsonArray {QJsonObject {{QStringLiteral("sessionId"), QStringLiteral("s-1")}},
                QStringLiteral("text"), QJsonArray {1, 2, QStringLiteral("x")}}}}));
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(), (Items {json(R"({"sessionId":"s-1"})"), "text", json(R"([1,2,"x"])")}));
}

TEST_F(SocketServerTest, acknowledgementsBothWays)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();

    std::optional<AckResult> answer;
    socket->emitWithAck(QStringLiteral("action"), Items {json(R"({"type":"typing"})")}, 5s,
        [&](const AckResult &result) { answer = result; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, AckStatus::answered);
    // The server's standard answer names the event it got, which ties this answer to the request.
    EXPECT_EQ(answer->items, (Items {json(R"({"status":"ok","event":"action"})")}));
    EXPECT_TRUE(socketEvents(QStringLiteral("action")).last().value(QStringLiteral("ack")).toBool());

    // The server asks; the handler's emitter answers once.
    socket->on(QStringLiteral("question"), [](const Items &items, const AckEmitter &ack) {
        EXPECT_TRUE(ack.expected());
        // Sends two items, but the server's log keeps just the first as this client's response,
        // hence the single object expected below.
        ack(Items {json(R"({"answer":42})"), items.empty() ? boost::json::value() : items[0]});
        // The emitter works once: this second call must not reach the server.
        ack(Items {"again"});
    });
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emitWithAck"), QStringLiteral("question")},
        {QStringLiteral("args"), QJsonArray {7}}}));
    const auto acks = server().waitForLog(QStringLiteral("clientAck"));
    ASSERT_EQ(acks.size(), 1);
    EXPECT_TRUE(acks.first().value(QStringLiteral("error")).isNull());
    EXPECT_EQ(fromQt(acks.first().value(QStringLiteral("responses"))), json(R"([{"answer":42}])"));
}

TEST_F(SocketServerTest, missingAcknowledgementYieldsTheMarker)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    // The server will still receive and log "slow" but not acknowledge it, so the client's own
    // timer has to end the request.
    ASSERT_TRUE(
        server().control(QJsonObject {{QStringLiteral("noAck"), QJsonArray {QStringLiteral("slow")}}}));

    std::optional<AckResult> answer;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited {};
    socket->emitWithAck(QStringLiteral("slow"), Items {1}, 300ms, [&](const AckResult &result) {
        answer = result;
        // Taken inside the callback, so the polling of waitUntil adds nothing to the measured
        // time.
        waited = std::chrono::steady_clock::now() - start;
    });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 5s));
    EXPECT_EQ(answer->status, AckStatus::timedOut);
    // A timed-out request still hands over items: the single text "NO ACK" stands in for the
    // answer.
    EXPECT_EQ(answer->items, (Items {"NO ACK"}));
    // Allows the timer to fire up to 10 ms early. The upper bound is loose for slow machines but
    // well below the 5 s that waitUntil would wait.
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(socketEvents(QStringLiteral("slow")).size(), 1); // it did go out

    // Not connected: dropped with an error event; both requests complete once, with the reason.
    socket->disconnect();
    ASSERT_TRUE(events.waitFor(kDisconnect));
    std::vector<std::optional<QString>> completions;
    // Still holds the timed-out result. Without the reset the wait below could pass on the old
    // value.
    answer.reset();
    socket->emitEvent(QStringLiteral("action"), {},
        [&](const std::optional<QString> &error) { completions.push_back(error); });
    // The request allows 10 s but the wait below only 2 s, so it must fail because the socket is
    // not connected and not by running out of time.
    socket->emitWithAck(QStringLiteral("action"), {}, 10s, [&](const AckResult &result) { answer = result; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value() && !completions.empty(); }, 2s));
    const QString notConnected = QStringLiteral("Tried emitting when not connected");
    EXPECT_EQ(answer->status, AckStatus::failed);
    EXPECT_EQ(answer->error, notConnected);
    EXPECT_EQ(completions, (std::vector<std::optional<QString>> {notConnected}));
    // One error event for each of the two dropped calls.
    EXPECT_TRUE(events.waitFor(kErrorEvent, 2));
    EXPECT_EQ(events.events(kErrorEvent).at(0).items, (Items {notConnected.toStdString()}));
    // Gives a wrong second completion time to arrive before the count is checked.
    spinFor(100ms);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SocketServerTest, serverSideDisconnectStopsWithoutReconnecting)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    // A baseline, because the log may already hold connections of earlier tests.
    const qsizetype connectionsBefore = server().log(QStringLiteral("connection")).size();

    // Leaving the namespace (the connection stays open on the server side).
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("kick"), true}}));
    ASSERT_TRUE(events.waitFor(kDisconnect));
    EXPECT_EQ(events.events(kDisconnect).at(0).items, (Items {"io server disconnect"}));
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
    // The session id belongs to one connection and is cleared with it, so tests that need it later
    // copy it first.
    EXPECT_TRUE(socket->sid().isEmpty());
    // Longer than the largest reconnect wait of 300 ms, so an attempt that should not happen would
    // be seen.
    spinFor(800ms);
    EXPECT_EQ(events.count(kReconnectEvent), 0);
    EXPECT_EQ(server().log(QStringLiteral("connection")).size(), connectionsBefore);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);

    // Connecting again works; a server closing the connection is a server disconnect too.
    socket->connect();
    // The recorder may have seen the first connect late: wait for the server to hold the new one.
    ASSERT_TRUE(waitUntil([&] { return socket->status() == SocketStatus::connected; }));
    ASSERT_TRUE(waitUntil([&] { return !connectionsOf(socket->sid()).isEmpty(); }));
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("disconnectAll"), true}}));
    // The recorder counts from its creation, so the second disconnect is awaited as 2 and read at
    // index 1.
    ASSERT_TRUE(events.waitFor(kDisconnect, 2));
    EXPECT_EQ(events.events(kDisconnect).at(1).items, (Items {"io server disconnect"}));
    spinFor(500ms);
    EXPECT_EQ(events.count(kReconnectEvent), 0);
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
}

TEST_F(SocketServerTest, reconnectsAfterTheServerRestartsAndKeepsHandlers)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    int messages = 0;
    socket->on(QStringLiteral("message"), [&](const Items &, const AckEmitter &) { ++messages; });
    const QString firstSid = socket->sid();

    // Kept because the client goes on trying the same address, and the new server process must
    // listen there.
    const quint16 port = server().port();
    server().stop();
    ASSERT_TRUE(events.waitFor(kReconnectEvent, 1, 5s));
    // While it retries, the socket reports "connecting" and no "disconnect" is raised; that event
    // is for connections given up for good.
    EXPECT_EQ(socket->status(), SocketStatus::connecting);
    ASSERT_TRUE(events.waitFor(QStringLiteral("reconnectAttempt"), 2, 5s)); // the server is still down
    EXPECT_EQ(events.events(QStringLiteral("reconnectAttempt")).at(0).items, (Items {-1}));
    EXPECT_EQ(events.count(kDisconnect), 0);

    ASSERT_TRUE(server().start(port)) << server().error().toStdString();
    ASSERT_TRUE(events.waitFor(kConnectEvent, 1, 10s)) << events.story();
    EXPECT_EQ(socket->status(), SocketStatus::connected) << events.story();
    // A restarted server opens a new session, so anything keyed by the old id no longer applies.
    EXPECT_NE(socket->sid(), firstSid);
    // One "reconnect" covers the whole outage, however many attempts were needed.
    EXPECT_EQ(events.count(kReconnectEvent), 1);

    // The handler was added before the outage and not again since. Exactly one call shows that it
    // was neither lost nor registered twice.
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emit"), QStringLiteral("message")},
        {QStringLiteral("args"), QJsonArray {QStringLiteral("after restart")}}}));
    EXPECT_TRUE(waitUntil([&] { return messages == 1; }));
}

TEST_F(SocketServerTest, pingTimeoutWhenTheServerStopsAnswering)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    int pongsBefore = 0;
    // Proves that the keep-alive worked before the server is frozen, so the later time-out is due
    // to the freeze.
    ASSERT_TRUE(events.waitFor(QStringLiteral("pong"), 1, 3s));

    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("freeze"), true}}));
    // Counted after the freeze was confirmed. One ping may already be on its way by then, hence
    // the + 1 in the check below.
    pongsBefore = events.count(QStringLiteral("pong"));
    // pingInterval + pingTimeout = 2 s without a ping: the connection is lost.
    ASSERT_TRUE(events.waitFor(kReconnectEvent, 1, 8s));
    // The reason separates this silent loss from a closed connection: the socket is still open and
    // just no ping comes any more.
    EXPECT_EQ(events.events(kReconnectEvent).at(0).items, (Items {"ping timeout"}));
    EXPECT_LE(events.count(QStringLiteral("pong")), pongsBefore + 1);
    // A fresh connection is not frozen.
    ASSERT_TRUE(events.waitFor(kConnectEvent, 1, 10s)) << events.story();
    EXPECT_EQ(socket->status(), SocketStatus::connected) << events.story();
}

TEST_F(SocketServerTest, manualReconnectAndCleanStop)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    // Read before the reconnection, which replaces it.
    const QString firstSid = socket->sid();

    // Both calls in one piece of the socket thread's work, so that the second
    // surely finds the first running: from this thread, a pause between them
    // (a loaded machine) could let the first reconnection end, and the second
    // would start another one.
    SocketActor::shared().post([manager] {
        // The lambda holds its own shared pointer, so the manager lives until the posted work has
        // run.
        manager->reconnect();
        manager->reconnect(); // already reconnecting: nothing more
    });
    ASSERT_TRUE(events.waitFor(kConnectEvent, 1, 5s)) << events.story();
    EXPECT_EQ(events.count(kReconnectEvent), 1) << events.story();
    EXPECT_EQ(events.events(kReconnectEvent).at(0).items, (Items {"manual reconnect"}));
    EXPECT_NE(socket->sid(), firstSid);

    // Copied before disconnect() clears it; the server's log is searched for this id below.
    const QString secondSid = socket->sid();
    manager->disconnect();
    ASSERT_TRUE(events.waitFor(kDisconnect));
    EXPECT_EQ(events.events(kDisconnect).at(0).items, (Items {"io client disconnect"}));
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
    EXPECT_TRUE(socket->sid().isEmpty());
    // The server saw the client leave, and nothing comes back.
    QString reason;
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject &entry : server().log(QStringLiteral("disconnect"))) {
            if (entry.value(QStringLiteral("id")).toString() == secondSid)
                reason = entry.value(QStringLiteral("reason")).toString();
        }
        return !reason.isEmpty();
    })) << events.story();
    // Socket.IO gives this reason when the client sends a disconnect packet. A connection that was
    // merely dropped would be logged with a transport reason.
    EXPECT_EQ(reason, QStringLiteral("client namespace disconnect"));
    const qsizetype connections = server().log(QStringLiteral("connection")).size();
    // Covers more than two of the longest reconnect waits, 300 ms each.
    spinFor(700ms);
    EXPECT_EQ(server().log(QStringLiteral("connection")).size(), connections);
    EXPECT_EQ(events.count(kReconnectEvent), 1);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);

    // didDisconnect on a connected manager stops it with the given reason.
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnectEvent, 2));
    // The text given here is passed to the "disconnect" handlers unchanged as their only item.
    manager->didDisconnect(QStringLiteral("told so"));
    ASSERT_TRUE(events.waitFor(kDisconnect, 2));
    EXPECT_EQ(events.events(kDisconnect).at(1).items, (Items {"told so"}));
    // Polled because the manager's own status may settle a moment after the socket's event was
    // delivered.
    EXPECT_TRUE(waitUntil([&] { return manager->status() == SocketStatus::disconnected; }));
}

TEST_F(SocketServerTest, disconnectRightBeforeTheReleaseStillLeavesCleanly)
{
    // Whether the release overtakes the goodbye depends on timing, so one round could pass by
    // luck.
    for (int round = 0; round < 5; ++round) {
        auto manager = connected(options());
        const QString sid = manager->defaultSocket()->sid();
        manager->disconnect();
        // Drops the test's own reference straight after the request to disconnect. The leave
        // packet must still go out, or the server would log a different reason.
        manager.reset();
        QString reason;
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject &entry : server().log(QStringLiteral("disconnect"))) {
                if (entry.value(QStringLiteral("id")).toString() == sid)
                    reason = entry.value(QStringLiteral("reason")).toString();
            }
            return !reason.isEmpty();
        }));
        EXPECT_EQ(reason, QStringLiteral("client namespace disconnect")) << round;
    }
}

TEST_F(SocketServerTest, namespacesShareOneConnection)
{
    auto manager = connected(options());
    // A name without the leading slash is completed to /probe, so both spellings lead to the same
    // socket object, as the next checks show.
    auto probe = manager->socket(QStringLiteral("probe"));
    EXPECT_EQ(probe->nsp(), QStringLiteral("/probe"));
    EXPECT_EQ(manager->socket(QStringLiteral("/probe")), probe);
    EventRecorder probeEvents(probe);
    probe->connect();
    ASSERT_TRUE(probeEvents.waitFor(kConnectEvent));
    EXPECT_EQ(probeEvents.events(kConnectEvent).at(0).items, (Items {"/probe"}));

    std::optional<AckResult> answer;
    probe->emitWithAck(
        QStringLiteral("ping-probe"), Items {1}, 5s, [&](const AckResult &result) { answer = result; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->items, (Items {json(R"({"status":"ok","event":"ping-probe"})")}));
    const auto logged = socketEvents(QStringLiteral("ping-probe"));
    // Logged once under /probe: an event goes to its own namespace and is not repeated in the
    // default one.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first().value(QStringLiteral("nsp")).toString(), QStringLiteral("/probe"));
    EXPECT_EQ(connectionsOf(probe->sid()).size(), 1);

    // A namespace the server does not have: refused, the others stay.
    auto unknown = manager->socket(QStringLiteral("/nowhere"));
    EventRecorder unknownEvents(unknown);
    unknown->connect();
    ASSERT_TRUE(unknownEvents.waitFor(kErrorEvent));
    // The server's refusal reaches the handler as the payload object of the connect error packet.
    EXPECT_EQ(str(unknownEvents.events(kErrorEvent).at(0).items), R"([{"message":"Invalid namespace"}])");
    // A refusal ends just this namespace; the two sockets that share the connection must not
    // notice it.
    EXPECT_EQ(unknown->status(), SocketStatus::disconnected);
    EXPECT_EQ(probe->status(), SocketStatus::connected);
    EXPECT_EQ(manager->defaultSocket()->status(), SocketStatus::connected);

    // Leaving one namespace keeps the connection for the other.
    probe->disconnect();
    ASSERT_TRUE(probeEvents.waitFor(kDisconnect));
    // Closing the shared connection by mistake would show within this time.
    spinFor(200ms);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(manager->defaultSocket()->status(), SocketStatus::connected);
}

TEST_F(SocketServerTest, binaryEventsAreRefusedAndTheConnectionLives)
{
    SocketOptions opts = options();
    opts.log = true;
    auto manager = connected(opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    int blobs = 0;
    // Registered to prove that it does not run: a binary event is refused as a whole instead of
    // being delivered with its placeholder unfilled.
    socket->on(QStringLiteral("blob"), [&](const Items &, const AckEmitter &) { ++blobs; });

    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emitBinary"), QStringLiteral("blob")}}));
    ASSERT_TRUE(events.waitFor(kErrorEvent));
    EXPECT_EQ(events.events(kErrorEvent).at(0).items, (Items {"binary packets are not supported"}));

    // Acts as a marker. Packets arrive in order on one connection, so once "after" is here, the
    // binary event and its attachment have been dealt with.
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emit"), QStringLiteral("after")}}));
    ASSERT_TRUE(events.waitFor(QStringLiteral("after")));
    EXPECT_EQ(blobs, 0);
    EXPECT_EQ(events.count(kErrorEvent), 1); // the attachment frame was swallowed quietly
    EXPECT_EQ(socket->status(), SocketStatus::connected);
}

TEST_F(SocketServerTest, callbacksRunOnTheConfiguredThreadAndCallsComeFromAnyThread)
{
    // Runs the same calls twice, first with callbacks on the test's thread and then, without a
    // context object, on the socket thread.
    for (const bool onSocketThread : {false, true}) {
        SCOPED_TRACE(onSocketThread);
        SocketOptions opts = options();
        if (onSocketThread)
            opts.callbackContext = nullptr;
        QThread *const expected = onSocketThread ? SocketActor::shared().thread() : QThread::currentThread();
        auto manager = SocketManager::create(server().socketBase(), opts);
        auto socket = manager->defaultSocket();
        EventRecorder events(socket);
        // Atomic because in the second round the callbacks write from the socket thread while this
        // thread polls.
        std::atomic<QThread *> ackThread {nullptr};
        std::atomic<QThread *> completionThread {nullptr};

        // Neither the test's thread nor the socket's, to show that the calls can be made from a
        // third thread without an event loop of its own.
        std::thread caller([&] {
            socket->connect();
            while (socket->status() != SocketStatus::connected)
                std::this_thread::sleep_for(5ms);
            socket->emitEvent(QStringLiteral("action"), Items {"x"},
                [&](const std::optional<QString> &) { completionThread = QThread::currentThread(); });
            socket->emitWithAck(QStringLiteral("action"), Items {"y"}, 5s,
                [&](const AckResult &) { ackThread = QThread::currentThread(); });
        });
        // In the first round this wait also lets the test's thread deliver the callbacks queued
        // for it.
        const bool done = waitUntil([&] { return ackThread.load() && completionThread.load(); });
        // Joined before the ASSERT, which may leave the function: destroying a thread that is
        // still joinable ends the program.
        caller.join();
        ASSERT_TRUE(done);
        EXPECT_EQ(ackThread.load(), expected);
        EXPECT_EQ(completionThread.load(), expected);
        // Holds for the client's own events as well, not just for answers and completions.
        for (const auto &event : events.events())
            EXPECT_EQ(event.thread, expected) << event.name.toStdString();
        EXPECT_GE(events.count(kConnectEvent), 1);
    }
}

TEST_F(SocketServerTest, handlersOnOnceOffAndAny)
{
    auto manager = connected(options());
    auto socket = manager->defaultSocket();
    std::vector<QString> calls;
    const HandlerId on = socket->on(
        QStringLiteral("news"), [&](const Items &, const AckEmitter &) { calls.push_back("on"); });
    socket->once(QStringLiteral("news"), [&](const Items &, const AckEmitter &) { calls.push_back("once"); });
    socket->on(QStringLiteral("other"), [&](const Items &, const AckEmitter &) { calls.push_back("other"); });
    std::vector<QString> any;
    const HandlerId anyId = socket->onAny([&](const QString &name, const Items &) {
        // Keep-alive events come every 500 ms at moments the test cannot foresee, so they are left
        // out of the exact list compared below.
        if (name != QStringLiteral("ping") && name != QStringLiteral("pong"))
            any.push_back(name);
    });
    auto emitNews = [&](const QString &name) {
        ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emit"), name}}));
    };

    emitNews(QStringLiteral("news"));
    emitNews(QStringLiteral("news"));
    // Two events make three calls: "on" runs for both and "once" for the first alone. Handlers of
    // one name run in the order they were added.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (std::vector<QString> {"on", "once", "on"}));

    // Removal by id takes out this one handler. The next "news" then has nobody left, so the
    // fourth call can only come from "other".
    socket->off(on);
    emitNews(QStringLiteral("news"));
    emitNews(QStringLiteral("other"));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls.back(), QStringLiteral("other"));

    // Removal by name drops the handlers of that event, and the id from onAny works with the same
    // off().
    socket->off(QStringLiteral("other"));
    socket->off(anyId);
    emitNews(QStringLiteral("other"));
    emitNews(QStringLiteral("marker"));
    spinFor(300ms);
    EXPECT_EQ(calls.size(), 4u);
    // The list still has the third "news", which had no handler of its own, but not the last
    // "other" and "marker", sent after the removal.
    EXPECT_EQ(any, (std::vector<QString> {"news", "news", "news", "other"}));

    // Handlers also get the client's own events of their name.
    int disconnects = 0;
    socket->on(ClientEvent::disconnect, [&](const Items &items, const AckEmitter &) {
        EXPECT_EQ(items, (Items {"io client disconnect"}));
        ++disconnects;
    });
    socket->disconnect();
    EXPECT_TRUE(waitUntil([&] { return disconnects == 1; }));
    // The handlers refer to local variables that are destroyed before the manager, so they are
    // removed while those still exist.
    socket->removeAllHandlers();
}

TEST_F(SocketServerTest, ownLoggingFollowsTheOption)
{
    // Static because a Qt message handler is a plain function pointer and its lambda cannot
    // capture anything. The mutex is needed since messages can also come from the socket thread.
    static std::mutex mutex;
    static QStringList captured;
    // Turns the category on for both runs, so that silence in the first one is due to the log
    // option and not to a filter.
    QLoggingCategory::setFilterRules(QStringLiteral("mivora.socketio.debug=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
              // Keeps this category alone; other messages are swallowed while the handler is
              // installed.
              if (QByteArray(context.category) == "mivora.socketio") {
                  std::lock_guard lock(mutex);
                  captured.append(text);
              }
          });
    // Goes through connecting, sending and disconnecting once with the given option and returns
    // what was logged meanwhile.
    auto run = [&](bool log) {
        {
            std::lock_guard lock(mutex);
            captured.clear();
        }
        SocketOptions opts = options();
        opts.log = log;
        // Travels in the connection URL, a likely thing to log, so its absence from the output is
        // checked at the end.
        opts.connectParams = {{QStringLiteral("userHash"), QStringLiteral("secret-hash")}};
        auto manager = connected(opts);
        bool done = false;
        manager->defaultSocket()->emitEvent(
            QStringLiteral("action"), {}, [&](const std::optional<QString> &) { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        manager->disconnect();
        EXPECT_TRUE(waitUntil([&] { return manager->status() == SocketStatus::disconnected; }));
        // Held until the returned copy is made, as the socket thread may still be adding lines.
        std::lock_guard lock(mutex);
        return captured;
    };
    const QStringList quiet = run(false);
    const QStringList chatty = run(true);
    // The handler and the filter rules are global to the process, so both are put back for the
    // tests that follow.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(quiet.isEmpty()) << quiet.join('\n').toStdString();
    // Without this check the search for the hash would also pass on an empty log.
    EXPECT_FALSE(chatty.isEmpty());
    EXPECT_FALSE(chatty.join('\n').contains(QStringLiteral("secret-hash")));
}
