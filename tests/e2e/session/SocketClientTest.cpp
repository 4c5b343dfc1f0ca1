// The socket client against the devserver's scripted chat: configuring,
// connecting, the heartbeat and releasing.
#include "../../core/Printers.h"
#include "RealtimeSupport.h"

#include "model/SocketError.h"
#include "persistence/Keychain.h"
#include "session/Heartbeat.h"

#include <QThread>

using namespace mivora;
using namespace mivora::test;

namespace {

// Adds nothing to the base fixture. Each test gets a fresh in-memory keychain, and TearDown puts
// the connection settings back, so a test may change both. The server and the socket log are
// shared by the tests and keep growing, so checks narrow them by socket id or by a log index taken
// beforehand.
class SocketClientTest : public RealtimeTest
{
};

QString connectParam(const SocketClient &client, const char *name)
{
    return client.manager()
        ->options()
        .connectParam(QString::fromLatin1(name))
        .value_or(QStringLiteral("<none>"));
}

// One client goes through three configure calls in a fixed order, since each outcome depends on
// the query held from the call before.
TEST_F(SocketClientTest, ConfigureFirstEqualAndDifferentQueries)
{
    // The query given to the constructor is not yet the held one: socketQuery() stays empty until
    // configure() succeeds, which is why the equal query below still counts as the first.
    SocketClient client(query(QStringLiteral("cfg-thread")));
    EXPECT_FALSE(client.socketQuery());
    EXPECT_TRUE(client.manager()->options().connectParams.isEmpty());
    EXPECT_EQ(client.statusText(), QStringLiteral("notConnected"));

    // First: the copy is stored, the manager carries the parameters, nothing connects.
    const auto first = query(QStringLiteral("cfg-thread"));
    auto firstManager = client.manager();
    ASSERT_FALSE(awaitVoid(client.configure(first)).error);
    // Compares pointers, so the client holds this very object; the keychain's copy is a separate
    // object and is compared by value.
    EXPECT_EQ(client.socketQuery(), first);
    EXPECT_NE(client.manager(), firstManager);
    EXPECT_EQ(client.status(), socketio::SocketStatus::notConnected);
    const std::optional<SocketQuery> stored = Keychain::query<SocketQuery>(QStringLiteral("cfg-thread"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *first);
    EXPECT_EQ(connectParam(client, "wId"), QStringLiteral("company"));
    EXPECT_EQ(connectParam(client, "language"), QStringLiteral("en"));
    EXPECT_EQ(connectParam(client, "timestamp"), QStringLiteral("1700000000.5"));
    EXPECT_EQ(client.manager()->options().path, QStringLiteral("/chat/"));
    EXPECT_TRUE(client.manager()->options().secure);

    // Connected, the first "connect" reaches its callback on the GUI thread.
    QThread *callbackThread = nullptr;
    client.connect([&] { callbackThread = QThread::currentThread(); });
    ASSERT_TRUE(waitUntil([&] { return callbackThread != nullptr; }));
    EXPECT_EQ(callbackThread, QThread::currentThread());
    EXPECT_EQ(client.statusText(), QStringLiteral("connected"));
    // Read while connected, because the next configure() replaces the manager and the old socket's
    // disconnect is looked up by this id.
    const QString firstSid = client.manager()->defaultSocket()->sid();
    QList<QJsonObject> connections;
    // The server may log the connection after the client's callback has run. The predicate keeps
    // its last result, so the list is not empty when it is indexed below.
    ASSERT_TRUE(waitUntil(
        [&] { return !(connections = serverLog(QStringLiteral("connection"), firstSid)).isEmpty(); }));
    EXPECT_EQ(connections[0][QStringLiteral("query")][QStringLiteral("threadId")].toString(),
        QStringLiteral("cfg-thread"));

    // Equal (another language only): nothing is written (a locked keychain
    // would refuse), the old manager is disconnected, the new one keeps the
    // held query's language.
    const qsizetype mark = socketLog().logs().size();
    keychain->setLocked(true);
    const auto manager = client.manager();
    ASSERT_FALSE(awaitVoid(client.configure(query(QStringLiteral("cfg-thread"), QStringLiteral("session-1"),
                               QStringLiteral("de"))))
                     .error);
    // Unlocked again before the third configure(), which has to write.
    keychain->setLocked(false);
    // Still the first object: an equal query is dropped, not adopted, even though its language
    // differs.
    EXPECT_EQ(client.socketQuery(), first);
    EXPECT_NE(client.manager(), manager);
    EXPECT_EQ(connectParam(client, "language"), QStringLiteral("en"));
    EXPECT_TRUE(waitForEvent(
        socketLog(), QStringLiteral("Local Query == Params. No need to configure socket"), mark));
    // The disconnect reaches the server's log later, so wait for the entry before indexing it.
    ASSERT_TRUE(waitUntil([&] { return !serverLog(QStringLiteral("disconnect"), firstSid).isEmpty(); }));
    EXPECT_EQ(serverLog(QStringLiteral("disconnect"), firstSid)[0][QStringLiteral("reason")].toString(),
        QStringLiteral("client namespace disconnect"));

    // Different (another session): logged, stored, a new manager; still unconnected.
    const auto second = query(QStringLiteral("cfg-thread"), QStringLiteral("session-2"));
    // The session id takes part in the comparison, unlike the language, so this query replaces the
    // held one and is written under the same thread id.
    ASSERT_FALSE(awaitVoid(client.configure(second)).error);
    EXPECT_EQ(client.socketQuery(), second);
    EXPECT_EQ(
        Keychain::query<SocketQuery>(QStringLiteral("cfg-thread"))->sessionId, QStringLiteral("session-2"));
    EXPECT_EQ(connectParam(client, "sessionId"), QStringLiteral("session-2"));
    EXPECT_TRUE(waitForEvent(socketLog(), QStringLiteral("Local Query != Params. Updating: "), mark));
    EXPECT_EQ(client.status(), socketio::SocketStatus::notConnected);
}

// A failed store must leave the client as it was, with both the held query and the manager
// unchanged.
TEST_F(SocketClientTest, RefusedKeychainWriteChangesNothing)
{
    SocketClient client;
    const auto first = query(QStringLiteral("refused-thread"));
    ASSERT_FALSE(awaitVoid(client.configure(first)).error);
    const auto manager = client.manager();

    keychain->setLocked(true);
    const TaskOutcome<bool> outcome
        = awaitVoid(client.configure(query(QStringLiteral("refused-thread"), QStringLiteral("session-9"))));
    keychain->setLocked(false);
    const std::optional<SocketError> error = errorOf<SocketError>(outcome);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SocketError::Kind::invalidQuery);
    EXPECT_TRUE(error->description().startsWith(QStringLiteral("Provided Socket Query is invalid: ")));
    // The user id that query() fills in must not leak into the error text.
    EXPECT_FALSE(error->description().contains(QStringLiteral("user-hash-secret-1")));
    EXPECT_EQ(client.socketQuery(), first);
    EXPECT_EQ(client.manager(), manager);

    // The same query again is stored this time: it was never held.
    ASSERT_FALSE(
        awaitVoid(client.configure(query(QStringLiteral("refused-thread"), QStringLiteral("session-9"))))
            .error);
    // Had the refused query been held, the retry would have compared equal and skipped the write,
    // leaving "session-1" in the keychain.
    EXPECT_EQ(Keychain::query<SocketQuery>(QStringLiteral("refused-thread"))->sessionId,
        QStringLiteral("session-9"));
}

// Heartbeats of the server's log for one socket.
qsizetype beats(const QString &sid)
{
    // The count is cumulative, so a stopped heartbeat shows as a number that no longer grows.
    return RealtimeTest::serverLog(QStringLiteral("socket"), sid, QStringLiteral("hbit")).size();
}

TEST_F(SocketClientTest, EachChatKeepsItsOwnHeartbeatUntilReleasedOrReconfigured)
{
    // Set before the clients are created, so that both run with this interval.
    ConnectionSettings settings = ConnectionSettings::current();
    settings.heartbeatInterval = 0.2;
    ConnectionSettings::setCurrent(settings);

    // Held by pointer so that it can be destroyed in the middle of the test while the second
    // client lives on.
    auto first = std::make_unique<SocketClient>();
    SocketClient second;
    open(*first, query(QStringLiteral("beat-1")));
    open(second, query(QStringLiteral("beat-2")));
    const QString firstSid = first->manager()->defaultSocket()->sid();
    const QString secondSid = second.manager()->defaultSocket()->sid();

    // The second chat's "connect" does not stop the first chat's heartbeat.
    ASSERT_TRUE(waitUntil([&] { return beats(firstSid) >= 4 && beats(secondSid) >= 4; }));

    // Released: a clean disconnect, and its heartbeat stops; the other goes on.
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return !serverLog(QStringLiteral("disconnect"), firstSid).isEmpty(); }));
    EXPECT_EQ(serverLog(QStringLiteral("disconnect"), firstSid)[0][QStringLiteral("reason")].toString(),
        QStringLiteral("client namespace disconnect"));
    // Counted only after the disconnect is logged; a beat still under way before that would
    // otherwise look like one sent after release.
    const qsizetype firstAfter = beats(firstSid);
    const qsizetype secondBefore = beats(secondSid);
    // The second chat serves as the clock: three more of its beats give the first time to show any
    // it still sends.
    ASSERT_TRUE(waitUntil([&] { return beats(secondSid) >= secondBefore + 3; }));
    EXPECT_EQ(beats(firstSid), firstAfter);

    // Re-configured: the old manager's socket disconnects and beats no more.
    ASSERT_FALSE(awaitVoid(second.configure(query(QStringLiteral("beat-2")))).error);
    // configure() replaces the manager even for an equal query and does not connect, so no
    // heartbeat runs until the next connect().
    EXPECT_FALSE(second.heartbeat().isRunning());
    ASSERT_TRUE(waitUntil([&] { return !serverLog(QStringLiteral("disconnect"), secondSid).isEmpty(); }));
    const qsizetype secondAfter = beats(secondSid);
    // No other chat is beating now, so a fixed wait is used; 600 ms covers two of the server's 250
    // ms keep-alive rounds.
    spinFor(std::chrono::milliseconds(600));
    EXPECT_EQ(beats(secondSid), secondAfter);
}

// The client is left alone during the restart: it must reconnect by itself, and its handlers must
// run once, not once per connection made so far.
TEST_F(SocketClientTest, ServerRestartReconnectsOnceAndHandlersFireAgain)
{
    ConnectionSettings settings = ConnectionSettings::current();
    settings.heartbeatInterval = 0.2;
    ConnectionSettings::setCurrent(settings);

    // The code point lies above U+FFFF, so it is given as UCS-4 and becomes two UTF-16 units.
    const QString connected = QString::fromUcs4(U"\U001014F5 Connected ");
    const qsizetype start = socketLog().logs().size();
    SocketClient client;
    open(client, query(QStringLiteral("restart-thread")));
    ASSERT_TRUE(waitUntil([&] { return beats(client.manager()->defaultSocket()->sid()) >= 1; }));
    ASSERT_TRUE(waitForEvent(socketLog(), connected, start));
    // Taken after the first "Connected" event has been seen; any earlier and that event would be
    // counted below, giving 2 instead of 1.
    const qsizetype mark = socketLog().logs().size();

    // Read before stopping, so the new server can take the same port, where the client looks for
    // it.
    const quint16 port = server().port();
    server().stop();
    ASSERT_TRUE(server().start(port)) << server().error().toStdString();

    ASSERT_TRUE(waitUntil(
        [&] { return client.status() == socketio::SocketStatus::connected; }, std::chrono::seconds(20)));
    // Read again, since the new connection has its own id.
    const QString sid = client.manager()->defaultSocket()->sid();
    // The new server's chat greets the socket and hears its heartbeat again.
    ASSERT_TRUE(waitUntil([&] { return beats(sid) >= 2; }));
    EXPECT_TRUE(waitForEvent(socketLog(), QStringLiteral("UserHash "), mark));
    // Checked after two further beats, which leaves time for a duplicate handler or a second
    // reconnect to show up as a count of 2.
    EXPECT_EQ(events(socketLog(), connected, mark).size(), 1);
    EXPECT_EQ(events(socketLog(), QString::fromUcs4(U"\U00100679 Reconnect "), mark).size(), 1);
    EXPECT_EQ(serverLog(QStringLiteral("connection"), sid).size(), 1);
}

} // namespace
