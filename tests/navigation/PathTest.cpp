/*
 * Checks the operations on typed paths and on paths of QVariants: pushing, popping by count or
 * index, and searching by value, identifier or type. In all of them the last element is the top,
 * and a pop that finds no target leaves the path as it was. One table of value pairs runs through
 * path equality, popTo, popToId and the holder's change signal, so that these cannot drift apart
 * in what they call equal. Navigator is tested over a ValueBinding whose lambdas read and write a
 * local list.
 */
#include "NavigationTestSupport.h"
#include "navigation/NavigationPath.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/Navigator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace mivora;
using namespace mivora::test;

namespace {

using Ints = QList<int>;

// One operation, run on a fresh path {1, 2, 3}, and the elements it must leave.
struct CountCase
{
    const char *name;
    std::function<void(NavigationPath<int> &)> operation;
    Ints expected;
};

} // namespace

TEST(NavigationPath, popsLeaveOutOfRangeCountsAndIndexesAlone)
{
    // popToIndex(i) keeps i + 1 elements: 0 leaves {1}, 2 leaves everything, and -1 is still valid
    // and empties the path. A value outside -1 to 2 changes nothing. Counts are not clamped
    // either, so pop(4) on three elements removes none.
    const CountCase cases[] = {
        {"pop 0", [](auto &p) { p.pop(0); }, {1, 2, 3}},
        {"pop 1 (default)", [](auto &p) { p.pop(); }, {1, 2}},
        {"pop all", [](auto &p) { p.pop(3); }, {}},
        {"pop one too many", [](auto &p) { p.pop(4); }, {1, 2, 3}},
        {"pop -1", [](auto &p) { p.pop(-1); }, {1, 2, 3}},
        {"popToIndex 0", [](auto &p) { p.popToIndex(0); }, {1}},
        {"popToIndex top", [](auto &p) { p.popToIndex(2); }, {1, 2, 3}},
        {"popToIndex past top", [](auto &p) { p.popToIndex(3); }, {1, 2, 3}},
        {"popToIndex -1", [](auto &p) { p.popToIndex(-1); }, {}},
        {"popToIndex -2", [](auto &p) { p.popToIndex(-2); }, {1, 2, 3}},
        {"popToRoot", [](auto &p) { p.popToRoot(); }, {}},
        {"push", [](auto &p) { p.push(4); }, {1, 2, 3, 4}},
    };
    for (const CountCase &c : cases) {
        NavigationPath<int> path {1, 2, 3};
        c.operation(path);
        EXPECT_EQ(path.elements, c.expected) << c.name;
    }
    NavigationPath<int> empty;
    empty.popToRoot();
    EXPECT_TRUE(empty.isEmpty());
}

TEST(NavigationPath, searchesFindTheTopmostMatch)
{
    NavigationPath<QString> path {"A", "B", "A", "C"};
    // The search starts at the top, passes "C" and stops at index 2, so the lower "A" and the "B"
    // stay.
    EXPECT_TRUE(path.popTo("A"));
    EXPECT_EQ(path.elements, (QStringList {"A", "B", "A"}));
    // A failed search reports false and must not pop anything on the way.
    EXPECT_FALSE(path.popTo("Z"));
    EXPECT_EQ(path.elements, (QStringList {"A", "B", "A"}));
    EXPECT_FALSE(path.popToWhere([](const QString &s) { return s.isEmpty(); }));

    NavigationPath<Screen> screens {{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}};
    EXPECT_TRUE(screens.popToId(1));
    ASSERT_EQ(screens.count(), 3);
    // Two screens have the id 1; the title shows that the upper one was found.
    EXPECT_EQ(screens.last()->title, "c");
    EXPECT_FALSE(screens.popToId(9));
    EXPECT_EQ(screens.count(), 3);
}

TEST(NBNavigationPath, storesEachValueWrappedOnce)
{
    // All three ways of appending must store a variant that holds the int directly; a variant
    // inside a variant would have another type and match nothing.
    NBNavigationPath appended;
    appended.append(5);
    NBNavigationPath wrapped;
    wrapped.append(QVariant(5));
    NBNavigationPath twice;
    twice.append(QVariant::fromValue(QVariant(5)));
    EXPECT_EQ(appended, wrapped);
    EXPECT_EQ(appended, twice);
    EXPECT_EQ(twice.elements.first().metaType(), QMetaType::fromType<int>());

    EXPECT_EQ(NBNavigationPath::fromSequence(Ints {1, 2}), NBNavigationPath(variants({1, 2})));
    EXPECT_NE(NBNavigationPath(variants({1, 2})), NBNavigationPath(variants({2, 1})));
    EXPECT_EQ(*NBNavigationPath(variants({1, 2})).last(), QVariant(2));
}

// Path equality, pops to a value and pops to an identifier agree: values of
// different types never match, numbers match by value.
TEST(NBNavigationPath, valuesOfDifferentTypesNeverMatch)
{
    // The same rule has to hold inside containers, so these maps differ in nothing but the type of
    // their id.
    const QVariantMap idText {{QStringLiteral("id"), QStringLiteral("5")}};
    const QVariantMap idInt {{QStringLiteral("id"), 5}};
    const QVariantMap idDouble {{QStringLiteral("id"), 5.0}};
    struct Case
    {
        const char *name;
        QVariant a;
        QVariant b;
        bool same;
    };
    // Numbers of different types match when their values do, as 5 and 5.0, but a bool does not
    // count as a number, so true and 1 differ.
    const Case cases[] = {
        {"text and number", QStringLiteral("5"), 5, false},
        {"bool and number", true, 1, false},
        {"int and double", 5, 5.0, true},
        {"int and int64", 5, qint64(5), true},
        {"int and unsigned", 5u, 5, true},
        {"different numbers", 1.5, 1, false},
        {"equal texts", QStringLiteral("a"), QStringLiteral("a"), true},
        {"maps with a text and a number", idText, idInt, false},
        {"maps with numbers", idInt, idDouble, true},
        {"lists with a text and a number", QVariantList {1}, QVariantList {QStringLiteral("1")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NBNavigationPath({c.a}) == NBNavigationPath({c.b}), c.same);

        // The candidate lies below another element: a match pops "top" and leaves one, and no
        // match leaves both.
        NBNavigationPath path(variants({c.b, QStringLiteral("top")}));
        EXPECT_EQ(path.popTo(c.a), c.same);
        EXPECT_EQ(path.count(), c.same ? 1 : 2);

        // The value now sits under "id" in a map, so popToId compares it as an identifier. The
        // binding refers to this list, which therefore has to outlive the navigator.
        QList<QVariant> storage {QVariantMap {{QStringLiteral("id"), c.b}}, QStringLiteral("top")};
        Navigator navigator(ValueBinding<QList<QVariant>>(
            [&] { return storage; }, [&](const QList<QVariant> &value) { storage = value; }));
        EXPECT_EQ(navigator.popToId(c.a), c.same);
        EXPECT_EQ(storage.size(), c.same ? 1 : 2);

        NavigationPathHolder holder(variants({c.a}));
        QSignalSpy changed(&holder, &NavigationPathHolder::pathChanged);
        holder.setPath(variants({c.b}));
        // The holder signals a change by the same equality: replacing 5 with 5.0 stays silent,
        // while 5 with the text "5" signals once.
        EXPECT_EQ(changed.count(), c.same ? 0 : 1);
    }
}

TEST(NBNavigationPath, popsToTypesAndSubclasses)
{
    registerTestScreens();
    NBNavigationPath path(variants({1, QStringLiteral("s"), 2}));
    NBNavigationPath byInt = path;
    EXPECT_TRUE(byInt.popToType<int>());
    // The top is already an int, so the search succeeds without removing anything.
    EXPECT_EQ(byInt.count(), 3);
    NBNavigationPath byString = path;
    EXPECT_TRUE(byString.popToType<QString>());
    EXPECT_EQ(byString.count(), 2);
    // Searches by type do not convert: ints match doubles by value elsewhere, but no element here
    // is a double.
    EXPECT_FALSE(path.popToType<double>());

    Card card;
    PhotoCard photo;
    QObject other;
    NBNavigationPath objects(
        variants({QVariant::fromValue(&card), QVariant::fromValue(&photo), QVariant::fromValue(&other)}));
    NBNavigationPath toCard = objects;
    EXPECT_TRUE(toCard.popToType<Card *>()); // the topmost card is the photo card
    // Just the plain QObject is popped, since it is no Card; the photo card counts as one through
    // inheritance.
    EXPECT_EQ(toCard.count(), 2);
    NBNavigationPath toCardByName = objects;
    // The search by registered name has to follow inheritance in the same way.
    EXPECT_TRUE(toCardByName.popToType(QStringLiteral("Card")));
    EXPECT_EQ(toCardByName, toCard);
    NBNavigationPath toPhoto(variants({QVariant::fromValue(&card)}));
    // Inheritance works one way: a plain card is not accepted where a photo card is asked for.
    EXPECT_FALSE(toPhoto.popToType<PhotoCard *>());
}

TEST(NBNavigationPath, removeLastOutOfRangeChangesNothing)
{
    NBNavigationPath path(variants({1, 2}));
    path.removeLast(0);
    EXPECT_EQ(path.count(), 2);
    // Removing three of two elements is ignored as a whole, not cut down to two.
    path.removeLast(3);
    path.removeLast(-1);
    EXPECT_EQ(path.count(), 2);
    path.removeLast(2);
    EXPECT_TRUE(path.isEmpty());
}

TEST(Navigator, eachOperationReadsOnceAndWritesOnce)
{
    QList<QVariant> storage = variants({1, 2, 3});
    int reads = 0;
    int writes = 0;
    // Both lambdas count their calls. A second read or write within one operation would let the
    // list change halfway or notify observers twice.
    Navigator navigator(ValueBinding<QList<QVariant>>(
        [&] {
            ++reads;
            return storage;
        },
        [&](const QList<QVariant> &value) {
            ++writes;
            storage = value;
        }));
    navigator.pop(5); // out of range: unchanged, still written
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storage.size(), 3);

    EXPECT_TRUE(navigator.popTo(2));
    EXPECT_EQ(storage, variants({1, 2}));
    navigator.push(QStringLiteral("x"));
    EXPECT_EQ(storage, variants({1, 2, QStringLiteral("x")}));
    // The text on top is passed over and the 2 below it is the nearest Int, so the path goes from
    // {1, 2, "x"} to {1, 2}.
    EXPECT_TRUE(navigator.popToType(QStringLiteral("Int")));
    EXPECT_EQ(storage, variants({1, 2}));
    navigator.popToRoot();
    EXPECT_TRUE(storage.isEmpty());
    // One read and one write for each of the five operations: pop, popTo, push, popToType and
    // popToRoot.
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(writes, 5);

    // Set directly, past the binding, so this refill does not add to the counters.
    storage = {QVariant::fromValue(Screen {1, "a"}), QVariant::fromValue(Screen {2, "b"}),
        QVariant::fromValue(Screen {1, "c"}), QVariant::fromValue(Screen {3, "d"})};
    EXPECT_TRUE(navigator.popToId(1));
    // The upper screen with id 1 is at index 2, so three screens stay.
    EXPECT_EQ(storage.size(), 3);
}
