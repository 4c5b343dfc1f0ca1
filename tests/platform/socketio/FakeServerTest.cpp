// The client against a scripted Engine.IO peer that sends what a test wants,
// including what a real server never would.
#include "SocketTestSupport.h"
#include "platform/socketio/SocketActor.h"
#include "support/RefusingPort.h"
#include "support/ResidentMemory.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace mivora::socketio;
using namespace mivora::test;
using namespace std::chrono_literals;

namespace {

const QString kConnect = QStringLiteral("connect");
const QString kError = QStringLiteral("error");
const QString kReconnect = QStringLiteral("reconnect");

// Plays the server side in the test's own thread: it accepts a TCP connection, lets
// QWebSocketServer do the handshake, sends the open packet, records the text frames that arrive
// and answers the default namespace's CONNECT. The rest is up to the test, through send(),
// sendBinary() and sendRaw(). Nothing is accepted or recorded unless this thread runs its event
// loop, so a test has to wait for a result before it looks at one.
class FakeServer
{
public:
    // `open`: the open packet sent on every connection (empty: none).
    explicit FakeServer(QString open)
        : m_open(std::move(open))
    {
        // Connections come through our own TCP server, so a test can also
        // write raw bytes that no WebSocket server would send.
        m_tcp.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *tcp = m_tcp.nextPendingConnection()) {
                m_raw = tcp;
                // The WebSocket server does the HTTP upgrade on this socket, while m_raw keeps
                // pointing at the same TCP stream. With several connections it is the newest one.
                m_server.handleConnection(tcp);
            }
        });
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *client = m_server.nextPendingConnection()) {
                m_clients.append(client);
                ++m_connections;
                QObject::connect(
                    client, &QWebSocket::textMessageReceived, [this, client](const QString &frame) {
                        m_received.append(frame);
                        // Only the bare "40" of the default namespace is answered. A namespace
                        // such as "/big" sends "40/big," and stays unanswered until the test sends
                        // the reply itself.
                        if (frame == QStringLiteral("40") && m_acceptConnect)
                            client->sendTextMessage(QStringLiteral("40{\"sid\":\"fake-sid\"}"));
                    });
                QObject::connect(client, &QWebSocket::disconnected, [this] { ++m_closed; });
                // Sent once the WebSocket is open. With an empty m_open the client has a working
                // WebSocket but no Engine.IO session, which is how a stalled handshake is played.
                if (!m_open.isEmpty())
                    client->sendTextMessage(m_open);
            }
        });
    }
    // The clients go while the members still exist: a WebSocket closed by its deletion may emit
    // disconnected, and that handler counts in m_closed.
    ~FakeServer() { qDeleteAll(m_clients); }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_tcp.serverPort())); }
    QWebSocket *client() const { return m_clients.isEmpty() ? nullptr : m_clients.last(); }
    // Goes to the newest connection and needs one: client() is null until the first WebSocket has
    // been accepted, so tests wait for a connection first.
    void send(const QString &frame) const { client()->sendTextMessage(frame); }
    void sendBinary(const QByteArray &frame) const { client()->sendBinaryMessage(frame); }
    // Bytes straight onto the last connection's TCP stream.
    void sendRaw(const QByteArray &bytes) const { m_raw->write(bytes); }
    QTcpSocket *raw() const { return m_raw; }

    // Text frames of all connections in order of arrival, not cleared on a reconnect. The first
    // entry is normally the CONNECT, which is why the tests count from there: one request after
    // joining makes the size 2.
    QStringList received() const { return m_received; }
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }
    void setAcceptConnect(bool accept) { m_acceptConnect = accept; }

private:
    QString m_open;
    QTcpServer m_tcp;
    QWebSocketServer m_server {QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
    // Watches the socket without owning it and turns null when the socket is deleted, so a test
    // can see that a connection is gone instead of using a dangling pointer.
    QPointer<QTcpSocket> m_raw;
    QList<QWebSocket *> m_clients;
    QStringList m_received;
    int m_connections = 0;
    int m_closed = 0;
    bool m_acceptConnect = true;
};

// The default ping times of a minute each keep the keep-alive out of tests that are about
// something else. maxPayload limits what the client may send to the server, not what the server
// sends.
QString openPacket(int pingInterval = 60000, int pingTimeout = 60000, int maxPayload = 1000000)
{
    return QStringLiteral(
        R"(0{"sid":"engine-sid","upgrades":[],"pingInterval":%1,"pingTimeout":%2,"maxPayload":%3})")
        .arg(pingInterval)
        .arg(pingTimeout)
        .arg(maxPayload);
}

// The head of a frame from the server (unmasked) whose payload is `length`
// bytes: `first` is its first byte (FIN and opcode).
QByteArray frameHead(quint8 first, quint64 length)
{
    // Builds ten bytes: the first byte, 127 to announce a 64-bit length (with the mask bit clear),
    // then the length with its highest byte first. For 1 MiB, 0x100000, the length bytes are 00 00
    // 00 00 00 10 00 00.
    QByteArray head(1, char(first));
    head += char(127);
    for (int shift = 56; shift >= 0; shift -= 8)
        head += char((length >> shift) & 0xff);
    return head;
}

// Gives each test fresh options and an object for the callbacks to run in. The waits before a
// reconnect are cut to 20 to 100 ms, so tests that lose the connection several times stay quick.
class FakeServerTest : public ::testing::Test
{
protected:
    SocketOptions options() const
    {
        SocketOptions options;
        // The fixture owns this object, so it is still there when the managers and sockets a test
        // holds as local variables are destroyed.
        options.callbackContext = m_context.get();
        options.reconnectWait = 20ms;
        options.reconnectWaitMax = 100ms;
        return options;
    }

    // A manager whose default socket has joined `server`.
    static std::shared_ptr<SocketManager> connected(const FakeServer &server, SocketOptions options)
    {
        auto manager = SocketManager::create(server.url(), std::move(options));
        // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return
        // void. A failure here is recorded and the test goes on with a manager that has not
        // joined.
        EXPECT_TRUE(connectAndSettle(manager));
        return manager;
    }

    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace

TEST_F(FakeServerTest, malformedFramesAreDroppedWithAnErrorAndTheConnectionLives)
{
    FakeServer server(openPacket());
    SocketOptions opts = options();
    // Small enough for the last case to exceed: its frame is 10 + 2100 + 2 = 2112 characters. The
    // deeply nested frame has 1208, so it is refused for its JSON and not for its size.
    opts.maxIncomingPayload = 2000;
    auto manager = SocketManager::create(server.url(), opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnect));
    EXPECT_EQ(socket->sid(), QStringLiteral("fake-sid"));
    EXPECT_EQ(server.received().value(0), QStringLiteral("40"));

    // Each frame breaks one rule. The 600 nested brackets do match, but the depth is refused.
    // Twenty nines as an id are more than an unsigned 64-bit number holds (18446744073709551615).
    // The second open packet asks for ping times of 1 ms, which would soon end the connection if
    // they were taken over.
    struct Case
    {
        QString frame;
        QString error; // expected description, or a part of it
    } cases[] = {
        {QString(), QStringLiteral("empty frame")},
        {QStringLiteral("9"), QStringLiteral("unknown packet type")},
        {QStringLiteral("{\"json\":1}"), QStringLiteral("unknown packet type")},
        {QStringLiteral("4"), QStringLiteral("empty packet")},
        {QStringLiteral("49"), QStringLiteral("unknown packet type")},
        {QStringLiteral("42"), QStringLiteral("invalid EVENT packet")},
        {QStringLiteral("42{\"a\":1}"), QStringLiteral("invalid EVENT packet")},
        {QStringLiteral("42[7,1]"), QStringLiteral("invalid EVENT packet")},
        {QStringLiteral("42[\"cut\""), QStringLiteral("invalid JSON")},
        {QStringLiteral("42[\"a\",") + QString(600, QLatin1Char('[')) + QString(600, QLatin1Char(']'))
                + QStringLiteral("]"),
            QStringLiteral("invalid JSON")},
        {QStringLiteral("43[\"no id\"]"), QStringLiteral("invalid ACK packet")},
        {QStringLiteral("42") + QString(20, QLatin1Char('9')) + QStringLiteral("[\"a\"]"),
            QStringLiteral("number too long")},
        {QStringLiteral("0{\"sid\":\"again\",\"pingInterval\":1,\"pingTimeout\":1}"),
            QStringLiteral("unexpected open packet")},
        {QStringLiteral("42[\"big\",\"") + QString(2100, QLatin1Char('x')) + QStringLiteral("\"]"),
            QStringLiteral("payload too large")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame.left(40).toStdString());
        server.send(c.frame);
        // Frames of one connection arrive in order, so once probe n is seen the frame before it
        // has been dealt with, and the error count can be checked without a guessed delay.
        server.send(QStringLiteral("42[\"probe\",%1]").arg(++n));
        ASSERT_TRUE(events.waitFor(QStringLiteral("probe"), n));
        // One error per bad frame and one probe per round, so both counts equal n. A frame
        // reported twice or passed over in silence would break this from its own round on.
        ASSERT_EQ(events.count(kError), n);
        // The newest error belongs to the frame just sent. It must carry exactly one item, the
        // description.
        const Items error = events.events(kError).back().items;
        ASSERT_EQ(error.size(), 1u);
        EXPECT_TRUE(QString::fromStdString(std::string(error[0].as_string())).contains(c.error))
            << error[0].as_string();
    }
    // A binary frame nobody announced.
    server.sendBinary(QByteArray("\x01\x02", 2));
    server.send(QStringLiteral("42[\"probe\",%1]").arg(++n));
    ASSERT_TRUE(events.waitFor(QStringLiteral("probe"), n));
    EXPECT_EQ(events.count(kError), n);

    // Only the probes got through; the connection never dropped.
    QStringList names = events.names();
    names.removeAll(QStringLiteral("probe"));
    names.removeAll(kError);
    // What remains after the probes and errors is the story of one join. A drop and reconnect in
    // between would have left further names here.
    EXPECT_EQ(
        names, (QStringList {QStringLiteral("statusChange"), QStringLiteral("statusChange"), kConnect}));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(socket->status(), SocketStatus::connected);
}

TEST_F(FakeServerTest, keepAliveAnswersPingsAndTimesOut)
{
    // Interval and time-out add up to the 800 ms of silence that the client allows.
    FakeServer server(openPacket(400, 400));
    auto manager = SocketManager::create(server.url(), options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnect));

    // Pings within the interval keep the connection; each is answered with its data.
    for (int i = 0; i < 4; ++i) {
        server.send(i % 2 ? QStringLiteral("2") : QStringLiteral("2probe"));
        // Received so far are the CONNECT and one pong for each ping, so after round 0 there are 2
        // frames and after round 3 there are 5. Waiting for each pong also keeps the pings well
        // within the limit.
        ASSERT_TRUE(waitUntil([&] { return server.received().size() == i + 2; })) << "pong " << i;
    }
    EXPECT_EQ(server.received().mid(1),
        (QStringList {
            QStringLiteral("3probe"), QStringLiteral("3"), QStringLiteral("3probe"), QStringLiteral("3")}));
    EXPECT_EQ(events.count(QStringLiteral("ping")), 4);
    EXPECT_EQ(events.count(QStringLiteral("pong")), 4);
    QStringList order;
    for (const auto &event : events.events()) {
        if (event.name == QStringLiteral("ping") || event.name == QStringLiteral("pong"))
            order.append(event.name);
    }
    // The ping is reported before its pong; the first pair stands for the rest.
    EXPECT_EQ(order.mid(0, 2), (QStringList {QStringLiteral("ping"), QStringLiteral("pong")}));
    EXPECT_EQ(events.count(kReconnect), 0);

    // Then silence: after 800 ms the connection counts as lost and is re-opened.
    ASSERT_TRUE(events.waitFor(kReconnect, 1, 4s));
    // The reason is passed to the reconnect handlers as the event's single item.
    EXPECT_EQ(events.events(kReconnect).at(0).items, (Items {"ping timeout"}));
    ASSERT_TRUE(events.waitFor(kConnect, 2, 4s));
    EXPECT_EQ(server.connections(), 2);
    // The client also has to let go of the connection it gave up; otherwise the server would be
    // left with two open ones.
    EXPECT_TRUE(waitUntil([&] { return server.closed() >= 1; }));
}

TEST_F(FakeServerTest, aPingTimeOutIsNeverDeclaredBeforeItsLimit)
{
    // Ping interval and time-out together: 600 ms after the last ping.
    FakeServer server(openPacket(300, 300));
    auto manager = SocketManager::create(server.url(), options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    QElapsedTimer sincePing;
    qint64 declaredAfter = -1;
    // Stores the moment the client gives up, measured from the last ping. The value -1 means not
    // yet, so the wait below can tell it from any real time.
    socket->on(kReconnect, [&](const Items &, const AckEmitter &) { declaredAfter = sincePing.elapsed(); });
    // Several rounds: a coarse timer fires early in about half of them.
    for (int round = 1; round <= 5; ++round) {
        // Each time-out leads to a reconnect, so round n starts when the n-th connect has been
        // seen.
        ASSERT_TRUE(events.waitFor(kConnect, round, 4s));
        declaredAfter = -1;
        // Started before the ping is sent. The client can only receive it later, so a client that
        // waits the full 600 ms gives a reading of at least 600. A timer that fires 5 % early
        // would give about 570 and fail.
        sincePing.start();
        server.send(QStringLiteral("2"));
        ASSERT_TRUE(waitUntil([&] { return declaredAfter >= 0; }, 4s));
        EXPECT_GE(declaredAfter, 600) << "round " << round;
    }
}

TEST_F(FakeServerTest, stalledOrInvalidHandshakeIsRetriedUntilAttemptsRunOut)
{
    // Three ways to fail before the session is open: no open packet, one without a sid, and one
    // whose JSON is cut off.
    for (const QString &open : {QString(), QStringLiteral("0{\"pingInterval\":1}"), QStringLiteral("0[")}) {
        SCOPED_TRACE(open.toStdString());
        FakeServer server(open);
        SocketOptions opts = options();
        // Ends the case without an open packet. The other two are refused as soon as the packet is
        // read.
        opts.connectTimeout = 150ms;
        opts.reconnectAttempts = 2;
        auto manager = SocketManager::create(server.url(), opts);
        auto socket = manager->defaultSocket();
        EventRecorder events(socket);
        socket->connect();
        ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect"), 1, 5s));
        EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items, (Items {"reconnect failed"}));
        // The first connection and the two permitted retries. The item of reconnectAttempt is the
        // number of tries still left, so it reads 1 and then 0.
        EXPECT_EQ(server.connections(), 3);
        const auto attempts = events.events(QStringLiteral("reconnectAttempt"));
        ASSERT_EQ(attempts.size(), 2u);
        EXPECT_EQ(attempts[0].items, (Items {1}));
        EXPECT_EQ(attempts[1].items, (Items {0}));
        // The whole run of retries counts as one reconnect, while each of the three connections
        // raises at least one error of its own.
        EXPECT_EQ(events.count(kReconnect), 1);
        EXPECT_GE(events.count(kError), 3);
        if (open.isEmpty()) {
            EXPECT_EQ(events.events(kError).at(0).items, (Items {"connect timeout"}));
        }
        EXPECT_EQ(socket->status(), SocketStatus::disconnected);
        EXPECT_EQ(manager->status(), SocketStatus::disconnected);
        EXPECT_EQ(events.count(kConnect), 0);
    }
}

TEST_F(FakeServerTest, pendingAcknowledgementsCompleteWhenTheConnectionGoes)
{
    // The last argument is the server's maxPayload of 300 bytes; the 400 characters sent below are
    // over it even before the packet's own characters are added.
    FakeServer server(openPacket(60000, 60000, 300));
    SocketOptions opts = options();
    opts.reconnects = false;
    auto manager = SocketManager::create(server.url(), opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnect));

    // Too large for the server's maxPayload: refused before sending; each
    // request completes once, with the reason.
    std::vector<std::optional<QString>> completions;
    std::optional<AckResult> tooLarge;
    socket->emitEvent(QStringLiteral("big"), Items {std::string(400, 'x')},
        [&](const std::optional<QString> &error) { completions.push_back(error); });
    socket->emitWithAck(QStringLiteral("big"), Items {std::string(400, 'x')}, 0ms,
        [&](const AckResult &result) { tooLarge = result; });
    // Reserved names are refused too.
    socket->emitEvent(QStringLiteral("connect"), {},
        [&](const std::optional<QString> &error) { completions.push_back(error); });

    // No time limit: only the lost connection completes it.
    std::optional<AckResult> pending;
    socket->emitWithAck(
        QStringLiteral("wait"), Items {1}, 0ms, [&](const AckResult &result) { pending = result; });
    // Only the CONNECT and "wait" reach the server. The request goes out with id 0, the digit
    // after "42", so the refused request before it used up no id.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2; }));
    EXPECT_EQ(server.received().at(1), QStringLiteral("420[\"wait\",1]"));
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, AckStatus::failed);
    EXPECT_EQ(tooLarge->items, (Items {"NO ACK"}));
    EXPECT_TRUE(tooLarge->error.startsWith(QStringLiteral("payload too large")))
        << tooLarge->error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 2; }));
    EXPECT_TRUE(completions[0].value_or(QString()).startsWith(QStringLiteral("payload too large")));
    EXPECT_EQ(completions[1], QStringLiteral("\"connect\" is a reserved event name"));
    // One for each of the two oversize emits and one for the reserved name.
    EXPECT_EQ(events.count(kError), 3);
    EXPECT_FALSE(pending);

    // An answer to an unknown id is ignored; the server's close ends the pending one.
    server.send(QStringLiteral("4399[\"stray\"]"));
    server.client()->close();
    ASSERT_TRUE(waitUntil([&] { return pending.has_value(); }));
    EXPECT_EQ(pending->status, AckStatus::failed);
    EXPECT_EQ(pending->error, QStringLiteral("transport close"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect")));
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items, (Items {"transport close"}));
    // Reconnecting is switched off, so the close goes straight to disconnect. The count of two
    // shows that the earlier completions were not run again by the close.
    EXPECT_EQ(events.count(kReconnect), 0);
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(FakeServerTest, anEmitMeetingTheClosedConnectionIsRefused)
{
    FakeServer server(openPacket());
    SocketOptions opts = options();
    opts.reconnects = false;
    // The manager has joined before the recorder is attached, so the events below are those of the
    // close.
    auto manager = connected(server, opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; })); // the CONNECT

    // On the socket thread: two emits are on their way when the WebSocket closes
    // without a failure of its own, so what failed is judged on a later turn.
    std::optional<std::optional<QString>> sent;
    std::optional<AckResult> answer;
    QObject *socketThread = mivora::SocketActor::shared().context();
    // Runs the block in the socket thread and holds this thread until it is done. The emits called
    // there are queued behind the block, so abort() comes first and they meet a closed connection.
    // The captured references stay valid because the test waits.
    QMetaObject::invokeMethod(
        socketThread,
        [&] {
            socket->emitEvent(QStringLiteral("late"), Items {1},
                [&](const std::optional<QString> &error) { sent = error; });
            socket->emitWithAck(
                QStringLiteral("late"), Items {2}, 0ms, [&](const AckResult &result) { answer = result; });
            for (QWebSocket *ws : socketThread->findChildren<QWebSocket *>()) {
                // The socket thread is shared by the whole process, so other managers' WebSockets
                // may be found there too; the port picks out the one that belongs to this server.
                if (ws->state() == QAbstractSocket::ConnectedState
                    && ws->requestUrl().port() == server.url().port())
                    ws->abort();
            }
        },
        Qt::BlockingQueuedConnection);

    ASSERT_TRUE(waitUntil([&] { return sent && answer; }));
    // The outer optional says whether the callback ran, the inner one holds its error. A single
    // optional could not tell "not called yet" from "sent without an error".
    EXPECT_EQ(*sent, QStringLiteral("Tried emitting when not connected"));
    EXPECT_EQ(answer->status, AckStatus::failed);
    EXPECT_EQ(answer->error, QStringLiteral("Tried emitting when not connected"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect")));
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items, (Items {"transport close"}));
}

TEST_F(FakeServerTest, releasingTheManagerCompletesPendingAcknowledgements)
{
    FakeServer server(openPacket());
    auto manager = SocketManager::create(server.url(), options());
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    ASSERT_TRUE(events.waitFor(kConnect));

    std::optional<AckResult> pending;
    socket->emitWithAck(QStringLiteral("wait"), {}, 0ms, [&](const AckResult &result) { pending = result; });
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2; }));
    // Drops the last strong reference. The socket is still held here but does not keep its manager
    // alive, which the null manager() below shows.
    manager.reset();
    ASSERT_TRUE(waitUntil([&] { return pending.has_value(); }));
    EXPECT_EQ(pending->status, AckStatus::failed);
    EXPECT_TRUE(waitUntil([&] { return server.closed() == 1; }));
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
    EXPECT_EQ(socket->manager(), nullptr);
    // Calls on a socket whose manager is gone do nothing, but requests still complete, at once.
    socket->connect();
    std::vector<std::optional<QString>> late;
    socket->emitEvent(
        QStringLiteral("late"), {}, [&](const std::optional<QString> &error) { late.push_back(error); });
    std::optional<AckResult> lateAck;
    socket->emitWithAck(QStringLiteral("late"), {}, 0ms, [&](const AckResult &result) { lateAck = result; });
    // Compared without waiting: with no manager left, the callback runs inside the call itself.
    EXPECT_EQ(late, (std::vector<std::optional<QString>> {QStringLiteral("the socket's manager is gone")}));
    ASSERT_TRUE(lateAck);
    EXPECT_EQ(lateAck->status, AckStatus::failed);
    // Long compared with the 20 ms reconnect wait, so a connection opened by the late connect()
    // would have shown up at the server by now.
    spinFor(100ms);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(FakeServerTest, serverAcknowledgementRequestsAreAnsweredOnce)
{
    FakeServer server(openPacket());
    auto manager = SocketManager::create(server.url(), options());
    auto socket = manager->defaultSocket();
    socket->connect();
    // The handler calls the emitter twice. Only the first answer may reach the server, since an id
    // stands for one reply.
    socket->on(QStringLiteral("ask"), [](const Items &items, const AckEmitter &ack) {
        EXPECT_EQ(ack.id(), std::optional<quint64>(17));
        ack(Items {items.at(0), "done"});
        ack(Items {"twice"});
    });
    ASSERT_TRUE(waitUntil([&] { return socket->status() == SocketStatus::connected; }));
    // Packet 42 with id 17; the answer goes back as packet 43 with the same id, followed by the
    // array of items.
    server.send(QStringLiteral("4217[\"ask\",{\"q\":1}]"));
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2; }));
    // Gives a second answer time to arrive, so its absence in the next check means something.
    spinFor(100ms);
    EXPECT_EQ(server.received().mid(1), QStringList {QStringLiteral("4317[{\"q\":1},\"done\"]")});
}

TEST_F(FakeServerTest, leavingBeforeTheServerAnswersStillTellsTheServer)
{
    FakeServer server(openPacket());
    // The CONNECT stays unanswered, so the socket is still joining when it leaves.
    server.setAcceptConnect(false);
    auto manager = SocketManager::create(server.url(), options());
    auto socket = manager->defaultSocket();
    auto other = manager->socket(QStringLiteral("/other"));
    EventRecorder events(socket);
    socket->connect();
    other->connect();
    // Both namespaces join over one connection, which is why there are two CONNECT frames.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2; }));
    EXPECT_EQ(server.received(), (QStringList {QStringLiteral("40"), QStringLiteral("40/other,")}));

    // The server may have joined the namespace although its answer is not here yet, so a "41" has
    // to be sent. The shared connection must stay open for "/other".
    socket->disconnect();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 3; }));
    EXPECT_EQ(server.received().at(2), QStringLiteral("41"));
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items, (Items {"io client disconnect"}));
    // A late answer for the namespace we left is ignored.
    server.send(QStringLiteral("40{\"sid\":\"late\"}"));
    // Lets the late answer arrive before checking that it changed nothing.
    spinFor(100ms);
    EXPECT_EQ(socket->status(), SocketStatus::disconnected);
    EXPECT_EQ(events.count(kConnect), 0);
    EXPECT_EQ(server.closed(), 0); // "/other" still uses the connection
}

TEST_F(FakeServerTest, loneSurrogateEscapesArriveAsReplacementCharacters)
{
    FakeServer server(openPacket());
    auto manager = connected(server, options());
    EventRecorder events(manager->defaultSocket());

    // What a JavaScript server writes for a preview cut through an emoji.
    server.send(QStringLiteral(R"(42["preview",{"text":"Hi \ud83d","whole":"\ud83d\ude00"}])"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("preview")));
    EXPECT_EQ(events.events(QStringLiteral("preview")).at(0).items,
        (Items {json(R"({"text":"Hi \ufffd","whole":"\ud83d\ude00"})")}));
    EXPECT_EQ(events.count(kError), 0);
}

TEST_F(FakeServerTest, incomingFramesAreBoundedByTheClientsOwnLimitOnly)
{
    // The server takes at most 1000 bytes from us; what it sends is not bound by that.
    FakeServer server(openPacket(60000, 60000, 1000));
    SocketOptions opts = options();
    auto manager = connected(server, opts);
    EventRecorder events(manager->defaultSocket());
    const std::string history(1500000, 'h');
    server.send(QStringLiteral("42[\"history\",\"%1\"]").arg(QString::fromStdString(history)));
    ASSERT_TRUE(events.waitFor(QStringLiteral("history")));
    // All 1500000 characters arrive although the server announced a maxPayload of 1000.
    EXPECT_EQ(events.events(QStringLiteral("history")).at(0).items, (Items {history}));
    EXPECT_EQ(events.count(kError), 0);

    // With a limit of its own, a larger frame is dropped; when it is the answer
    // to a request, that request fails at once (it has no time limit).
    opts.maxIncomingPayload = 2000;
    // Replacing the manager ends the first connection. The new one talks to the same server, whose
    // received() still holds the earlier frames, so the waits below look for a frame's text and
    // not for a count.
    manager = SocketManager::create(server.url(), opts);
    auto socket = manager->socket(QStringLiteral("/big"));
    EventRecorder bigEvents(socket);
    socket->connect();
    ASSERT_TRUE(waitUntil([&] { return server.received().contains(QStringLiteral("40/big,")); }));
    server.send(QStringLiteral("40/big,{\"sid\":\"big-sid\"}"));
    ASSERT_TRUE(bigEvents.waitFor(kConnect));
    std::optional<AckResult> answer;
    socket->emitWithAck(QStringLiteral("fetch"), {}, 0ms, [&](const AckResult &result) { answer = result; });
    ASSERT_TRUE(waitUntil([&] { return server.received().contains(QStringLiteral("42/big,0[\"fetch\"]")); }));
    server.send(QStringLiteral("43/big,0[\"%1\"]").arg(QString(3000, QLatin1Char('a'))));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, AckStatus::failed);
    // The frame's length is 10 characters up to the opening quote, 3000 of data and 2 to close,
    // 3012 in all. The id is still read from the refused frame, or the request would wait for
    // good.
    EXPECT_EQ(answer->error, QStringLiteral("answer refused: payload too large (3012 bytes, limit 2000)"));
    ASSERT_TRUE(bigEvents.waitFor(kError));
    EXPECT_EQ(bigEvents.events(kError).at(0).items, (Items {"payload too large (3012 bytes, limit 2000)"}));
    EXPECT_EQ(socket->status(), SocketStatus::connected);
}

// Qt holds a whole frame, and a message's frames, before the client sees a
// byte: one larger than the client takes closes the connection as its head
// arrives, as a transport error; the client reconnects after its usual wait,
// and the next connection works.
TEST_F(FakeServerTest, anOversizeFrameEndsTheConnectionAndTheNextOneWorks)
{
    constexpr qint64 MiB = 1024 * 1024;
    constexpr auto wait = 300ms;
    FakeServer server(openPacket());
    SocketOptions opts = options();
    opts.reconnectWait = wait;
    opts.reconnectWaitMax = wait;
    // With no random part and equal lower and upper waits, the pause before a reconnect is 300 ms,
    // so the test can check it.
    opts.randomizationFactor = 0;
    auto manager = connected(server, opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);

    const QByteArray mebibyte(MiB, 'a');
    // The first byte carries the FIN bit and the opcode: 0x82 is a whole binary message, 0x81 a
    // whole text message, 0x02 a binary message with more to come and 0x00 a continuation with
    // more to come. In the third case no frame is too large by itself; it is the growing message
    // that must be stopped.
    struct Case
    {
        const char *name;
        QByteArray first; // written at once
        QByteArray next; // then written again and again while the connection lasts
    } cases[] = {
        {"a binary frame of 1 GiB", frameHead(0x82, 1024 * MiB), mebibyte},
        {"a text frame of 512 MiB", frameHead(0x81, 512 * MiB), mebibyte},
        {"a binary message of 1 MiB frames", frameHead(0x02, MiB) + mebibyte,
            frameHead(0x00, MiB) + mebibyte},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(socket->status(), SocketStatus::connected);
        // Cleared for each case so that the first error and the first connect found below belong
        // to this one.
        events.clear();
        const int connections = server.connections();
        const QPointer<QTcpSocket> raw = server.raw();
        // Client and server share this process, so the figure covers both ends. That is why the
        // server's own queue is kept short while it sends.
        const qint64 before = residentBytes();
        qint64 peak = before;
        qint64 sent = 0;
        QElapsedTimer sinceHead;
        sinceHead.start();
        raw->write(c.first);
        // The server sends as fast as the client reads, up to far more than
        // the client takes (far less than declared) until the client closes.
        const bool closed = waitUntil([&] {
            peak = std::max(peak, residentBytes());
            // A deleted socket counts as closed too; the check for null has to come before the
            // state is read.
            if (!raw || raw->state() != QAbstractSocket::ConnectedState)
                return true;
            // Tops the queue up to about 4 MiB in each pass and stops at 96 MiB in all. Without
            // the first limit the server's unsent data would be mistaken for memory held by the
            // client.
            while (sent < 96 * MiB && raw->bytesToWrite() < 4 * MiB) {
                raw->write(c.next);
                sent += c.next.size();
            }
            return false;
        });
        ASSERT_TRUE(closed) << sent / MiB << " MiB sent, " << (peak - before) / MiB << " MiB more resident";
        // Far below the declared sizes: the client has to close on what the frame head announces
        // and not after collecting the data.
        EXPECT_LT(sent, 32 * MiB);
        EXPECT_LT(peak - before, 48 * MiB + freedBlocksKept) << (peak - before) / MiB << " MiB more";

        ASSERT_TRUE(events.waitFor(kError)) << events.story();
        const std::string error = str(events.events(kError).at(0).items.at(0));
        EXPECT_NE(error.find("close code 1009"), std::string::npos) << error;
        // Reconnected once, after the wait (a coarse timer may fire 5 % early).
        ASSERT_TRUE(events.waitFor(kConnect)) << events.story();
        // 95 % of 300 ms is 285 ms. The clock started before the head was written, so the time the
        // client took to notice is included.
        EXPECT_GE(sinceHead.elapsed(), wait.count() * 95 / 100);
        EXPECT_EQ(server.connections(), connections + 1);
        const QStringList names = events.names();
        // The error must be reported before the reconnect it causes. The first test keeps a
        // missing error, index -1, from passing as earlier.
        EXPECT_TRUE(names.indexOf(kError) >= 0 && names.indexOf(kError) < names.indexOf(kReconnect))
            << events.story();
        // The next case starts by asserting that the socket is connected, so the new session has
        // to be complete here.
        ASSERT_TRUE(waitUntil([&] { return socket->status() == SocketStatus::connected; }));
    }

    // The connection after them carries events both ways.
    events.clear();
    server.send(QStringLiteral("42[\"hello\",\"there\"]"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("hello")));
    EXPECT_EQ(events.events(QStringLiteral("hello")).at(0).items, (Items {"there"}));
    socket->emitEvent(QStringLiteral("answer"));
    ASSERT_TRUE(waitUntil([&] { return server.received().contains(QStringLiteral("42[\"answer\"]")); }));
    EXPECT_EQ(events.count(kError), 0) << events.story();
}

TEST_F(FakeServerTest, refusedAnswersFailTheirRequest)
{
    FakeServer server(openPacket());
    auto manager = connected(server, options());
    auto socket = manager->defaultSocket();

    const struct
    {
        QString answer;
        QString error;
    } cases[] = {
        {QStringLiteral("43%1[\"cut\""), QStringLiteral("answer refused: invalid JSON")},
        {QStringLiteral("43%1{\"not\":\"a list\"}"), QStringLiteral("answer refused: invalid ACK packet")},
        {QStringLiteral("460-%1[]"), QStringLiteral("answer refused: binary packets are not supported")},
    };
    // Follows the ids the client hands out, which start at 0 on this connection.
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        std::optional<AckResult> result;
        socket->emitWithAck(QStringLiteral("ask"), {}, 0ms, [&](const AckResult &got) { result = got; });
        // The CONNECT plus id + 1 requests: 2 frames in the first round, 4 in the last.
        ASSERT_TRUE(waitUntil([&] { return server.received().size() == id + 2; }));
        // Puts the id of the waiting request into the answer, so the first frame becomes
        // 430["cut". The id can be read although the rest cannot be used, and the request fails
        // with the reason instead of waiting without end.
        server.send(c.answer.arg(id++));
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->status, AckStatus::failed);
        EXPECT_TRUE(result->error.startsWith(c.error)) << result->error.toStdString();
    }
    EXPECT_EQ(socket->status(), SocketStatus::connected);
}

TEST_F(FakeServerTest, aTimedOutRequestIsToldApartFromAnyAnswer)
{
    FakeServer server(openPacket());
    auto manager = connected(server, options());
    auto socket = manager->defaultSocket();

    std::optional<AckResult> answered;
    std::optional<AckResult> timedOut;
    // This request gets id 0 and the next one id 1. Only id 0 is answered, and its limit of 10 s
    // is far from reached when the other runs out after 100 ms.
    socket->emitWithAck(QStringLiteral("ask"), {}, 10s, [&](const AckResult &result) { answered = result; });
    socket->emitWithAck(
        QStringLiteral("ask"), {}, 100ms, [&](const AckResult &result) { timedOut = result; });
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 3; }));
    // A server may answer the marker's very text.
    server.send(QStringLiteral("430[\"NO ACK\"]"));

    ASSERT_TRUE(waitUntil([&] { return answered && timedOut; }));
    EXPECT_EQ(answered->status, AckStatus::answered);
    EXPECT_EQ(answered->items, (Items {"NO ACK"}));
    // The items of both results are equal, so the status is what a caller has to look at. A
    // time-out also leaves the error text empty.
    EXPECT_EQ(timedOut->status, AckStatus::timedOut);
    EXPECT_EQ(timedOut->items, (Items {"NO ACK"})); // what a log line of the items shows
    EXPECT_TRUE(timedOut->error.isEmpty());
}

TEST_F(FakeServerTest, refusedConnectionRaisesAnErrorForEveryAttempt)
{
    const RefusingPort refusing;
    const quint16 port = refusing.port();
    ASSERT_NE(port, 0);
    SocketOptions opts = options();
    opts.reconnectAttempts = 2;
    auto manager = SocketManager::create(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)), opts);
    auto socket = manager->defaultSocket();
    EventRecorder events(socket);
    socket->connect();
    ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect"), 1, 10s));

    const auto errors = events.events(kError);
    ASSERT_EQ(errors.size(), 3u); // the first attempt and two more
    for (const auto &error : errors)
        EXPECT_EQ(error.items, (Items {"Connection refused"}));
    const QStringList names = events.names();
    EXPECT_LT(names.indexOf(kError), names.indexOf(kReconnect));
    // The error event carries the bare description, whereas the reason for reconnecting has
    // "transport error: " in front. After the last try the reason is "reconnect failed" instead.
    EXPECT_EQ(events.events(kReconnect).at(0).items, (Items {"transport error: Connection refused"}));
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items, (Items {"reconnect failed"}));
}

TEST_F(FakeServerTest, aFailedConnectionSaysWhatHappened)
{
    const RefusingPort refusing;
    const quint16 closedPort = refusing.port();
    ASSERT_NE(closedPort, 0);
    // Reads the request, then answers `answer`, or closes at once when it is empty.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    QByteArray answer;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *tcp = peer.nextPendingConnection()) {
            // Reads answer by reference, so one peer serves all cases with whatever the loop has
            // set. For a case over TLS the first bytes read are the client's TLS greeting, and the
            // plain HTTP reply then breaks that handshake.
            QObject::connect(tcp, &QTcpSocket::readyRead, tcp, [tcp, &answer] {
                tcp->readAll();
                if (answer.isEmpty())
                    tcp->close();
                else
                    tcp->write(answer);
            });
            QObject::connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
        }
    });
    const QString refused = QStringLiteral("ws://127.0.0.1:%1").arg(closedPort);
    const QString answering = QStringLiteral("ws://127.0.0.1:%1").arg(peer.serverPort());
    // A name longer than DNS allows (253 characters): the resolver refuses it without
    // sending a query, so the test stays on this machine.
    const QString label(63, u'x');
    // Four labels of 63 characters, "invalid" and four dots make 252 + 7 + 4 = 263 characters.
    // Each label is within the DNS limit of 63, so it is the whole name that is too long.
    const QString noSuchHost = QStringList {label, label, label, label, QStringLiteral("invalid")}.join(u'.');
    const QString nowhere = QStringLiteral("ws://%1:%2").arg(noSuchHost).arg(closedPort);
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    struct Case
    {
        const char *name;
        QString url;
        bool secure;
        QByteArray answer;
        // Where the end of the text comes from the library's own wording, the case names only its
        // start.
        QString failure; // the error's description, or (ending in "…") its start
    } cases[] = {
        {"refused", refused, false, {}, QStringLiteral("Connection refused")},
        {"refused, over TLS", refused, true, {}, QStringLiteral("Connection refused")},
        {"no such host", nowhere, false, {}, QStringLiteral("Host %1 not found").arg(noSuchHost)},
        {"no such host, over TLS", nowhere, true, {}, QStringLiteral("Host %1 not found").arg(noSuchHost)},
        {"closed during the handshake", answering, false, {},
            QStringLiteral("Connection closed during the WebSocket handshake")},
        {"closed during the handshake, over TLS", answering, true, {},
            QStringLiteral("Connection closed during the WebSocket handshake")},
        {"upgrade refused", answering, false, notFound, QStringLiteral("WebSocket handshake failed: …")},
        {"no TLS on the other side", answering, true, notFound,
            QStringLiteral("Error during SSL handshake…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        SocketOptions opts = options();
        // One try per case, so exactly one error and one disconnect are expected.
        opts.reconnects = false;
        opts.secure = c.secure;
        auto manager = SocketManager::create(QUrl(c.url), opts);
        auto socket = manager->defaultSocket();
        EventRecorder events(socket);
        socket->connect();
        ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect")));

        ASSERT_EQ(events.count(kError), 1);
        const boost::json::value item = events.events(kError).at(0).items.at(0);
        ASSERT_TRUE(item.is_string());
        const QString failure
            = QString::fromUtf8(item.get_string().data(), qsizetype(item.get_string().size()));
        // The dots are a single character, so chopped(1) removes just the mark and leaves the
        // start to compare.
        if (c.failure.endsWith(u'…'))
            EXPECT_TRUE(failure.startsWith(c.failure.chopped(1))) << failure.toStdString();
        else
            EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items,
            (Items {("transport error: " + failure).toStdString()}));
    }
    // Only a WebSocket that opened and closed before the server's open packet says so.
    FakeServer silent {QString()};
    SocketOptions opts = options();
    opts.reconnects = false;
    auto manager = SocketManager::create(silent.url(), opts);
    EventRecorder events(manager->defaultSocket());
    manager->defaultSocket()->connect();
    // The server has to have accepted the WebSocket before there is a client to close.
    ASSERT_TRUE(waitUntil([&] { return silent.client() != nullptr; }));
    silent.client()->close();
    ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect")));
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items,
        (Items {"transport error: connection closed before the open packet"}));
}

TEST_F(FakeServerTest, protocolFailureIsAnErrorAndTheCloseCodeTheReason)
{
    FakeServer server(openPacket());
    SocketOptions opts = options();
    opts.reconnects = false;
    auto manager = connected(server, opts);
    EventRecorder events(manager->defaultSocket());

    // A text frame with a reserved bit set: the WebSocket closes with 1002.
    server.sendRaw(QByteArray("\xc1\x00", 2));
    ASSERT_TRUE(events.waitFor(QStringLiteral("disconnect")));
    const QString failure = QStringLiteral("close code 1002: Rsv field is non-zero");
    // As with a failed connection, the reason is the error's description with "transport error: "
    // in front, here with the close code included.
    EXPECT_EQ(events.events(QStringLiteral("disconnect")).at(0).items,
        (Items {("transport error: " + failure).toStdString()}));
    ASSERT_EQ(events.count(kError), 1);
    EXPECT_EQ(events.events(kError).at(0).items, (Items {failure.toStdString()}));
}
