/*
 * Checks how MessageStore merges, edits, deletes and copies chat messages, as seen through its
 * model rows and its snapshots. Messages come from MessageSpec values dated by second offsets from
 * one fixed time, so small integers decide the row order. A test fills the fixture's store, or a
 * local one per case, makes a change, then reads rows, model signals and log lines. Resets of the
 * fixture's store are counted and compared in teardown. Many checks compare addresses as well as
 * contents, because which object is shared, copied or changed in place is part of the behaviour.
 */
#include "session/MessageStore.h"

#include "SessionTestSupport.h"
#include "model/ModifyOrDeleteEvent.h"
#include "support/Wait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mivora;
using namespace sessiontest;

namespace {

// A store watched by the model tester (its reports fail the test); counts resets.
class MessageStoreTest : public ::testing::Test
{
protected:
    // The connection has no context object and lasts as long as the store. The lambda only touches
    // the fixture's own counter.
    void SetUp() override
    {
        QObject::connect(&store, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    // A test that resets the fixture's store must raise expectedResets itself. With the count left
    // at zero, this also shows that merges, edits and removals reached the views without a model
    // reset.
    void TearDown() override { EXPECT_EQ(resets, expectedResets); }

    // Inserts row by row instead of calling reset(), so a filled store still expects zero resets.
    void fill(const QList<Message> &messages)
    {
        for (const Message &m : messages)
            store.insert(m);
    }

    // Declared before the tester, so it is built first and destroyed last; the tester holds a
    // pointer to it.
    MessageStore store;
    // Warning mode sends a failed model check to the Qt log instead of ending the process.
    QAbstractItemModelTester tester {&store, QAbstractItemModelTester::FailureReportingMode::Warning};
    int resets = 0;
    int expectedResets = 0;
};

} // namespace

TEST_F(MessageStoreTest, MergeRules)
{
    // The held messages go in through reset(), then the received one is merged. The last field
    // lists the mids expected afterwards, in row order.
    struct Case
    {
        const char *name;
        QList<MessageSpec> held;
        MessageSpec received;
        MessageStore::Merged outcome;
        QStringList after;
    };
    const QString hi = QStringLiteral("hi");
    const QString ok = QStringLiteral("ok");
    // Fields a case leaves out take the MessageSpec defaults: outbound, sent, second 0. In the
    // placement cases the seconds decide the row: 15 goes between 10 and 20, a second 10 goes
    // after the first 10 but before 20, and -5 goes to the front.
    const QList<Case> cases = {
        {"new text", {{.mid = "a", .text = hi}}, {.mid = "b", .text = ok, .seconds = 1},
            MessageStore::Merged::inserted, {"a", "b"}},
        {"into an empty list", {}, {.mid = "a", .text = hi}, MessageStore::Merged::inserted, {"a"}},
        {"repeated text and postback", {{.mid = "a", .text = hi, .postbackValue = "v"}},
            {.mid = "b", .text = hi, .seconds = 1, .postbackValue = "v"}, MessageStore::Merged::dropped,
            {"a"}},
        {"same text, other caption", {{.mid = "a", .text = hi, .postbackValue = "v"}},
            {.mid = "b", .text = hi, .seconds = 1, .postbackValue = "v", .postbackCaption = "other"},
            MessageStore::Merged::inserted, {"a", "b"}},
        // The user's own new message is never a repeat: "ok" sent twice shows twice.
        {"own message sent twice",
            {{.mid = "a", .text = ok, .type = MsgBound::inbound, .status = MessageStatus::Case::sending}},
            {.mid = "b",
                .text = ok,
                .seconds = 1,
                .type = MsgBound::inbound,
                .status = MessageStatus::Case::sending},
            MessageStore::Merged::inserted, {"a", "b"}},
        // Messages without text are never repeats (attachment-only, event rows).
        {"attachment after attachment", {{.mid = "a", .withImage = true}},
            {.mid = "b", .seconds = 1, .withImage = true}, MessageStore::Merged::inserted, {"a", "b"}},
        // Two files, each with an empty caption: not a repeat (the second was lost).
        {"empty caption, another file", {{.mid = "a", .text = QString(), .withImage = true}},
            {.mid = "b", .text = QString(), .seconds = 1, .withImage = true}, MessageStore::Merged::inserted,
            {"a", "b"}},
        {"no text into an empty list", {}, {.mid = "a"}, MessageStore::Merged::inserted, {"a"}},
        // A known mid updates its entry even when it repeats the last entry's text.
        {"server copy of the last entry",
            {{.mid = "a", .text = ok, .type = MsgBound::inbound, .status = MessageStatus::Case::sending}},
            {.mid = "a", .text = ok, .seconds = 5, .type = MsgBound::inbound}, MessageStore::Merged::updated,
            {"a"}},
        // Placement by date: equal dates keep the order of arrival.
        {"earlier date", {{.mid = "a", .text = "1", .seconds = 10}, {.mid = "b", .text = "2", .seconds = 20}},
            {.mid = "c", .text = "3", .seconds = 15}, MessageStore::Merged::inserted, {"a", "c", "b"}},
        {"equal date", {{.mid = "a", .text = "1", .seconds = 10}, {.mid = "b", .text = "2", .seconds = 20}},
            {.mid = "c", .text = "3", .seconds = 10}, MessageStore::Merged::inserted, {"a", "c", "b"}},
        {"earliest", {{.mid = "a", .text = "1", .seconds = 10}}, {.mid = "c", .text = "3", .seconds = -5},
            MessageStore::Merged::inserted, {"c", "a"}},
    };
    // The reset replaces the rows of the case before, so the cases don't depend on their order. It
    // counts once per case, also when the held list is empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Message> held;
        for (const MessageSpec &spec : c.held)
            held.append(message(spec));
        store.reset(held);
        ++expectedResets;
        // Both checks are needed: a dropped message and an updated one leave the same mids behind,
        // and only the returned value tells them apart.
        EXPECT_EQ(store.merge(message(c.received)), c.outcome);
        EXPECT_EQ(mids(store.messages().items()), c.after);
    }
}

// The store keeps the very pointers it was given, so a row's new contents can be read through `a`
// after the merge.
TEST_F(MessageStoreTest, UpdateChangesTheHeldObjectsInPlace)
{
    const Message a = message(
        {.mid = "a", .text = "draft", .type = MsgBound::inbound, .status = MessageStatus::Case::sending});
    const Message other = message({.mid = "b", .text = "x", .seconds = 1});
    fill({a, other});
    // Made after fill(), so only signals from the merge are counted.
    QSignalSpy changed(&store, &QAbstractItemModel::dataChanged);
    // Must exist before the merge, because it reports only lines logged after its construction.
    LogLines log;

    // Dated at second 30, later than "b" at second 1. Had the merge taken over this date, the
    // entry would belong in row 1, so finding it in row 0 with its old date shows that the date is
    // ignored.
    const Message copy = message({.mid = "a",
        .text = "final",
        .seconds = 30,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::read});
    EXPECT_EQ(store.merge(copy), MessageStore::Merged::updated);

    EXPECT_EQ(store.messages().at(0).get(), a.get());
    EXPECT_EQ(a->text, u"final");
    EXPECT_EQ(a->status->kind(), MessageStatus::Case::read);
    EXPECT_EQ(a->date, at(0)) << "the entry keeps its place and date";
    // One merge gives one signal, though both text and status changed. The assertion stops the
    // test before the next line indexes an empty spy.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(store.data(store.index(0), MessageStore::TextRole), QStringLiteral("final"));
    const QStringList found = log.linesStartingWith(QStringLiteral("Found old message: "));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].endsWith(QStringLiteral(" at index: 0"))) << found[0].toStdString();
}

TEST_F(MessageStoreTest, TwoMergesInOneTurnSeeEachOther)
{
    // The first is a row at once, so the second repeats it.
    EXPECT_EQ(store.merge(message({.mid = "a", .text = "same"})), MessageStore::Merged::inserted);
    // If the first merge had only queued its row, there would be no last entry to compare with and
    // this one would be inserted too.
    EXPECT_EQ(
        store.merge(message({.mid = "b", .text = "same", .seconds = 1})), MessageStore::Merged::dropped);
    EXPECT_EQ(store.count(), 1);
}

TEST_F(MessageStoreTest, AcceptanceMarksOnlyTheLastEntryWithTheMid)
{
    // Two entries with one mid can come from an old cache file.
    const Message first = message(
        {.mid = "m", .text = "1", .type = MsgBound::inbound, .status = MessageStatus::Case::sending});
    // Second 2 puts this entry behind "x" at second 1, so the mid "m" is held in rows 0 and 2.
    const Message second = message({.mid = "m",
        .text = "1",
        .seconds = 2,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    // reset() lets the duplicate mid in; merge() would have folded the second "m" into the first.
    store.reset({first, message({.mid = "x", .text = "2", .seconds = 1}), second});
    ++expectedResets;
    // Acceptance is looked for in the UI logger, not in the global one that LogLines uses by
    // default.
    LogLines ui(sharedLoggerService().ui.wrappedValue());

    // The result says whether an entry with the mid was found. Of the two candidates only row 2
    // goes from sending to sent.
    EXPECT_TRUE(store.markSent(QStringLiteral("m")));
    EXPECT_EQ(first->status->kind(), MessageStatus::Case::sending);
    EXPECT_EQ(second->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(store.data(store.index(2), MessageStore::StatusRole), QStringLiteral("sent"));
    // The code point lies above U+FFFF and takes two UTF-16 units in a QString, hence the UTF-32
    // literal. Two entries share the mid, yet one acceptance logs one line.
    EXPECT_EQ(ui.linesStartingWith(QString::fromUcs4(U"\U00100FCB: ")).size(), 1);

    EXPECT_FALSE(store.markSent(QStringLiteral("unknown")));
}

TEST_F(MessageStoreTest, EditsAndDeletions)
{
    const Message a1 = message({.mid = "a", .text = "one"});
    const Message b = message({.mid = "b", .text = "two", .seconds = 1});
    // The second "a" lands in row 2, so the edit has two candidates and the deletion has two rows
    // to remove.
    const Message a2 = message({.mid = "a", .text = "one", .seconds = 2});
    store.reset({a1, b, a2});
    ++expectedResets;

    // An edit folds the new body into the last entry with the mid; its date stays.
    const ModifyOrDeleteEvent edit({.mId = QStringLiteral("a"),
        .toUpdate = Msg(Msg::Parameters {.mid = QStringLiteral("a"), .text = QStringLiteral("edited")})});
    // The event finds the row by its mId. Only a2 at second 2 takes the new text, while a1 in row
    // 0 keeps "one".
    EXPECT_TRUE(store.applyEdit(edit));
    EXPECT_EQ(a2->text, u"edited");
    EXPECT_EQ(a2->date, at(2));
    EXPECT_EQ(a1->text, u"one");

    // A deletion removes every entry with the mid, row by row.
    QSignalSpy removed(&store, &QAbstractItemModel::rowsRemoved);
    // An event without toUpdate is a deletion.
    EXPECT_TRUE(store.applyEdit(ModifyOrDeleteEvent({.mId = QStringLiteral("a")})));
    EXPECT_EQ(mids(store.messages().items()), QStringList {QStringLiteral("b")});
    // Rows 0 and 2 are not adjacent, so no single removed range could cover both without taking
    // "b" along.
    EXPECT_EQ(removed.size(), 2);

    // Unknown mids change nothing.
    EXPECT_FALSE(store.applyEdit(ModifyOrDeleteEvent({.mId = QStringLiteral("zzz")})));
    // This same edit succeeded above. Now that "a" is deleted it finds nothing, and it must not
    // bring the message back.
    EXPECT_FALSE(store.applyEdit(edit));
    EXPECT_EQ(store.count(), 1);
}

// A snapshot must be a deep copy: messages, postbacks and attachments are all held through shared
// pointers, so copying only the outer message would let later changes show through.
TEST_F(MessageStoreTest, SnapshotIsAValueCopy)
{
    const Message a = message({.mid = "a", .text = "one", .postbackValue = "v", .withImage = true});
    fill({a});
    const QList<Message> snapshot = store.snapshot();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_NE(snapshot[0].get(), a.get());
    EXPECT_NE(snapshot[0]->postback.get(), a->postback.get());
    EXPECT_NE(snapshot[0]->attachments[0].attachment().get(), a->attachments[0].attachment().get());

    // The received copy carries no image, yet the next line still uses the row's attachment, so
    // the test relies on the merge leaving it in place.
    store.merge(message({.mid = "a", .text = "two", .seconds = 1}));
    a->attachments[0].as<ImageAttachment>()->filename = QStringLiteral("changed.jpg");
    EXPECT_EQ(snapshot[0]->text, u"one");
    EXPECT_EQ(snapshot[0]->attachments[0].as<ImageAttachment>()->filename, u"photo.jpg");
}

// Follows the frozen copies behind snapshots: they are reused while a row is unchanged, replaced
// after a change, and may also be handed in from outside.
TEST_F(MessageStoreTest, SnapshotsShareFrozenRowsUntilARowChanges)
{
    const Message a = message({.mid = "a", .text = "one"});
    const Message b = message({.mid = "b", .text = "two", .seconds = 2});
    fill({a, b});
    const QList<Message> first = store.snapshot();
    // Nothing is copied for a snapshot: the rows are the same frozen objects.
    const QList<Message> second = store.snapshot();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].get(), first[0].get());
    EXPECT_EQ(second[1].get(), first[1].get());

    // A changed row gets a new frozen copy; the others stay shared, earlier snapshots keep theirs.
    store.merge(message({.mid = "b", .text = "two, edited", .seconds = 2}));
    // Second 1 falls between "a" at 0 and "b" at 2. From here on "b" is at index 2 in new
    // snapshots but still at index 1 in `first`.
    store.insert(message({.mid = "c", .text = "three", .seconds = 1}));
    // The store can't notice a write made straight to the row object. changed() has to follow, or
    // the next snapshot could still hand out the old frozen copy.
    a->status = MessageStatus(MessageStatus::Case::read);
    store.changed(QStringLiteral("a"));
    const QList<Message> third = store.snapshot();
    ASSERT_EQ(mids(third), (QStringList {"a", "c", "b"}));
    EXPECT_NE(third[0].get(), first[0].get());
    EXPECT_EQ(third[0]->status->kind(), MessageStatus::Case::read);
    EXPECT_EQ(third[2]->text, u"two, edited");
    // Snapshots taken earlier keep the old frozen objects, so they still show the text and status
    // of their own moment.
    EXPECT_EQ(first[1]->text, u"two");
    EXPECT_EQ(first[0]->status->kind(), MessageStatus::Case::sent);
    store.remove(QStringLiteral("c"));
    EXPECT_EQ(mids(store.snapshot()), (QStringList {"a", "b"}));
    // frozen() hands out the same object the snapshot holds for that mid, not another copy.
    EXPECT_EQ(store.frozen(QStringLiteral("b")).get(), store.snapshot()[1].get());

    // A reset with copies made elsewhere keeps them, in the list's date order.
    const Message late = message({.mid = "late", .text = "z", .seconds = 9});
    const Message early = message({.mid = "early", .text = "y", .seconds = 1});
    // Paired with the rows by position: frozen[0] belongs to "late" and frozen[1] to "early".
    const QList<Message> frozen {message({.mid = "late", .text = "z", .seconds = 9}),
        message({.mid = "early", .text = "y", .seconds = 1})};
    // Both lists arrive with second 9 before second 1. Sorting the rows must move the frozen
    // copies with them, so snapshot index 0 is frozen[1].
    store.reset({late, early}, frozen);
    // The only reset in this test; the inserts, merge and removal before it must not have caused
    // one.
    expectedResets = 1;
    EXPECT_EQ(mids(store.messages().items()), (QStringList {"early", "late"}));
    EXPECT_EQ(store.snapshot()[0].get(), frozen[1].get());
    EXPECT_EQ(store.snapshot()[1].get(), frozen[0].get());
}

TEST_F(MessageStoreTest, AResetWithAnIndexMadeElsewhere)
{
    // In date order: the list and its index are taken as they are; out of
    // order: sorted on the way in, the frozen rows with them.
    struct Case
    {
        const char *name;
        // The mids are numbered by arrival, so the expected list shows the reordering: seconds 3,
        // 1, 2 give m1, m2, m0. The repeated 2 in the other case still counts as in order.
        QList<int> seconds;
        QStringList after;
    };
    const QList<Case> cases = {
        {"in order", {1, 2, 2}, {"m0", "m1", "m2"}},
        {"out of order", {3, 1, 2}, {"m1", "m2", "m0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own per case, not connected to the fixture's counter, so its resets don't
        // touch expectedResets.
        MessageStore held;
        QList<Message> rows;
        QList<Message> frozen;
        for (qsizetype i = 0; i < c.seconds.size(); ++i) {
            const QString mid = QStringLiteral("m%1").arg(i);
            rows.append(message({.mid = mid, .text = mid, .seconds = c.seconds[i]}));
            // Same contents as the row but a separate object, so the address check below can tell
            // the two apart.
            frozen.append(message({.mid = mid, .text = mid, .seconds = c.seconds[i]}));
        }
        held.reset(MessageList<Message>(rows), frozen);
        EXPECT_EQ(mids(held.messages().items()), c.after);
        EXPECT_EQ(mids(held.snapshot()), c.after);
        for (qsizetype i = 0; i < c.after.size(); ++i) {
            // The index must give positions after sorting: in the second case m0 was added first
            // but is found at 2.
            EXPECT_EQ(held.messages().indexesOf(c.after[i]), QList<qsizetype> {i});
            EXPECT_EQ(held.frozen(c.after[i])->mid, c.after[i]);
            EXPECT_NE(held.frozen(c.after[i]).get(), held.messages().at(i).get());
        }
    }
}

// Each case pairs a change to the store with a test for its effect. That test must hold for the
// row and its next snapshot, and fail for the received object.
TEST_F(MessageStoreTest, AReceivedMessageHeldFrozenNeverChanges)
{
    // Each change of the row reaches the row and its next snapshot, never the
    // received object (which log lines read from other threads).
    struct Case
    {
        const char *name;
        std::function<void(MessageStore &)> change;
        std::function<bool(const ChatMessage &)> changed;
    };
    const QList<Case> cases = {
        {"acceptance", [](MessageStore &s) { s.markSent(QStringLiteral("a")); },
            [](const ChatMessage &m) { return m.status->kind() == MessageStatus::Case::sent; }},
        {"newer copy", [](MessageStore &s) { s.merge(message({.mid = "a", .text = "two", .seconds = 1})); },
            [](const ChatMessage &m) { return m.text == u"two"; }},
        {"server edit",
            [](MessageStore &s) {
                // The update's own parameters carry no mid; the event's mId alone selects the row.
                s.applyEdit(ModifyOrDeleteEvent({.mId = QStringLiteral("a"),
                    .toUpdate = Msg(Msg::Parameters {.text = QStringLiteral("edited")})}));
            },
            [](const ChatMessage &m) { return m.text == u"edited"; }},
        {"in place, reported",
            [](MessageStore &s) {
                // Writes through the row pointer without the store knowing, so changed() must
                // report it before the next snapshot.
                s.messages().at(0)->attachments[0].as<ImageAttachment>()->filename = QStringLiteral("b.jpg");
                s.changed(QStringLiteral("a"));
            },
            [](const ChatMessage &m) {
                return m.attachments[0].as<ImageAttachment>()->filename == u"b.jpg";
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageStore held;
        // Starts as sending, not the default sent, or the acceptance check would already hold for
        // the received object.
        const Message received = message({.mid = "a",
            .text = "one",
            .status = MessageStatus(MessageStatus::Case::sending),
            .postbackValue = "v",
            .withImage = true});
        EXPECT_EQ(held.merge(received, MessageStore::Holding::frozen), MessageStore::Merged::inserted);
        // The row is a copy; the received object is its frozen copy, so a snapshot costs no copy.
        const Message row = held.messages().at(0);
        EXPECT_NE(row.get(), received.get());
        EXPECT_NE(row->postback.get(), received->postback.get());
        EXPECT_NE(row->attachments[0].attachment().get(), received->attachments[0].attachment().get());
        EXPECT_EQ(held.snapshot().at(0).get(), received.get());

        c.change(held);
        // The row object itself stays the same through the change, so pointers to it held
        // elsewhere see the new contents.
        EXPECT_EQ(held.messages().at(0).get(), row.get());
        EXPECT_TRUE(c.changed(*row));
        EXPECT_TRUE(c.changed(*held.snapshot().at(0)));
        EXPECT_FALSE(c.changed(*received));
        // Checked in every case, whatever field it changes, so a side effect on another field is
        // caught too.
        EXPECT_EQ(received->text, u"one");
        EXPECT_EQ(received->status->kind(), MessageStatus::Case::sending);
        EXPECT_EQ(received->attachments[0].as<ImageAttachment>()->filename, u"photo.jpg");
    }
}

TEST_F(MessageStoreTest, TheFoundOldMessageTextIsMadeOnlyWhenRead)
{
    fill({message({.mid = "a", .text = "one"})});
    ChatLogger &global = *sharedLoggerService().global;
    // Taken before the merge, so the wait below can tell when a new line has arrived; log lines
    // are recorded asynchronously.
    const qsizetype before = global.logs().size();
    store.merge(message({.mid = "a", .text = "one, again", .seconds = 1}));
    ASSERT_TRUE(test::waitUntil([&] { return global.logs().size() > before; }));
    const LogEvent event = global.logs().last();
    // Must come before message(): reading the text is what makes it. The last check finds the same
    // event no longer pending.
    EXPECT_TRUE(event.isMessagePending());
    EXPECT_TRUE(event.message().startsWith(QStringLiteral("Found old message: "))) << event.message().toStdString();
    EXPECT_TRUE(event.message().contains(QStringLiteral("one, again")));
    EXPECT_FALSE(event.isMessagePending());
}

TEST_F(MessageStoreTest, RolesFollowTheRecord)
{
    fill({message(
        {.mid = "a", .text = "hello", .type = MsgBound::inbound, .postbackValue = "v", .withImage = true})});
    const QHash<int, QByteArray> names = store.roleNames();
    // Finds the role number by its name. QHash::key() gives 0, which is Qt::DisplayRole, for a
    // name that isn't in the table, so a misspelt name raises no error here.
    const auto value = [&](const QByteArray &name) { return store.data(store.index(0), names.key(name)); };
    EXPECT_EQ(value("mid"), QStringLiteral("a"));
    EXPECT_EQ(value("text"), QStringLiteral("hello"));
    EXPECT_EQ(value("type"), QStringLiteral("inbound"));
    EXPECT_EQ(value("status"), QStringLiteral("sent"));
    EXPECT_EQ(value("date").toDateTime(), at(0));
    // Postback and attachments come out as plain maps and lists, not as the C++ objects.
    EXPECT_EQ(value("postback").toMap().value(QStringLiteral("value")), QStringLiteral("v"));
    const QVariantList attachments = value("attachments").toList();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toMap().value(QStringLiteral("type")), QStringLiteral("image"));
    // The message was built without a receiver, and the role then gives an invalid QVariant rather
    // than an empty string.
    EXPECT_FALSE(value("receiverId").isValid());
}
