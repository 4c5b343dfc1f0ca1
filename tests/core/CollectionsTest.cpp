/*
 * Exercises the list helpers: a message list indexed by mid, removal of duplicates, checked
 * access, async mapping, list differences and the rewriting of values for display. Most list tests
 * hold shared messages whose equality covers less than their content, so comparing pointers shows
 * which of two equal messages was kept. Random edits go to the indexed list and to a plain one
 * side by side, and a scan of the plain list gives the expected positions. Async tests store the
 * outcome in a callback and wait for it.
 */
#include "core/Collections.h"
#include "core/AsyncCollections.h"
#include "core/CollectionDifference.h"
#include "model/MessageList.h"
#include "json/JSON.h"

#include "Printers.h"
#include "support/ConsoleCapture.h"
#include "support/Wait.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace mivora;

namespace {

// Stands in for the chat message: a shared object identified by mid, equal by
// mid and direction, hashed by mid, merged in place.
struct Message
{
    QString mid;
    QString type = QStringLiteral("inbound");
    QString text;
    // Takes no part in equality or hash; the random tests keep the step number here.
    int date = 0;

    // An empty received text means nothing new and keeps the held one. Changes the object itself,
    // so whoever shares it sees the merge.
    Message &update(const Message &received)
    {
        if (!received.text.isEmpty())
            text = received.text;
        return *this;
    }
    // Two messages with one mid but different types are not equal, though a search by mid finds
    // both.
    bool operator==(const Message &other) const { return mid == other.mid && type == other.type; }
};

// Agrees with equality, as equal messages have equal mids. An inbound and an outbound message with
// one mid get the same hash and are told apart by the comparison.
size_t qHash(const Message &m, size_t seed = 0)
{
    return ::qHash(m.mid, seed);
}

using Ref = std::shared_ptr<Message>;

Ref message(const char *mid, const char *text = "", const char *type = "inbound")
{
    return std::make_shared<Message>(
        Message {QString::fromLatin1(mid), QString::fromLatin1(type), QString::fromLatin1(text), 0});
}

QStringList mids(const QList<Ref> &list)
{
    QStringList result;
    for (const Ref &m : list)
        result.append(m->mid);
    return result;
}

// A value element with a getter.
struct Row
{
    QString m;
    int version;
    // The mid is a method here and a field in Message; MessageList is used with both forms.
    QString mid() const { return m; }
    // Compares the version too, so a row with a new version differs from the old one.
    bool operator==(const Row &) const = default;
};

} // namespace

TEST(MessageList, UpdateMergesEveryMatchInPlace)
{
    // a and a2 share a mid but differ in type, so a merge that went by equality would miss a2.
    const Ref a = message("a", "one"), b = message("b"), a2 = message("a", "", "outbound");
    MessageList<Ref> list({a, b, a2});
    const Ref received = message("a", "edited");
    const auto changes = list.update(received);
    // The list still holds the same pointers, so there is no change of positions to report even
    // though the texts changed.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(
        mids(list.items()), (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    // The held objects themselves carry the merge: every holder sees it.
    EXPECT_EQ(list.at(0).get(), a.get());
    EXPECT_EQ(a->text, u"edited");
    EXPECT_EQ(a2->text, u"edited");
    EXPECT_EQ(b->text, u"");

    // An unknown mid adds nothing.
    EXPECT_TRUE(list.update(message("zzz", "x")).isEmpty());
    EXPECT_EQ(list.size(), 3);
    EXPECT_FALSE(list.contains(QStringLiteral("zzz")));
}

TEST(MessageList, UpdateOfValuesReportsTheChangedPositions)
{
    MessageList<Row> rows({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}, {QStringLiteral("a"), 1}});
    // Returns a new row instead of changing the held one, so each match is reported as a removal
    // and an insertion at its position.
    const auto changes = rows.update({QStringLiteral("a"), 2}, [](Row &held, const Row &received) {
        return Row {held.m, received.version};
    });
    ASSERT_EQ(changes.removals.size(), 2);
    ASSERT_EQ(changes.insertions.size(), 2);
    // Rows 0 and 2 match and b at 1 is left out. Removals carry the old element with version 1,
    // insertions the new one with version 2.
    EXPECT_EQ(changes.removals[1].offset, 2);
    EXPECT_EQ(changes.removals[1].element.version, 1);
    EXPECT_EQ(changes.insertions[0].offset, 0);
    EXPECT_EQ(changes.insertions[0].element.version, 2);
    EXPECT_EQ(rows.at(2).version, 2);
    EXPECT_EQ(rows.at(1).version, 1);
}

TEST(MessageList, RemoveDropsEveryMatch)
{
    const Ref a = message("a"), b = message("b"), a2 = message("a", "", "outbound");
    MessageList<Ref> list({a, b, a2});
    // Only the mid of the given message counts: it is a new inbound object, yet the outbound a2
    // goes as well.
    const auto changes = list.remove(message("a"));
    EXPECT_EQ(mids(list.items()), QStringList {QStringLiteral("b")});
    ASSERT_EQ(changes.removals.size(), 2);
    EXPECT_EQ(changes.removals[0].offset, 0);
    EXPECT_EQ(changes.removals[0].element.get(), a.get());
    // Offsets refer to the list before the removal, so a2 is reported at 2 and not at 1.
    EXPECT_EQ(changes.removals[1].offset, 2);
    EXPECT_EQ(changes.removals[1].element.get(), a2.get());
    EXPECT_TRUE(changes.insertions.isEmpty());
    // The index follows: b is now at 0.
    EXPECT_EQ(list.indexesOf(QStringLiteral("b")), QList<qsizetype> {0});
    EXPECT_TRUE(list.remove(QStringLiteral("missing")).isEmpty());
    EXPECT_EQ(list.size(), 1);
}

TEST(MessageList, IndexAgreesWithAScanAfterRandomEdits)
{
    // Positions are checked after every step, then only every few steps, so
    // that runs of inserts meet updates and removals before anything reads them.
    for (const int checkEvery : {1, 7}) {
        // A fixed seed, so a failing step comes back at the same place in the next run, and both
        // passes make the same edits.
        QRandomGenerator rng(7);
        MessageList<Ref> list;
        QList<Ref> baseline;
        for (int step = 0; step < 2000; ++step) {
            // With 30 mids over 2000 steps, repeated mids are common, which is the hard case for
            // the index.
            const QString mid = QString::number(rng.bounded(30));
            switch (rng.bounded(6)) {
            case 0:
            case 1: {
                auto m = std::make_shared<Message>(Message {mid, QStringLiteral("inbound"), {}, step});
                list.append(m);
                baseline.append(m);
                break;
            }
            case 2:
                list.remove(mid);
                baseline.removeIf([&](const Ref &m) { return m->mid == mid; });
                break;
            // The baseline needs no edit: it shares the message objects, so the merge shows there
            // too, and neither mid nor order changes.
            case 3:
                list.update(std::make_shared<Message>(Message {mid, {}, QString::number(step), 0}));
                break;
            case 4: {
                // An empty list still needs an upper bound above zero for the draw; the check
                // below then skips the step.
                const qsizetype i = rng.bounded(qMax<qsizetype>(1, baseline.size()));
                if (i < baseline.size()) {
                    // The new mid is usually not the one it replaces, so the index has to drop the
                    // position from one mid and add it to another.
                    auto m = std::make_shared<Message>(Message {mid, {}, {}, step});
                    list.setValue(i, m);
                    baseline[i] = m;
                }
                break;
            }
            case 5: {
                // One more than the last index, so that an insertion at the very end is drawn too.
                const qsizetype i = rng.bounded(baseline.size() + 1);
                auto m = std::make_shared<Message>(Message {mid, QStringLiteral("inbound"), {}, step});
                list.insert(i, m);
                baseline.insert(i, m);
                break;
            }
            }
            // Shared pointers compare by address, so both lists must hold the same objects in the
            // same order, not merely equal messages.
            ASSERT_EQ(list.items(), baseline);
            for (int k = 0; k < 30; ++k) {
                const QString key = QString::number(k);
                QList<qsizetype> scan;
                for (qsizetype i = 0; i < baseline.size(); ++i)
                    if (baseline[i]->mid == key)
                        scan.append(i);
                // Presence is checked after every step, even when positions are not, so it must be
                // right while edits are still unread.
                ASSERT_EQ(list.contains(key), !scan.isEmpty()) << "step " << step;
                if (step % checkEvery == 0) {
                    ASSERT_EQ(list.indexesOf(key), scan) << "step " << step;
                }
            }
        }
    }
}

// Long runs of inserts before the end (a history out of date order) on a long
// list, with mids repeated and reads between them: after every insert, after a
// few, and only after more inserts than a read looks past.
TEST(MessageList, IndexFollowsLongRunsOfInsertsBeforeTheEnd)
{
    // With 150, the loop reads at steps 0, 150, 300 and 450 only, so 150 inserts pile up between
    // two reads.
    for (const int readEvery : {1, 5, 150}) {
        QRandomGenerator rng(11);
        // Draws from the shared generator, so each call moves the random sequence on. 400 elements
        // over 120 mids give several positions to many of them.
        const auto make = [&](int step) {
            return std::make_shared<Message>(
                Message {QString::number(rng.bounded(120)), QStringLiteral("inbound"), {}, step});
        };
        QList<Ref> baseline;
        for (int i = 0; i < 400; ++i)
            baseline.append(make(i));
        MessageList<Ref> list(baseline);
        const auto scan = [&](const QString &mid) {
            QList<qsizetype> found;
            for (qsizetype i = 0; i < baseline.size(); ++i)
                if (baseline[i]->mid == mid)
                    found.append(i);
            return found;
        };
        for (int step = 0; step < 600; ++step) {
            const Ref m = make(step);
            // Mostly before the end, now and then at it.
            const qsizetype i = step % 9 == 0 ? baseline.size() : rng.bounded(baseline.size());
            list.insert(i, m);
            baseline.insert(i, m);
            if (step % readEvery != 0)
                continue;
            // The new element's mid, then a few others.
            ASSERT_EQ(list.indexesOf(m->mid), scan(m->mid)) << "step " << step;
            for (int k = 0; k < 3; ++k) {
                const QString mid = QString::number(rng.bounded(120));
                ASSERT_EQ(list.indexesOf(mid), scan(mid)) << "step " << step;
            }
        }
        // The last inserts may not have been read yet, so the whole list and all 120 mids are
        // compared once more.
        ASSERT_EQ(list.items(), baseline);
        for (int k = 0; k < 120; ++k) {
            const QString mid = QString::number(k);
            ASSERT_EQ(list.indexesOf(mid), scan(mid)) << "read every " << readEvery;
            ASSERT_EQ(list.contains(mid), !scan(mid).isEmpty());
        }
    }
}

TEST(Collections, UniqueIsDeterministic)
{
    // Of two equal elements the first keeps its place, the later one's value wins.
    const Ref a1 = message("a", "first"), b = message("b"), a2 = message("a", "second"),
              aOut = message("a", "out", "outbound"), c = message("c");
    // a1 and a2 are equal, so slot 0 ends up holding a2. aOut has another type and stays, and the
    // second b falls on the first, which leaves a2, b, aOut, c.
    const QList<Ref> list = {a1, b, a2, aOut, c, b};
    const QList<Ref> distinct = unique(list);
    ASSERT_EQ(distinct.size(), 4);
    EXPECT_EQ(distinct[0].get(), a2.get());
    EXPECT_EQ(distinct[1].get(), b.get());
    EXPECT_EQ(distinct[2].get(), aOut.get());
    EXPECT_EQ(distinct[3].get(), c.get());

    MessageList<Ref> messages(list);
    messages.unique();
    EXPECT_EQ(messages.items(), distinct);
    // The index is renewed with the list: a2 is at 0 and aOut at 2.
    EXPECT_EQ(messages.indexesOf(QStringLiteral("a")), (QList<qsizetype> {0, 2}));

    EXPECT_EQ(unique(QList<int> {3, 1, 3, 2, 1}), (QList<int> {3, 1, 2}));
    // By predicate: the first of each group stays.
    const QList<int> byTens
        = unique(QList<int> {11, 25, 19, 21, 30}, [](int kept, int x) { return kept / 10 == x / 10; });
    // The tens are 1, 2, 1, 2 and 3, so 19 falls to 11 and 21 falls to 25.
    EXPECT_EQ(byTens, (QList<int> {11, 25, 30}));
    // Equal elements are never both kept, whatever the predicate says.
    EXPECT_EQ(unique(QList<int> {3, 1, 3, 2, 1}, [](int, int) { return false; }), (QList<int> {3, 1, 2}));
    // Here the first of two equal messages stays, so a1 is kept, where the form without a
    // predicate kept a2.
    const QList<Ref> byNothing = unique(list, [](const Ref &, const Ref &) { return false; });
    EXPECT_EQ(byNothing, (QList<Ref> {a1, b, aOut, c})) << "the first of equal messages stays";
}

TEST(Collections, SafeSubscripts)
{
    test::ConsoleCapture console;
    QList<QString> list = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(safeAt(list, -1), std::nullopt);
    EXPECT_EQ(safeAt(list, 3), std::nullopt);
    EXPECT_EQ(safeAt(list, 2), QStringLiteral("c"));

    safeSet(list, 1, std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(list, (QList<QString> {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")}));
    // An empty optional removes the element, so the list gets shorter and c moves to index 1.
    safeSet(list, 1, std::optional<QString>());
    EXPECT_EQ(list, (QList<QString> {QStringLiteral("a"), QStringLiteral("c")}));
    // Drops what was printed so far, so that the next take holds nothing but the two refused
    // writes.
    console.take();
    safeSet(list, 5, std::optional<QString>(QStringLiteral("y")));
    safeSet(list, -1, std::optional<QString>());
    EXPECT_EQ(console.take(), "\"There is NO value for index: 5\"\n\"There is NO value for index: -1\"\n");
    EXPECT_EQ(list.size(), 2);

    MessageList<Ref> messages({message("a"), message("b")});
    console.take();
    // Index 2 equals the size. That is already out of range: the write is refused and does not
    // append.
    messages.setValue(2, message("z"));
    EXPECT_EQ(console.take(), "\"There is NO value for index: 2\"\n");
    EXPECT_EQ(messages.value(2), std::nullopt);
    const std::optional<Ref> none; // (a named empty optional: GCC 12 warns on a temporary one)
    messages.setValue(0, none);
    EXPECT_EQ(mids(messages.items()), QStringList {QStringLiteral("b")});
    // Removing the first message moved b from 1 to 0, and the index has to follow.
    EXPECT_EQ(messages.indexesOf(QStringLiteral("b")), QList<qsizetype> {0});

    const QList<int> numbers = {0, 1, 2, 3};
    // An empty range at the very end is valid and gives an empty list, not a missing one.
    EXPECT_EQ(safeSlice(numbers, 4, 4), QList<int>());
    EXPECT_EQ(safeSlice(numbers, 1, 3), (QList<int> {1, 2}));
    // A range that reaches past the end is refused whole, not cut to the elements that exist.
    EXPECT_EQ(safeSlice(numbers, 2, 5), std::nullopt);
    EXPECT_EQ(safeSlice(numbers, -1, 2), std::nullopt);
    // The upper bound is included here, so with four elements 3 is the highest that works.
    EXPECT_EQ(safeSliceThrough(numbers, 1, 3), (QList<int> {1, 2, 3}));
    EXPECT_EQ(safeSliceThrough(numbers, 1, 4), std::nullopt);
}

TEST(Collections, SmallConveniences)
{
    // An absent list counts as empty, the same as a present list without elements.
    EXPECT_TRUE(isEmpty(std::optional<QList<int>>()));
    EXPECT_TRUE(isEmpty(std::optional<QList<int>>(QList<int>())));
    EXPECT_FALSE(nonEmpty(std::optional<QList<int>>()));
    EXPECT_TRUE(nonEmpty(std::optional<QList<int>>(QList<int> {1})));
    EXPECT_TRUE(hasContent(QList<int> {1}));
    EXPECT_EQ(lastIndex(QList<int>()), -1);
    EXPECT_EQ(lastIndex(QList<int> {1, 2}), 1);
    const QList<int> a = {1}, b = {2};
    EXPECT_EQ(appending(a, b), (QList<int> {1, 2}));
    EXPECT_EQ(a, QList<int> {1});

    QList<QChar> letters = {u'a', u'b', u'c', u'd'};
    // The indexes refer to the list before any removal. The removed elements come back in list
    // order, a then c, not in the order of the arguments.
    EXPECT_EQ(removeAll(letters, {2, 0}), (QList<QChar> {u'a', u'c'}));
    EXPECT_EQ(letters, (QList<QChar> {u'b', u'd'}));
    EXPECT_EQ(removeAll(letters, {1, 1}), std::nullopt);
    EXPECT_EQ(removeAll(letters, {0, 2}), std::nullopt);
    EXPECT_EQ(letters.size(), 2);

    const auto groups = grouped(QList<int> {1, 2, 3, 4, 5}, [](int x) { return x % 2; });
    // Within a group the elements keep the order they had in the list.
    EXPECT_EQ(groups.value(1), (QList<int> {1, 3, 5}));
    EXPECT_EQ(groups.value(0), (QList<int> {2, 4}));

    const QList<Ref> x = {message("a", "one"), message("b")};
    const QList<Ref> y = {message("a", "two", "outbound"), message("b", "three")};
    // Only mids and their order count: type and text differ between x and y, while swapped or
    // missing mids make the lists unlike.
    EXPECT_TRUE(sameIds(x, y));
    EXPECT_FALSE(sameIds(x, QList<Ref> {message("b"), message("a")}));
    EXPECT_FALSE(sameIds(x, QList<Ref> {message("a")}));

    EXPECT_EQ(sourceFileName("/home/dev/src/session/ChatModel.cpp"), u"ChatModel.cpp");
    EXPECT_EQ(sourceFileName("Plain.cpp"), u"Plain.cpp");
}

TEST(Collections, AsyncMapRunsOneAtATimeAndStopsAtTheFirstError)
{
    // running stays raised across the co_await, so two overlapping runs would bring maxRunning to
    // 2.
    int running = 0, maxRunning = 0;
    QList<int> started;
    // The coroutine uses these references again after its timer, so the locals must live until
    // each run has ended; the waits below see to that.
    auto transform = [&](int x) -> QCoro::Task<int> {
        started.append(x);
        maxRunning = std::max(maxRunning, ++running);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
        // Counted down before the throw, so a failed run does not stay counted as running.
        --running;
        if (x == 2)
            throw std::runtime_error("two");
        co_return x * 10;
    };
    std::optional<QList<int>> result;
    // Leaves out 2, the one input that fails.
    asyncMap(QList<int> {1, 3}, transform).then([&](QList<int> r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (QList<int> {10, 30}));
    EXPECT_EQ(maxRunning, 1);

    // Forgets 1 and 3 from the run above, so the list shows what the failing run started.
    started.clear();
    bool failed = false;
    asyncMap(QList<int> {1, 2, 3}, transform)
        .then([](QList<int>) {},
            [&](const std::exception &e) { failed = QString::fromUtf8(e.what()) == u"two"; });
    ASSERT_TRUE(test::waitUntil([&] { return failed; }));
    EXPECT_EQ(started, (QList<int> {1, 2})); // the third never ran

    std::optional<QList<QString>> compact;
    // Odd numbers become text and 2 becomes nothing, which drops it from the result instead of
    // leaving a gap.
    asyncCompactMap(QList<int> {1, 2, 3}, [](int x) -> QCoro::Task<std::optional<QString>> {
        co_return x % 2 ? std::optional<QString>(QString::number(x)) : std::nullopt;
    }).then([&](QList<QString> r) { compact = r; });
    ASSERT_TRUE(test::waitUntil([&] { return compact.has_value(); }));
    EXPECT_EQ(*compact, (QList<QString> {QStringLiteral("1"), QStringLiteral("3")}));

    bool emptyDone = false;
    // An empty input must still finish, although no transform runs that could finish it.
    asyncMap(QList<int>(), transform).then([&](QList<int> r) { emptyDone = r.isEmpty(); });
    EXPECT_TRUE(test::waitUntil([&] { return emptyDone; }));
}

TEST(Collections, DifferenceIsMinimal)
{
    const auto eq = [](QChar a, QChar b) { return a == b; };
    struct Case
    {
        const char16_t *from, *to;
        int removals, insertions;
    };
    // The counts follow from the longest common subsequence. For abcabba and cbabac it has 4
    // letters, so 7 - 4 = 3 go and 6 - 4 = 2 come; abcd and dcba share just 1, hence 3 and 3.
    const Case cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"ac", 1, 0},
        {u"ac", u"abc", 0, 1},
        {u"abcabba", u"cbabac", 3, 2},
        {u"", u"xyz", 0, 3},
        {u"xyz", u"", 3, 0},
        {u"abcd", u"dcba", 3, 3},
    };
    for (const Case &c : cases) {
        // Begin and end come from two views, but both look at the same literal, so they form one
        // valid range.
        const QList<QChar> from(QStringView(c.from).begin(), QStringView(c.from).end());
        const QList<QChar> to(QStringView(c.to).begin(), QStringView(c.to).end());
        const auto d = difference(from, to, eq);
        EXPECT_EQ(d.removals.size(), c.removals) << QString::fromUtf16(c.from).toStdString();
        EXPECT_EQ(d.insertions.size(), c.insertions) << QString::fromUtf16(c.from).toStdString();
        // Applying it turns `from` into `to`.
        QList<QChar> applied = from;
        // Removal offsets refer to the original list in ascending order. Going from last to first
        // keeps the smaller offsets right; the other way, each removal would shift those after it.
        for (auto r = d.removals.crbegin(); r != d.removals.crend(); ++r) {
            ASSERT_EQ(applied[r->offset], r->element);
            applied.removeAt(r->offset);
        }
        // Insertion offsets refer to the finished list, so they are applied in ascending order,
        // each with everything before it already in place.
        for (const auto &i : d.insertions)
            applied.insert(i.offset, i.element);
        EXPECT_EQ(applied, to);
    }
}

TEST(Collections, DisplayRewriting)
{
    const QMap<QString, std::optional<QVariant>> optionalValues = {
        {QStringLiteral("absent"), std::nullopt},
        {QStringLiteral("empty"), QVariant(QVariantList())},
        {QStringLiteral("texts"), QVariant(QVariantList {QStringLiteral("a"), QStringLiteral("b")})},
        {QStringLiteral("numbers"), QVariant(QVariantList {1, 2})},
        {QStringLiteral("map"), QVariant(QVariantMap {{QStringLiteral("k"), 1}})},
        {QStringLiteral("text"), QVariant(QStringLiteral("t"))},
    };
    // In this form an absent entry disappears, an empty list becomes the word Empty, a list of
    // texts is joined, and numbers, maps and plain texts pass unchanged.
    const QVariantMap rewritten = removingEmptyValues(optionalValues);
    EXPECT_FALSE(rewritten.contains(QStringLiteral("absent")));
    EXPECT_EQ(rewritten.value(QStringLiteral("empty")), QVariant(QStringLiteral("Empty")));
    EXPECT_EQ(rewritten.value(QStringLiteral("texts")), QVariant(QStringLiteral("a, b")));
    EXPECT_EQ(rewritten.value(QStringLiteral("numbers")), QVariant(QVariantList {1, 2}));
    EXPECT_EQ(rewritten.value(QStringLiteral("map")), QVariant(QVariantMap {{QStringLiteral("k"), 1}}));
    EXPECT_EQ(rewritten.value(QStringLiteral("text")), QVariant(QStringLiteral("t")));

    // The plain form shows a map as its key-value pairs, one per entry: an
    // absent or null value as the text nil.
    const QVariantMap plain = removingEmptyValues(QVariantMap {{QStringLiteral("map"),
        QVariantMap {{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("list"), QVariantList {}},
            {QStringLiteral("nothing"), QVariant()},
            {QStringLiteral("null"), QVariant::fromValue(nullptr)}}}});
    // Each entry becomes a list of key and text, in the key order of the map. Texts keep their
    // quotes inside Optional, so an empty list reads as Optional with the quoted word Empty.
    EXPECT_EQ(plain.value(QStringLiteral("map")),
        QVariant(QVariantList {QStringList {QStringLiteral("k"), QStringLiteral("Optional(\"v\")")},
            QStringList {QStringLiteral("list"), QStringLiteral("Optional(\"Empty\")")},
            QStringList {QStringLiteral("nothing"), QStringLiteral("Optional(\"nil\")")},
            QStringList {QStringLiteral("null"), QStringLiteral("Optional(\"nil\")")}}));

    const auto pairs = keyValuePairs(QVariantMap {{QStringLiteral("b"), 5},
        {QStringLiteral("a"), QVariantList {QStringLiteral("x"), true}}, {QStringLiteral("c"), QVariant()}});
    ASSERT_EQ(pairs.size(), 3);
    // The pairs come sorted by key although b was given first. Inside a list, texts are quoted and
    // booleans are not.
    EXPECT_EQ(pairs[0], std::make_pair(QStringLiteral("a"), QStringLiteral("Optional([\"x\", true])")));
    EXPECT_EQ(pairs[1], std::make_pair(QStringLiteral("b"), QStringLiteral("Optional(5)")));
    EXPECT_EQ(pairs[2], std::make_pair(QStringLiteral("c"), QStringLiteral("Optional(\"nil\")")));

    // A JSON dictionary becomes its map, each entry rewritten by the nested rule;
    // a JSON value of another kind stays as it is.
    const JSON payload = JSON::parseJSON(QStringLiteral(
        R"({"tags": [], "names": ["a", "b"], "user": {"id": 7, "note": null, "roles": ["x"]}})"));
    const QVariantMap withJson = removingEmptyValues(
        QMap<QString, std::optional<QVariant>> {{QStringLiteral("payload"), QVariant::fromValue(payload)},
            {QStringLiteral("text"), QVariant::fromValue(JSON(QStringLiteral("t")))}});
    // The outer entries follow the plain form: tags is empty, names is joined, and user turns into
    // pairs. In those, the number 7 has no quotes, null reads as nil, and the one-element roles is
    // joined to x.
    EXPECT_EQ(withJson.value(QStringLiteral("payload")),
        QVariant(QVariantMap {{QStringLiteral("tags"), QStringLiteral("Empty")},
            {QStringLiteral("names"), QStringLiteral("a, b")},
            {QStringLiteral("user"),
                QVariantList {QStringList {QStringLiteral("id"), QStringLiteral("Optional(7)")},
                    QStringList {QStringLiteral("note"), QStringLiteral("Optional(\"nil\")")},
                    QStringList {QStringLiteral("roles"), QStringLiteral("Optional(\"x\")")}}}}));
    // Still a JSON value, not a plain string, since only a dictionary is taken apart.
    EXPECT_EQ(withJson.value(QStringLiteral("text")).value<JSON>(), JSON(QStringLiteral("t")));

    const QMap<QString, std::optional<int>> withNils
        = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), std::nullopt}};
    // The value type changes as well, from optional int to int, so readers of the result need no
    // further check.
    EXPECT_EQ(removingNilValues(withNils), (QMap<QString, int> {{QStringLiteral("a"), 1}}));
}
