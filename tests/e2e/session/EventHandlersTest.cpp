// What the handlers make of the scripted chat's events: records on the bus
// with their thread, the keychain's user hash, and the log lines.
#include "RealtimeSupport.h"

#include "../../core/Printers.h"
#include "persistence/Keychain.h"
#include "session/EventBus.h"
#include "support/ConsoleCapture.h"

#include <QThread>

#include <mutex>

using namespace mivora;
using namespace mivora::test;

namespace {

// Every message the bus carries for one connection, in arrival order.
struct MessageRecorder
{
    // The bus is shared by all connections, so the route given here is the filter that keeps
    // another client's messages out of the list.
    explicit MessageRecorder(const QString &route)
    {
        // The direct connection runs the lambda on the thread that emits. A queued one would run
        // it on the context's thread, and the thread check below would then say nothing about the
        // publisher.
        QObject::connect(
            &EventBus::shared(), &EventBus::chatMessageSubject, &context,
            [this, route](const QString &on, const std::shared_ptr<ChatMessage> &message) {
                if (on == route) {
                    std::lock_guard lock(mutex);
                    messages.append(message);
                    // One delivery on the GUI thread turns the flag false for good. It starts true
                    // and stays so when nothing arrives, so a test must also check that messages
                    // came.
                    offGui = offGui && QThread::currentThread() != QCoreApplication::instance()->thread();
                }
            },
            Qt::DirectConnection);
    }
    // Returns a copy of the list taken under the lock, so callers can index it while more messages
    // arrive. The messages themselves are shared with the recorder, not copied.
    QList<std::shared_ptr<ChatMessage>> snapshot() const
    {
        std::lock_guard lock(mutex);
        return messages;
    }
    // Returns true as soon as at least that many messages are in, so a surplus does not show here.
    // A test that needs an exact number takes a snapshot afterwards and checks its size.
    bool waitFor(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return waitUntil([&] { return snapshot().size() >= count; }, timeout);
    }

    // Receiver of the connection: Qt drops the connection when this object is destroyed, which
    // ends the calls into the recorder.
    QObject context;
    mutable std::mutex mutex;
    QList<std::shared_ptr<ChatMessage>> messages;
    bool offGui = true;
};

// Every event the bus carries for one connection, in arrival order.
struct EventRecorder
{
    // Works like the message recorder on the bus's other stream: same route filter, and a direct
    // connection so that events are appended while they are being emitted. Each event is kept by
    // value.
    explicit EventRecorder(const QString &route)
    {
        QObject::connect(
            &EventBus::shared(), &EventBus::eventDataSubject, &context,
            [this, route](const QString &on, const EventData &event) {
                if (on == route) {
                    std::lock_guard lock(mutex);
                    events.append(event);
                }
            },
            Qt::DirectConnection);
    }
    QList<EventData> snapshot() const
    {
        std::lock_guard lock(mutex);
        return events;
    }

    QObject context;
    mutable std::mutex mutex;
    QList<EventData> events;
};

// Fixture for tests that act from the server's side: the client only connects, and the test then
// tells the scripted server which frames to send it.
class EventHandlersTest : public RealtimeTest
{
protected:
    // Sends events to every chat socket of `threadId`, in order.
    static void emitToThread(const QString &threadId, const QJsonArray &events)
    {
        // Each element of the events is itself an array, the event name first and its arguments
        // after it, so a lone name is an event without arguments. A failed assertion here leaves
        // only this helper: the test is marked as failed but goes on.
        ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emitToThread"),
            QJsonObject {{QStringLiteral("threadId"), threadId}, {QStringLiteral("events"), events}}}}));
    }
};

// Follows one connection from the server's setup and info to three places: the bus records, the
// stored user hash and the log. A second connection then brings a different hash, and a later info
// brings a different session.
TEST_F(EventHandlersTest, SetupAndInfoReachTheBusWithTheirConnectionDecodedOffTheGuiThread)
{
    // The optionals tell "not arrived" from "arrived with empty fields", which is what the wait
    // below depends on.
    struct Seen
    {
        QString route;
        QThread *thread = nullptr;
        std::optional<SetupMessage> setup;
        std::optional<InfoMessage> info;
    };
    // Each lambda holds its own reference to the record, so it stays alive for as long as a
    // connection can still write to it.
    auto seen = std::make_shared<Seen>();
    QObject receiver;
    QObject::connect(
        &EventBus::shared(), &EventBus::setupMessageSubject, &receiver,
        [seen](const QString &route, const SetupMessage &setup) {
            seen->route = route;
            seen->thread = QThread::currentThread();
            seen->setup = setup;
        },
        Qt::DirectConnection);
    QObject::connect(
        &EventBus::shared(), &EventBus::infoMessageSubject, &receiver,
        [seen](const QString &, const InfoMessage &info) { seen->info = info; }, Qt::DirectConnection);

    // Taken before the connection opens, because the hash and session lines looked for below are
    // written while it is being set up.
    const qsizetype mark = socketLog().logs().size();
    SocketClient client;
    open(client, query(QStringLiteral("bus-thread")));
    ASSERT_TRUE(waitUntil([&] { return seen->setup && seen->info; }));
    EXPECT_EQ(seen->route, client.route());
    // The lambda ran directly in the emit, so the thread it noted is the publisher's. It has to
    // differ from the thread this test runs on.
    EXPECT_NE(seen->thread, QThread::currentThread());
    EXPECT_EQ(seen->setup->userHash, QStringLiteral("user-hash-secret-1"));
    EXPECT_EQ(seen->info->sessionId, QStringLiteral("session-1"));
    // Seeing the record on the bus does not prove that the client has already kept its own
    // preferences, so they are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return client.setupPreferences().has_value(); }));
    EXPECT_TRUE(client.setupPreferences()->msgCount.has_value());

    // The server's user hash equals the connect parameter: stored as it is.
    EXPECT_TRUE(waitForEvent(socketLog(),
        QStringLiteral("UserHash ***(18) stored correctly \n Keychain.key(.userHash) == "), mark));
    // The log line shows only the length, 18 for user-hash-secret-1. The value itself can be
    // compared only in the keychain.
    EXPECT_EQ(Keychain::key(Keychain::Keys::Case::userHash), QStringLiteral("user-hash-secret-1"));
    // The stored copy has this session; the socket's own id differs from it.
    EXPECT_TRUE(waitForEvent(socketLog(), QStringLiteral("SessionID : session-1"), mark));

    // Another user hash from the server replaces the stored one.
    server().control(QJsonObject {{QStringLiteral("setupUserHash"), QStringLiteral("server-hash")}});
    // The changed hash reaches a client with its setup, so a fresh connection is needed to receive
    // it. The first client stays open, since its thread is used again below.
    SocketClient other;
    open(other, query(QStringLiteral("bus-thread-2")));
    // The 11 is the length of server-hash. This wording marks a replaced hash, while the line
    // expected for the first connection marks one that already matched.
    EXPECT_TRUE(waitForEvent(socketLog(), QStringLiteral("UserHash upd ***(11)"), mark));
    EXPECT_TRUE(waitUntil(
        [] { return Keychain::key(Keychain::Keys::Case::userHash) == QStringLiteral("server-hash"); }));

    // An info whose session differs from the stored copy's.
    emitToThread(QStringLiteral("bus-thread"),
        QJsonArray {QJsonArray {
            QStringLiteral("info"), QJsonObject {{QStringLiteral("sessionId"), QStringLiteral("s-9")}}}});
    // The line names both sides of the comparison: s-9 from the info just sent, then session-1
    // from the stored copy. The info is sent to the first thread because that is the one stored
    // with session-1.
    EXPECT_TRUE(waitForEvent(socketLog(),
        QStringLiteral("Messages Session ID: s-9 ≠ Keychain.query(for: threadId)?.sessionId session-1"),
        mark));
}

// Sends malformed or unexpected frames to an open connection and counts the log lines they leave.
// The counts are exact, so a frame reported twice fails the test just as a frame passed over in
// silence does.
TEST_F(EventHandlersTest, PayloadsThatCannotBeReadAndEventsNobodyHandles)
{
    SocketClient client;
    open(client, query(QStringLiteral("odd-thread")));
    // The preferences must be filled before the frames go out. Otherwise the later check that a
    // bare setup empties them would succeed without anything having changed.
    ASSERT_TRUE(waitUntil([&] { return client.setupPreferences().has_value(); }));
    const qsizetype mark = socketLog().logs().size();

    // The info frames cover three shapes: a text instead of a record, a sessionId that is a number
    // instead of a string, and a record without a sessionId.
    emitToThread(QStringLiteral("odd-thread"),
        QJsonArray {QJsonArray {QStringLiteral("info"), QStringLiteral("text")},
            QJsonArray {QStringLiteral("info"), QJsonObject {{QStringLiteral("sessionId"), 5}}},
            QJsonArray {QStringLiteral("info"), QJsonObject {}}, QJsonArray {QStringLiteral("setup")},
            QJsonArray {QStringLiteral("mivoraWSError"), QStringLiteral("boom")},
            QJsonArray {QStringLiteral("weird-event"), 1, QStringLiteral("a")},
            QJsonArray {QStringLiteral("pong")}});
    // The log capitalises each part of the name and prints the arguments as one list. The
    // malformed frames were emitted ahead of this one, so once its line is in, theirs can be
    // counted.
    ASSERT_TRUE(waitForEvent(socketLog(), QStringLiteral("Unhandled Event Weird-Event: [1, \"a\"]"), mark));
    // "setup" without a record empties the preferences.
    EXPECT_TRUE(waitUntil([&] { return !client.setupPreferences().has_value(); }));
    EXPECT_EQ(events(socketLog(), QStringLiteral("Error Parsing:  NONE"), mark).size(), 2);
    EXPECT_EQ(events(socketLog(), QStringLiteral("Responce NOT contains SessionID"), mark).size(), 1);
    // The leading character lies above U+FFFF, so it is written as a UTF-32 literal, and fromUcs4
    // turns it into the surrogate pair that a QString holds.
    const QList<LogEvent> wsError
        = events(socketLog(), QString::fromUcs4(U"\U00101DE7 MivoraWSError [\"boom\"]"), mark);
    // Asserted rather than expected, because the next line indexes the list and would read past
    // its end if the line were absent.
    ASSERT_EQ(wsError.size(), 1);
    EXPECT_EQ(wsError[0].level(), LogLevel::warning);
    // The names are spelled as the log would capitalise them, so mivoraWSError becomes
    // Mivorawserror. Spelled as on the wire they would match nothing, and the check could never
    // fail.
    for (const char *known : {"Pong", "Setup", "Info", "Mivorawserror"})
        EXPECT_TRUE(
            events(socketLog(), QStringLiteral("Unhandled Event ") + QLatin1String(known), mark).isEmpty());
}

// Builds a full message record in which the number tells the ids apart: envelope(1) has the _id e1
// around a body with the mid m1 and the text "text 1". The time is fixed, so the decoded date can
// be compared exactly.
QJsonObject envelope(int i)
{
    return QJsonObject {{QStringLiteral("_id"), QStringLiteral("e%1").arg(i)},
        {QStringLiteral("time"), QStringLiteral("2024-05-01T10:00:00.000Z")},
        {QStringLiteral("status"), QStringLiteral("sent")},
        {QStringLiteral("originator"), QJsonObject {{QStringLiteral("service"), QStringLiteral("agent")}}},
        {QStringLiteral("msg"),
            QJsonObject {{QStringLiteral("mid"), QStringLiteral("m%1").arg(i)},
                {QStringLiteral("text"), QStringLiteral("text %1").arg(i)}}}};
}

// Five message frames are sent. The full envelope and the bare body become messages on the bus.
// The frame without arguments, the plain text and the record whose msg is a string each become one
// error line.
TEST_F(EventHandlersTest, MessagesEnvelopesAndBareBodies)
{
    SocketClient client;
    // Connected before the client opens, so no message can slip by. The route can already be read
    // at that point.
    MessageRecorder recorder(client.route());
    open(client, query(QStringLiteral("msg-thread")));
    const qsizetype mark = socketLog().logs().size();

    emitToThread(QStringLiteral("msg-thread"),
        QJsonArray {QJsonArray {QStringLiteral("message"), envelope(1)},
            // A bare body: its own text and postback, no status.
            QJsonArray {QStringLiteral("message"),
                QJsonObject {{QStringLiteral("mid"), QStringLiteral("bare-1")},
                    {QStringLiteral("text"), QStringLiteral("hi")},
                    {QStringLiteral("postback"),
                        QJsonObject {{QStringLiteral("type"), QStringLiteral("postback")},
                            {QStringLiteral("value"), QStringLiteral("pv")},
                            {QStringLiteral("caption"), QStringLiteral("Caption")}}}}},
            QJsonArray {QStringLiteral("message")},
            QJsonArray {QStringLiteral("message"), QStringLiteral("text")},
            QJsonArray {
                QStringLiteral("message"), QJsonObject {{QStringLiteral("msg"), QStringLiteral("x")}}}});
    // The two good messages and the three failures are waited for separately, since a failure
    // leaves no record on the bus, only a log line.
    ASSERT_TRUE(recorder.waitFor(2));
    ASSERT_TRUE(waitUntil(
        [&] { return events(socketLog(), QStringLiteral("Error Parsing Message: \n "), mark).size() == 3; }));
    const QList<std::shared_ptr<ChatMessage>> received = recorder.snapshot();
    ASSERT_EQ(received.size(), 2);
    // Means something only because the size was checked first: the flag would also be true with no
    // message at all.
    EXPECT_TRUE(recorder.offGui);

    // The id comes from the body inside msg. Had the envelope's _id been used, this would be e1.
    EXPECT_EQ(received[0]->mid, QStringLiteral("m1"));
    EXPECT_EQ(received[0]->text, QStringLiteral("text 1"));
    // The date is the envelope's time, read with its milliseconds, not the moment of arrival.
    EXPECT_EQ(received[0]->date,
        QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00.000Z"), Qt::ISODateWithMs));
    // The envelope's originator names the agent service, so the message is outbound, the direction
    // used for what the operator's side writes.
    EXPECT_EQ(received[0]->type, MsgBound::outbound);
    EXPECT_TRUE(waitForEvent(socketLog(), QString::fromUcs4(U"\U001012EC Chat Message m1: hash: "), mark));

    EXPECT_EQ(received[1]->mid, QStringLiteral("bare-1"));
    EXPECT_EQ(received[1]->text, QStringLiteral("hi"));
    ASSERT_TRUE(received[1]->postback);
    EXPECT_EQ(received[1]->postback->value, QStringLiteral("pv"));
    // The bare body had no status, yet the message has one, and it reports an error. Code that
    // reads the status of such a message must expect that.
    ASSERT_TRUE(received[1]->status);
    EXPECT_TRUE(received[1]->status->isError());
    EXPECT_TRUE(waitForEvent(socketLog(), QString::fromUcs4(U"\U001012EC New Chat MSG: \n {"), mark));
    const QList<LogEvent> failures = events(socketLog(), QStringLiteral("Error Parsing Message: \n "), mark);
    // The first failure belongs to the frame without arguments, which is logged as an empty list.
    // The other two bad frames follow it in the order they were sent.
    EXPECT_EQ(failures[0].message(), QStringLiteral("Error Parsing Message: \n [] "));
    EXPECT_EQ(failures[0].level(), LogLevel::error);
}

// Shows which stream each frame ends up on. Some arrive under a name that does not tell: an event
// without a type can be an edit, and a message can be the acceptance of a postback.
TEST_F(EventHandlersTest, EventsAndEditsReachTheEventStream)
{
    SocketClient client;
    EventRecorder recorder(client.route());
    // Both streams are recorded, so a postback echo published on the wrong one, or on both,
    // changes a count below.
    MessageRecorder messages(client.route());
    open(client, query(QStringLiteral("event-thread")));
    const qsizetype mark = socketLog().logs().size();
    // Each logger has its own list, so each needs its own mark. An index taken from one says
    // nothing about the other.
    const qsizetype globalMark = globalLog().logs().size();
    // A postback the user sent: its caption is stored.
    Keychain::set(QStringLiteral("Yes"), Keychain::Keys::caption(QStringLiteral("pv-sent")));
    // Only the value varies, since the stored caption is looked up by it. pv-sent has an entry in
    // the keychain and pv-unknown has none.
    const auto postback = [](const QString &value) {
        return QJsonObject {{QStringLiteral("type"), QStringLiteral("postback")},
            {QStringLiteral("value"), value}, {QStringLiteral("caption"), QStringLiteral("C")}};
    };

    emitToThread(QStringLiteral("event-thread"),
        QJsonArray {QJsonArray {QStringLiteral("event"),
                        QJsonObject {{QStringLiteral("type"), QStringLiteral("agent-joined")},
                            {QStringLiteral("eventId"), QStringLiteral("e-1")}}},
            QJsonArray {QStringLiteral("event"),
                QJsonObject {
                    {QStringLiteral("type"), QStringLiteral("typing")}, {QStringLiteral("timeout"), 6000}}},
            QJsonArray {QStringLiteral("modifyOrDelete"),
                QJsonObject {{QStringLiteral("mId"), QStringLiteral("m-7")},
                    {QStringLiteral("bDelete"), true},
                    {QStringLiteral("userHash"), QStringLiteral("user-hash-secret-1")}}},
            // An edit sent as an event without a type.
            QJsonArray {QStringLiteral("event"),
                QJsonObject {{QStringLiteral("mId"), QStringLiteral("m-8")},
                    {QStringLiteral("userHash"), QStringLiteral("user-hash-secret-1")}}},
            // The echo of a sent postback stands for its acceptance; another body is a message.
            QJsonArray {QStringLiteral("message"),
                QJsonObject {{QStringLiteral("mid"), QStringLiteral("echo-1")},
                    {QStringLiteral("postback"), postback(QStringLiteral("pv-sent"))}}},
            QJsonArray {QStringLiteral("message"),
                QJsonObject {{QStringLiteral("mid"), QStringLiteral("echo-2")},
                    {QStringLiteral("postback"), postback(QStringLiteral("pv-unknown"))}}},
            QJsonArray {QStringLiteral("message"),
                QJsonObject {{QStringLiteral("mid"), QStringLiteral("echo-3")},
                    {QStringLiteral("text"), QStringLiteral("t")},
                    {QStringLiteral("postback"), postback(QStringLiteral("pv-sent"))}}},
            // Not readable.
            QJsonArray {QStringLiteral("event")},
            QJsonArray {QStringLiteral("event"), QStringLiteral("text")},
            QJsonArray {QStringLiteral("event"), QJsonObject {{QStringLiteral("text"), QStringLiteral("x")}}},
            QJsonArray {QStringLiteral("modifyOrDelete"), 3},
            QJsonArray {QStringLiteral("modifyOrDelete"), QJsonObject {{QStringLiteral("bDelete"), true}}},
            QJsonArray {QStringLiteral("weird-end")}});
    // This event is sent last and serves as the end marker. With its line in, the earlier frames
    // have been handled, so the recorders can be read without a further wait and their sizes can
    // be checked exactly.
    ASSERT_TRUE(waitForEvent(socketLog(), QStringLiteral("Unhandled Event Weird-End"), mark));

    const QList<EventData> seen = recorder.snapshot();
    // The five are agent-joined, typing, the edits of m-7 and m-8, and the acceptance of echo-1.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].kind(), EventData::Case::agentConnected);
    EXPECT_EQ(seen[1].kind(), EventData::Case::typing);
    // The kind is asserted before the typed access below, which dereferences its result and needs
    // the event to hold that type.
    ASSERT_EQ(seen[2].kind(), EventData::Case::modifyOrDelete);
    EXPECT_EQ(seen[2].event<ModifyOrDeleteEvent>()->mId, QStringLiteral("m-7"));
    EXPECT_EQ(seen[2].event<ModifyOrDeleteEvent>()->bDelete, true);
    ASSERT_EQ(seen[3].kind(), EventData::Case::modifyOrDelete);
    EXPECT_EQ(seen[3].event<ModifyOrDeleteEvent>()->mId, QStringLiteral("m-8"));
    ASSERT_EQ(seen[4].kind(), EventData::Case::messageAccepted);
    EXPECT_EQ(seen[4].event<MessageAccepted>()->mid, QStringLiteral("echo-1"));
    // The echo carried no time, yet the acceptance has one, so readers of the event need not allow
    // for its absence in this case.
    EXPECT_TRUE(seen[4].event<MessageAccepted>()->time.has_value());
    const QList<std::shared_ptr<ChatMessage>> received = messages.snapshot();
    // Two echoes stay messages for different reasons: echo-2 has a value without a stored caption,
    // and echo-3 has a stored caption but also a text of its own. Only echo-1 meets both
    // conditions for an acceptance.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0]->mid, QStringLiteral("echo-2"));
    EXPECT_EQ(received[1]->mid, QStringLiteral("echo-3"));

    EXPECT_EQ(events(socketLog(), QStringLiteral("Error Parsing:  NONE"), mark).size(), 3);
    EXPECT_EQ(events(socketLog(), QStringLiteral("Error Parsing EVENT:___"), mark).size(), 1);
    // Three frames were sent as modifyOrDelete: the edit of m-7, the number 3 and a record without
    // an mId. The raw line is counted for all three, while the decoded line below is counted once.
    EXPECT_EQ(
        events(socketLog(), QString::fromUcs4(U"\U00101138 MODIFY OR DELETE**: \n ◉["), mark).size(), 3);
    EXPECT_EQ(events(socketLog(), QStringLiteral("Decoded ModifyOrDelete Event "), mark).size(), 1);
    const QList<LogEvent> serialised
        = events(globalLog(), QStringLiteral("Event JSONSerialization {"), globalMark);
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(serialised.isEmpty());
    for (const LogEvent &event : serialised)
        EXPECT_EQ(event.level(), LogLevel::debug);
    // The hash went out in the edits of m-7 and m-8, so every line written since the marks is
    // searched for it, in both loggers.
    for (const LogEvent &event : socketLog().logs().mid(mark) + globalLog().logs().mid(globalMark))
        EXPECT_FALSE(event.message().contains(QStringLiteral("user-hash-secret-1")))
            << event.message().toStdString();
}

// Sends 500 messages, each followed by its acceptance, and checks that the two bus signals
// together keep the server's order. Separate recorders could not show this, because each would see
// only its own stream.
TEST_F(EventHandlersTest, ManyMessagesAndTheirAcceptancesArriveInServerOrder)
{
    // Messages and acceptances recorded in one sequence, as they are published.
    struct Arrival
    {
        QString mid;
        bool accepted = false;
    };
    // Guards the one list that both lambdas append to and the test polls. It is declared ahead of
    // the client, as are the list and the context, so they are destroyed after it.
    std::mutex mutex;
    QList<Arrival> arrivals;
    QObject context;
    const QString thread = QStringLiteral("order-thread");
    SocketClient client;
    // Direct, so the append happens inside the emit and the list shows the order of publishing,
    // not the order in which an event queue was emptied.
    QObject::connect(
        &EventBus::shared(), &EventBus::chatMessageSubject, &context,
        [&](const QString &route, const std::shared_ptr<ChatMessage> &message) {
            std::lock_guard lock(mutex);
            if (route == client.route())
                arrivals.append({message->mid, false});
        },
        Qt::DirectConnection);
    QObject::connect(
        &EventBus::shared(), &EventBus::eventDataSubject, &context,
        [&](const QString &route, const EventData &event) {
            std::lock_guard lock(mutex);
            // Other kinds of event give an empty result and are passed over, so they cannot shift
            // the positions checked below.
            if (const auto accepted = event.event<MessageAccepted>(); accepted && route == client.route())
                arrivals.append({accepted->mid, true});
        },
        Qt::DirectConnection);

    open(client, query(thread));
    QJsonArray burst;
    // Each round adds two frames, giving m0, m0 accepted, m1, m1 accepted and so on: 1000 in all,
    // sent as a single batch.
    for (int i = 0; i < 500; ++i) {
        burst.append(QJsonArray {QStringLiteral("message"), envelope(i)});
        burst.append(QJsonArray {QStringLiteral("event"),
            QJsonObject {{QStringLiteral("type"), QStringLiteral("message-accepted")},
                {QStringLiteral("mid"), QStringLiteral("m%1").arg(i)}}});
    }
    emitToThread(thread, burst);
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return arrivals.size() >= 1000;
        },
        std::chrono::seconds(30)));
    // Held during the checks, since a late delivery could still append to the list while it is
    // being indexed.
    std::lock_guard lock(mutex);
    for (int i = 0; i < 1000; ++i) {
        // Entry 7 must be the acceptance of m3: 7 / 2 is 3 and 7 % 2 is 1. The assertion stops at
        // the first misplaced entry, as one shift would make all later ones fail too.
        ASSERT_EQ(arrivals[i].mid, QStringLiteral("m%1").arg(i / 2)) << i;
        ASSERT_EQ(arrivals[i].accepted, i % 2 == 1) << i;
    }
}

TEST_F(EventHandlersTest, NoUserHashInClearInAnyLogOrConsoleLine)
{
    // Starts before the client exists, so what is printed during connecting is captured as well.
    ConsoleCapture console;
    SocketClient client;
    open(client, query(QStringLiteral("secret-thread")));
    // Configuring the open client again with another session makes it log its parameters a second
    // time, user hash included. The awaited result must hold no error.
    ASSERT_FALSE(
        awaitVoid(client.configure(query(QStringLiteral("secret-thread"), QStringLiteral("session-2"))))
            .error);
    ASSERT_TRUE(waitForEvent(socketLog(), QStringLiteral("Socket Event Handlers added: ")));
    for (ChatLogger *logger :
        {&socketLog(), &globalLog(), sharedLoggerService().keychain.wrappedValue().get()}) {
        // No mark is used: the whole content of each logger is searched, so lines from the setup
        // of the connection count too.
        for (const LogEvent &event : logger->logs())
            EXPECT_FALSE(event.message().contains(QStringLiteral("user-hash-secret-1")))
                << event.message().toStdString();
    }
    const std::string printed = console.take();
    // Shows that the capture holds the client's output. With an empty capture the check for the
    // hash would pass without proving anything.
    EXPECT_NE(printed.find("SocketManager {"), std::string::npos);
    EXPECT_EQ(printed.find("user-hash-secret-1"), std::string::npos) << printed;
}

} // namespace
