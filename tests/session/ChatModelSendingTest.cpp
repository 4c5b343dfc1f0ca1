// The chat state without a server: postbacks and rates, the setup and typing
// hooks, sends that need a connection or an acknowledgement, and the last save.
#include "ChatModelFixture.h"

#include "model/SocketError.h"

using namespace mivora;
using namespace sessiontest;
using namespace chatmodeltest;

// Both postbacks arrive in one turn, so "two" replaces "one" before the quiet period ends. The
// rate takes another path with no such wait, which is why it can be awaited first with the
// postback list still empty.
TEST_F(ChatModelTest, PostbacksAreDebouncedRatesGoAtOnce)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    actionDataSubject().send(ActionData(std::make_shared<Postback>(Postback::withValue("one", "One"))));
    actionDataSubject().send(ActionData(std::make_shared<Postback>(Postback::withValue("two", "Two"))));
    actionDataSubject().send(ActionData(RateAction {}));
    // The rating goes out on the next turn, before the postbacks settle.
    ASSERT_TRUE(test::waitUntil([&] { return !sent.actions.isEmpty(); }));
    EXPECT_EQ(sent.actions[0].kind(), ActionData::Case::rate);
    EXPECT_TRUE(sent.postbacks.isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return !sent.postbacks.isEmpty(); }));
    // The wait above ends at the first postback sent. Two more quiet periods give a wrongly kept
    // "one" time to go out; without them the comparison could pass too early.
    test::spinFor(ChatBindings::postbackQuiet * 2);
    EXPECT_EQ(sent.postbacks, QStringList {"two"});
    QStringList echoes;
    for (const Message &m : chat.chat().messages()) {
        if (m->text == u"One" || m->text == u"Two")
            echoes.append(*m->text);
    }
    // The rows are searched for both captions because the local echo is debounced too: the
    // replaced postback leaves no row. The remaining echo is the last row and counts as sent at
    // once, with no acknowledgement involved.
    EXPECT_EQ(echoes, QStringList {"Two"});
    EXPECT_EQ(chat.chat().last()->type, MsgBound::inbound);
    EXPECT_EQ(chat.chat().last()->status->kind(), MessageStatus::Case::sent);
    // Other kinds on the action bus are not sent.
    actionDataSubject().send(ActionData(ReadAction {.date = at(0)}));
    // A check that nothing happens needs the event loop to run first. The count then stays at 1,
    // the rate from above.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sent.actions.size(), 1);
}

TEST_F(ChatModelTest, SetupInfoAndTypingHook)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    SetupMessage setup;
    setup.msgCount = 7;
    Q_EMIT EventBus::shared().setupMessageSubject(routeOf(QStringLiteral("thread-1")), setup);
    ASSERT_TRUE(chat.setupServerEvent());
    EXPECT_EQ(*chat.setupServerEvent()->msgCount, 7);
    // Every info answers with one read receipt; another chat's does not.
    Q_EMIT EventBus::shared().infoMessageSubject(routeOf(QStringLiteral("thread-1")), InfoMessage {});
    // The count of two actions further down covers this emit: one read for thread-1 plus one
    // typing. An answer to thread-2 would make three.
    Q_EMIT EventBus::shared().infoMessageSubject(routeOf(QStringLiteral("thread-2")), InfoMessage {});
    // The screens' typing hook shows the local indicator and sends the action.
    Q_EMIT EventBus::shared().typingActionSubject(
        ActionData(std::make_shared<TypingEvent>(TypingEvent::withUuid(std::nullopt))));
    // The indicator is set during the emit itself, so it is checked without waiting, while the
    // action itself is awaited below.
    ASSERT_TRUE(chat.typingEvent());
    EXPECT_EQ(chat.typingEvent()->originator, u"👀");
    EXPECT_EQ(chat.typingEvent()->timeout, 6000);
    ASSERT_TRUE(test::waitUntil([&] { return sent.actions.size() == 2; }));
    EXPECT_EQ(sent.actions[0].kind(), ActionData::Case::read);
    EXPECT_EQ(sent.actions[1].kind(), ActionData::Case::typing);
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sent.actions.size(), 2);
}

TEST_F(ChatModelTest, SendingNeedsAConnection)
{
    ChatModel &chat = started();
    // The transport reads this flag at each send, so changing it later switches the connection
    // without another call of record. It has to outlive every send of the test.
    bool connected = false;
    record(chat, connected);
    // A started chat is still busy. Saving it ends that state first, so the busy state checked
    // after the send can come from the refused send alone.
    chat.cacheChat();
    ASSERT_TRUE(test::waitUntil([&] { return !chat.isLoading(); }));

    const Message own = message({.mid = "own",
        .text = "hello",
        .seconds = 1,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    // The list keeps this very object, so the failure shows both through own and through the row.
    // It must be merged before sending, or there would be no row to mark.
    chat.merge(own);
    chat.sendMessage(own);
    chat.sendAction(ActionData(ReadAction {.date = at(0)}));
    EXPECT_TRUE(chat.isLoading());
    EXPECT_TRUE(own->status->isError());
    EXPECT_EQ(own->status->errorEvent()->message(), u"Not Connected");
    // Row 0 is the session's "first", and own, one second later by date, is row 1.
    EXPECT_EQ(chat.chatModel()->data(chat.chatModel()->index(1), MessageStore::StatusRole),
        QStringLiteral("error"));

    // Once connected, nothing left over is sent; a new message goes out on a later turn.
    connected = true;
    const Message next = message({.mid = "next",
        .text = "again",
        .seconds = 2,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    chat.merge(next);
    chat.sendMessage(next);
    EXPECT_TRUE(sent.messages.isEmpty());
    // Exactly one message also shows that own, refused earlier, was not kept for the new
    // connection.
    ASSERT_TRUE(test::waitUntil([&] { return sent.messages.size() == 1; }));
    EXPECT_EQ(QString::fromStdString(std::string(sent.messages[0].at("msg").at("mid").as_string())), u"next");

    // Typed text: the same text twice is sent once, with or without a connection.
    connected = false;
    const TypedContent typed {.alreadyTypedText = QStringLiteral("hel"), .mid = QStringLiteral("own")};
    LogLines global;
    chat.sendTypedContent(typed);
    // The text equals the one just stored, so this call ends in the "Already Sended" line and
    // posts nothing.
    chat.sendTypedContent(typed);
    EXPECT_EQ(chat.typedText(), u"hel");
    // The single action is the typed text. The ReadAction refused while disconnected would make it
    // two had it been queued.
    ASSERT_TRUE(test::waitUntil([&] { return sent.actions.size() == 1; }));
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("Error while emitting typed text ")),
        QStringList {QStringLiteral("Error while emitting typed text Already Sended: hel")});
    // Content of another kind is refused, named by the type's short name.
    LogLines refused;
    // The kind is checked before the text is stored: "other" differs from "hel", yet the typed
    // text stays "hel".
    chat.sendTypedContent({.type = SEvent::Case::typing, .alreadyTypedText = QStringLiteral("other")});
    EXPECT_EQ(chat.typedText(), u"hel");
    EXPECT_EQ(refused.linesStartingWith(QStringLiteral("Error while emitting typed text ")),
        QStringList {QStringLiteral("Error while emitting typed text Invalid Value: TypedContent")});
}

// A failed emit of typed text is dropped without a log line, and the next
// text is sent all the same.
TEST_F(ChatModelTest, AFailedTypedTextEmitIsDroppedQuietly)
{
    ChatModel &chat = started();
    QStringList tried;
    chat.sender().setTransport(ChatSender::Transport {
        .isConnected = [] { return true; },
        .send = [](const boost::json::object &, socketio::AckCallback) { return true; },
        .post =
            [&tried](const ActionData &a) -> bool {
                // The text is noted before the throw, so the list counts attempts and not
                // successes. Two entries prove that the first exception did not stop the second
                // emit.
                tried.append(std::get<TypedContent>(a.action()).alreadyTypedText);
                throw SocketError::invalidResponse(QStringLiteral("emit failed"));
            },
        .sendPostback = [](const Postback &) { return true; },
        .statusText = [] { return QStringLiteral("connected"); },
    });
    LogLines global;
    chat.sendTypedContent({.alreadyTypedText = QStringLiteral("he"), .mid = QStringLiteral("own")});
    chat.sendTypedContent({.alreadyTypedText = QStringLiteral("hel"), .mid = QStringLiteral("own")});
    ASSERT_TRUE(test::waitUntil([&] { return tried.size() == 2; }));
    EXPECT_EQ(tried, (QStringList {"he", "hel"}));
    // The typed text follows what was typed, not what was delivered: it is "hel" although both
    // emits failed.
    EXPECT_EQ(chat.typedText(), u"hel");
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("Error")), QStringList {});
}

TEST_F(ChatModelTest, AMessageWithoutAcknowledgementTurnsErrorUntilTheServerConfirmsIt)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    // The mid serves as the text as well, so no two neighbours have equal texts that the merge
    // could take for a repeat. The returned pointer is the list's own entry, and later status
    // changes are read through it.
    const auto own = [&](const char *mid, int seconds) {
        const Message made = message({.mid = mid,
            .text = mid,
            .seconds = seconds,
            .type = MsgBound::inbound,
            .status = MessageStatus::Case::sending});
        chat.merge(made);
        chat.sendMessage(made);
        return made;
    };
    const Message lost = own("lost", 1);
    const Message timedOut = own("timed-out", 2);
    const Message answered = own("answered", 3);
    const Message echoed = own("echoed", 4);
    // Acknowledgement callbacks are kept in sending order: 0 is "lost", 1 "timed-out", 2
    // "answered", 3 "echoed".
    ASSERT_TRUE(test::waitUntil([&] { return sent.acks.size() == 4; }));

    // The server's copy of "echoed" comes before its acknowledgement times out.
    receive(QStringLiteral("thread-1"),
        message({.mid = "echoed", .text = "echoed", .seconds = 4, .type = MsgBound::inbound,
            .status = MessageStatus::Case::sent}));
    // The received copy updates the existing entry within the call, so the pointer from the send
    // already reads sent.
    ASSERT_EQ(echoed->status->kind(), MessageStatus::Case::sent);

    using socketio::AckResult;
    using socketio::AckStatus;
    sent.acks[0](AckResult::withoutAnswer(AckStatus::failed, QStringLiteral("connection lost")));
    sent.acks[1](AckResult::withoutAnswer(AckStatus::timedOut));
    // An answer whose text is the marker is an answer all the same.
    sent.acks[2](AckResult {.status = AckStatus::answered, .items = socketio::Items {"NO ACK"}, .error = {}});
    // This timeout comes after the server's copy. It must not turn a sent message back into an
    // error.
    sent.acks[3](AckResult::withoutAnswer(AckStatus::timedOut));
    ASSERT_TRUE(test::waitUntil([&] { return lost->status->isError() && timedOut->status->isError(); }));
    EXPECT_EQ(lost->status->errorEvent()->message(), u"No acknowledgement: connection lost");
    EXPECT_EQ(timedOut->status->errorEvent()->message(), u"No acknowledgement: timed out");
    // The two errors have arrived by now; the extra turns let the other two callbacks do their
    // work before their messages are checked for no change.
    test::spinFor(std::chrono::milliseconds(20));
    // An answer alone does not mark a message sent. It stays sending until a record from the
    // server says otherwise.
    EXPECT_EQ(answered->status->kind(), MessageStatus::Case::sending);
    EXPECT_EQ(echoed->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(chat.chatModel()->data(chat.chatModel()->index(1), MessageStore::StatusRole), QStringLiteral("error"));

    // After a reconnect the server confirms both: each stays one row, sent.
    receive(QStringLiteral("thread-1"), R"({"type":"message-accepted","mid":"lost"})");
    // Two ways to confirm are covered: "lost" by an acceptance that names its mid, "timed-out" by
    // a full copy with the same mid. Both replace the error status.
    receive(QStringLiteral("thread-1"),
        message({.mid = "timed-out", .text = "timed-out", .seconds = 2, .type = MsgBound::inbound,
            .status = MessageStatus::Case::sent}));
    ASSERT_TRUE(test::waitUntil([&] {
        return lost->status->kind() == MessageStatus::Case::sent
            && timedOut->status->kind() == MessageStatus::Case::sent;
    }));
    EXPECT_EQ(rows(chat), (QStringList {"first", "lost", "timed-out", "answered", "echoed"}));
}

TEST_F(ChatModelTest, APendingSaveIsFlushedWhenTheModelGoes)
{
    {
        ChatModel &chat = started();
        chat.merge(message({.mid = "kept", .text = "x", .seconds = 1}));
        // The merge has just scheduled a save, and the model goes before the event loop runs
        // again. The reference chat is dangling after these two calls, hence the inner block.
        testers.clear();
        models.clear();
    }
    ASSERT_TRUE(test::waitUntil([&] {
        try {
            // A new Storage over the same options reads what is on disk, independent of the
            // objects just destroyed. Until the file is there the load may throw, which counts as
            // not yet.
            return mids(Storage(options()).load<CachingService::Messages>(cacheKey(QStringLiteral("thread-1"))))
                .contains(QStringLiteral("kept"));
        } catch (...) {
            return false;
        }
    }));
}
