/*
 * Checks the rows that ChatRowsModel derives from a MessageStore: which neighbours a message
 * groups with, and whether its day chip, bubble and buttons show. Tests describe messages as short
 * specs, turn them into ChatMessage objects, load or insert them into the store, and read each row
 * back through the model's roles. A second computation of the same rules, made straight from the
 * message list, serves as the reference. A fixed table checks both against written-out results,
 * and a long random run then compares one with the other after every store change, also matching
 * the dataChanged signals to the rows that really differ.
 */
#include "model/DebugSocketEvent.h"
#include "model/Rating.h"
#include "session/MessageStore.h"
#include "view/chat/ChatRowsModel.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

using namespace mivora;

namespace {

using Message = MessageStore::Message;

// One message of a table: direction, date, and what the row rules read.
struct Spec
{
    MsgBound type = MsgBound::inbound;
    QDateTime date {};
    QString postback {}; // empty: none
    QString event {}; // an event name; empty: none
    bool buttons = false;
    // std::nullopt means no originator is set. The reference then reads the service as nullopt, so
    // two such messages count as having the same service.
    std::optional<OriginatorServiceType> service = OriginatorServiceType::user;
    bool failed = false;
};

// Builds a local time, so the calendar day given here is the one render sees after toLocalTime(),
// whatever zone the test runs in.
QDateTime day(int month, int dayOfMonth, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2026, month, dayOfMonth), QTime(hour, minute));
}

// Optional parts are set only when the spec asks for them; otherwise the field keeps the default
// of ChatMessage::Parameters. The text follows from the mid: mid "3" gives "text 3".
Message make(const QString &mid, const Spec &spec)
{
    ChatMessage::Parameters p;
    p.mid = mid;
    p.text = QStringLiteral("text ") + mid;
    p.type = spec.type;
    p.date = spec.date;
    if (spec.service)
        p.originator = Originator::withIsBotText(spec.service);
    if (!spec.postback.isEmpty())
        p.postback = std::make_shared<Postback>(spec.postback, QStringLiteral("caption"));
    if (spec.failed)
        p.status = MessageStatus(MessageStatus::Case::error);
    if (spec.buttons)
        p.buttons = QList<ButtonInfo> {ButtonInfo::withTypeText(QStringLiteral("postback"), QStringLiteral("b"))};
    // A debug event is built from its case and a default payload; every other name goes through
    // the lookup by event name.
    if (spec.event == QLatin1String("debug"))
        p.event = EventData::make(EventData::Case::debug, std::make_shared<DebugSocketEvent>(DebugSocketEvent::Parameters {}));
    else if (!spec.event.isEmpty())
        p.event = EventData::fromEventName(spec.event);
    return std::make_shared<ChatMessage>(p);
}

// What a row shows around its message, as the screen's rules give it read
// straight from the whole list (quadratic, as simple as can be).
struct Rendered
{
    // Mids of the messages this one groups with, empty when there is none. Null and empty QStrings
    // compare equal, so {} in a table matches either.
    QString pre {};
    QString next {};
    bool chip = false;
    bool hidden = false;
    bool buttons = false;
    QString eventKind {};
    // Compares all the fields, so an expected row that leaves out its trailing fields still
    // asserts that they are false or empty.
    friend bool operator==(const Rendered &, const Rendered &) = default;
};

// GoogleTest prints a row through this operator when a comparison fails, and the random test
// streams the old and new row into its message.
std::ostream &operator<<(std::ostream &out, const Rendered &r)
{
    return out << "{pre " << r.pre.toStdString() << ", next " << r.next.toStdString() << ", chip " << r.chip
               << ", hidden " << r.hidden << ", buttons " << r.buttons << ", event " << r.eventKind.toStdString()
               << "}";
}

// A message without an event gives empty text, which sets a plain bubble apart from every event
// row.
QString kindOf(const ChatMessage &m)
{
    if (!m.event)
        return {};
    switch (m.event->kind()) {
    case EventData::Case::debug:
        return QStringLiteral("debug");
    case EventData::Case::rate:
        return QStringLiteral("rate");
    case EventData::Case::form:
        return QStringLiteral("form");
    case EventData::Case::agentConnected:
    case EventData::Case::agentDisconnected:
    case EventData::Case::conversationEnded:
    case EventData::Case::conversationStarted:
    case EventData::Case::conversationProceeding:
    case EventData::Case::gaEvent:
    case EventData::Case::gtmEvent:
    case EventData::Case::openLinker:
        return QStringLiteral("system");
    // Any kind not listed above counts as a status row; "typing-finished" in the edge cases ends
    // up here.
    default:
        return QStringLiteral("status");
    }
}

QList<Rendered> render(const QList<Message> &list)
{
    QList<Rendered> rows;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ChatMessage &m = *list[i];
        Rendered r;
        const ChatMessage *pre = nullptr;
        // Neighbours are looked up only for rows that have a row on both sides, so the first and
        // last rows never have any. In a list of three, only row 1 can group, with "0" and "2".
        if (i - 1 >= 0 && i + 1 < list.size()) {
            // A neighbour must have the same direction and carry no event. The current row may
            // itself be an event and still have neighbours.
            if (list[i - 1]->type == m.type && !list[i - 1]->event)
                pre = list[i - 1].get();
            if (list[i + 1]->type == m.type && !list[i + 1]->event)
                r.next = list[i + 1]->mid;
        }
        r.pre = pre ? pre->mid : QString();
        // The first row always gets a chip. Later rows need a pre on another local date, so a new
        // day that starts with the other direction, or in the last row, shows none. Whole dates
        // are compared: 3 March and 3 April differ.
        r.chip = i == 0 || (pre && pre->date.toLocalTime().date() != m.date.toLocalTime().date());
        const auto service = [](const ChatMessage &x) {
            return x.originator ? x.originator->service : std::nullopt;
        };
        // Hides a bubble that repeats the postback value of its pre from the same service. Both
        // must have a postback, since two missing ones do not count as a repeat, and pre is
        // already known to carry no event.
        r.hidden = !m.event && pre && service(*pre) == service(m) && pre->postback && m.postback
            && pre->postback->value == m.postback->value;
        // The scan runs to the end of the list, so the last message of this direction wins, event
        // or not. With outbound "0", inbound "1" and outbound "2", only "2" may show buttons among
        // the outbound ones, while "1" keeps its own.
        QString lastMid;
        for (const Message &x : list) {
            if (x->type == m.type)
                lastMid = x->mid;
        }
        r.buttons = m.buttons && !m.buttons->isEmpty() && lastMid == m.mid;
        r.eventKind = kindOf(m);
        rows.append(r);
    }
    return rows;
}

// QVariant::value gives a default-constructed reference when the role holds none, and the tables
// expect that to read as an empty mid.
QString midOf(const QVariant &ref)
{
    return ref.value<ChatMessageRef>().mid();
}

// Reads the model only through its public roles. The values fill Rendered by position, so their
// order must follow the order of its fields.
QList<Rendered> shown(const ChatRowsModel &model)
{
    QList<Rendered> rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        rows.append({midOf(at.data(ChatRowsModel::PreRole)), midOf(at.data(ChatRowsModel::NextRole)),
            at.data(ChatRowsModel::ShowDayChipRole).toBool(), at.data(ChatRowsModel::HiddenRole).toBool(),
            at.data(ChatRowsModel::ShowButtonsRole).toBool(), at.data(ChatRowsModel::EventKindRole).toString()});
    }
    return rows;
}

// The store filled with `specs` in order (mids "0", "1", ...).
void fill(MessageStore &store, const QList<Spec> &specs)
{
    // The mid is the index in the list, which lets an expected row name its neighbours by row
    // number.
    QList<Message> messages;
    for (qsizetype i = 0; i < specs.size(); ++i)
        messages.append(make(QString::number(i), specs[i]));
    // Hands over the whole list in one call, so the model goes through a single reset instead of
    // one insertion per message.
    store.reset(messages);
}

// The roles whose values depend on other rows too. A neighbour that comes or goes can change only
// these; the event kind depends on the row's own message alone and is left out.
const QSet<int> derivedRoles {ChatRowsModel::PreRole, ChatRowsModel::NextRole, ChatRowsModel::ShowDayChipRole,
    ChatRowsModel::HiddenRole, ChatRowsModel::ShowButtonsRole};

} // namespace

TEST(ChatRows, edgeCases)
{
    const auto in = MsgBound::inbound;
    const auto out = MsgBound::outbound;
    const auto gen = MsgBound::general;
    const QDateTime t = day(3, 3);
    struct Case
    {
        const char *name;
        QList<Spec> specs;
        // One entry per spec, in the same order. An entry of {} stands for a row with no
        // neighbours, no chip, a drawn bubble, no buttons and no event.
        QList<Rendered> expected;
    };
    const Case cases[] = {
        {"one message: chip, no neighbours, its buttons", {{in, t, {}, {}, true}}, {{{}, {}, true, false, true, {}}}},
        {"three inbound: the middle one groups both ways",
            {{in, t}, {in, t}, {in, t}},
            {{{}, {}, true}, {"0", "2", false}, {{}, {}, false}}},
        {"a repeated postback hides the second bubble, chip and buttons keep their rules",
            {{in, t}, {in, t, "p"}, {in, t.addDays(1), "p", {}, true}, {out, t.addDays(1)}},
            {{{}, {}, true}, {"0", "2", false}, {"1", {}, true, true, true}, {}}},
        {"different postbacks, or one without: both drawn",
            {{in, t}, {in, t, "p"}, {in, t, "q"}, {in, t}, {in, t}},
            {{{}, {}, true}, {"0", "2"}, {"1", "3"}, {"2", "4"}, {}}},
        {"other service: drawn",
            {{in, t}, {in, t, "p"}, {in, t, "p", {}, false, OriginatorServiceType::bot}, {in, t}},
            {{{}, {}, true}, {"0", "2"}, {"1", "3"}, {}}},
        {"an event row is no neighbour and is never hidden",
            {{in, t}, {in, t, "p"}, {in, t, "p", "conversation-started"}, {in, t.addDays(1), "p"}, {in, t.addDays(1)}},
            {{{}, {}, true}, {"0", {}}, {"1", "3", false, false, false, "system"}, {{}, "4", false}, {}}},
        {"a new day after the other direction: no chip",
            {{in, t}, {in, t}, {out, t.addDays(1)}, {out, t.addDays(1)}},
            {{{}, {}, true}, {"0", {}}, {{}, "3"}, {}}},
        {"same day of month a month apart: a chip",
            {{in, day(3, 3)}, {in, day(3, 3)}, {in, day(4, 3)}, {in, day(4, 3)}},
            {{{}, {}, true}, {"0", "2"}, {"1", "3", true}, {}}},
        {"the newest message on a new day: no chip yet", {{in, t}, {in, t}, {in, t.addDays(1)}},
            {{{}, {}, true}, {"0", "2"}, {}}},
        {"buttons stay under the newest of their direction",
            {{out, t, {}, {}, true}, {in, t}}, {{{}, {}, true, false, true}, {}}},
        {"a newer outbound message takes them",
            {{out, t, {}, {}, true}, {in, t}, {out, t, {}, {}, true}},
            {{{}, {}, true}, {}, {{}, {}, false, false, true}}},
        {"event kinds",
            {{gen, t, {}, "rate"}, {gen, t, {}, "debug"}, {gen, t, {}, "form"}, {gen, t, {}, "typing-finished"}},
            {{{}, {}, true, false, false, "rate"}, {{}, {}, false, false, false, "debug"},
                {{}, {}, false, false, false, "form"}, {{}, {}, false, false, false, "status"}}},
    };
    // Dates never decrease: the store keeps its list in date order.
    for (const Case &c : cases) {
        // Declared before the model that points to it, so it is destroyed after the model. A new
        // pair for each case keeps the cases independent.
        MessageStore store;
        ChatRowsModel rows(&store);
        fill(store, c.specs);
        EXPECT_EQ(shown(rows), c.expected) << c.name;
        // The reference must meet the same written-out results, because the random test takes its
        // answers as correct.
        EXPECT_EQ(render(store.messages().items()), c.expected) << c.name << " (the reference)";
    }
}

TEST(ChatRows, statusRowText)
{
    MessageStore store;
    ChatRowsModel rows(&store);
    fill(store, {{MsgBound::general, day(3, 3), {}, "typing-finished"}});
    const EventData event = EventData::fromEventName(QStringLiteral("typing-finished"));
    // The description is a template in which "%@" marks the place of the event's title. The text
    // is built from the same event so the test does not depend on the language of the strings.
    const QString expected
        = event.type().description().replace(QStringLiteral("%@"), event.localizedTitle());
    // Keeps the next comparison from passing merely because both texts are empty.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(rows.index(0).data(ChatRowsModel::StatusTextRole).toString(), expected);
    // The rows model answers the store's own role too, so a view can read the message and the
    // derived values from one model.
    EXPECT_EQ(rows.index(0).data(MessageStore::MidRole).toString(), QStringLiteral("0"));
    EXPECT_EQ(rows.rowOf(QStringLiteral("0")), 0);
    // An unknown mid gives -1, which is not a valid row.
    EXPECT_EQ(rows.rowOf(QStringLiteral("none")), -1);
}

// Keyboard navigation passes over the rows that show no control.
TEST(ChatRows, mayHoldStopOnlyWhereARowShowsAControl)
{
    MessageStore store;
    ChatRowsModel rows(&store);
    // All the cases share one list, so they affect each other: the buttons case is the only
    // outbound message and therefore the newest of its direction, without which its buttons would
    // not show.
    const struct
    {
        const char *name;
        Spec spec;
        bool expected;
    } cases[] = {
        {"text", {MsgBound::inbound, day(3, 3)}, false},
        {"buttons", {MsgBound::outbound, day(3, 3), {}, {}, true}, true},
        {"failed", {MsgBound::inbound, day(3, 3), {}, {}, false, OriginatorServiceType::user, true}, true},
        {"debug event", {MsgBound::general, day(3, 3), {}, "debug"}, true},
        {"status row", {MsgBound::general, day(3, 3), {}, "typing-finished"}, false},
    };
    QList<Spec> specs;
    for (const auto &c : cases)
        specs.append(c.spec);
    fill(store, specs);
    // Delegates reach a role by its name, so the name is checked as well as the value.
    ASSERT_TRUE(rows.roleNames().value(ChatRowsModel::MayHoldStopRole) == "mayHoldStop");
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(rows.index(i).data(ChatRowsModel::MayHoldStopRole).toBool(), cases[i].expected) << cases[i].name;
}

TEST(ChatRows, dayTextIsTheLongDateWithoutWeekday)
{
    // A default-constructed QLocale captures the current default, which is process-wide and would
    // otherwise leak into later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ChatRowsModel::dayText(day(3, 3)), QStringLiteral("3 марта 2026 г."));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ChatRowsModel::dayText(day(3, 3)), QStringLiteral("March 3, 2026"));
    // The checks above are EXPECT, not ASSERT, so the default is restored even when one of them
    // fails.
    QLocale::setDefault(before);
}

// Random inserts, removals and in-place replacements against the reference
// rendering; insertions and removals report exactly the rows whose roles changed.
TEST(ChatRows, followsRandomChangesAndReportsOnlyChangedRows)
{
    MessageStore store;
    ChatRowsModel rows(&store);
    // Checks the model's signals and indexes against the item model contract during every change,
    // and reports what it finds as warnings.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The fixed seed repeats the same sequence in each run, so a failing step number can be
    // reproduced.
    QRandomGenerator random(49);
    // Chosen around day changes: 23:50 on one day, 00:05 on the next, and the same day of the
    // month in March and April. The added seconds stay below 60, so 23:50 never slips past
    // midnight.
    const QDateTime dates[] = {day(3, 3, 10), day(3, 3, 23, 50), day(4, 3, 9), day(4, 4, 0, 5), day(4, 4, 18)};
    // Half of the entries are empty, so about half of the messages carry no event and can act as
    // neighbours.
    const QString events[] = {QString(), QString(), QString(), QString(), QStringLiteral("rate"),
        QStringLiteral("debug"), QStringLiteral("agent-joined"), QStringLiteral("typing-finished")};
    const auto randomSpec = [&] {
        Spec s;
        s.type = MsgBound(random.bounded(3));
        s.date = dates[random.bounded(5)].addSecs(random.bounded(60));
        // A third of the messages get a postback, and there are just two values, so equal
        // postbacks often meet.
        s.postback = random.bounded(3) == 0 ? QStringLiteral("p%1").arg(random.bounded(2)) : QString();
        s.event = events[random.bounded(8)];
        s.buttons = random.bounded(3) == 0;
        s.service = random.bounded(4) == 0 ? std::nullopt : std::optional(OriginatorServiceType(random.bounded(2) * 5));
        return s;
    };

    QList<std::pair<int, QList<int>>> changes;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows,
        [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            // One signal may cover a range of rows; it is split so that each row can be looked up
            // by itself.
            for (int row = from.row(); row <= to.row(); ++row)
                changes.append({row, roles});
        });
    // Grows with each insertion and is never reused, so a mid names one message for the whole run.
    int nextMid = 0;
    for (int step = 0; step < 2000; ++step) {
        // The old rows must be read, and the earlier signals dropped, before the store changes;
        // otherwise there is nothing right to compare with.
        const QList<Rendered> before = shown(rows);
        changes.clear();
        const int count = store.count();
        // Inserts, removals and replacements; past 40 rows no inserts, so the list stays short.
        const int op = count == 0 ? 0 : count > 40 ? 3 + random.bounded(3) : random.bounded(6);
        int at = -1;
        bool inserted = false;
        if (op <= 2) {
            // The store picks the position from the date and returns it, so an insertion can land
            // anywhere in the list.
            at = int(store.insert(make(QString::number(nextMid++), randomSpec())));
            inserted = true;
        } else if (op <= 4) {
            at = random.bounded(count);
            store.remove(store.messages().at(at)->mid);
        } else {
            // A replacement: the same mid with new fields (direction, date kept).
            const Message held = store.messages().at(random.bounded(count));
            Spec s = randomSpec();
            s.type = held->type;
            s.date = held->date;
            store.merge(make(held->mid, s));
        }
        const QList<Rendered> after = shown(rows);
        ASSERT_EQ(after, render(store.messages().items())) << "step " << step;
        // A replacement leaves at at -1. Its rows were compared with the reference above, but the
        // check of the signals covers only insertions and removals.
        if (at < 0)
            continue;
        std::set<int> reported;
        for (const auto &[row, roles] : changes) {
            for (const int role : roles)
                ASSERT_TRUE(derivedRoles.contains(role)) << "step " << step << ": role " << role;
            reported.insert(row);
        }
        for (int row = 0; row < after.size(); ++row) {
            // The new row has no earlier state to compare with.
            if (inserted && row == at)
                continue;
            // Finds where a surviving row was before. After an insertion at 2, row 3 was row 2;
            // after a removal at 2, row 2 was row 3. Rows above the change keep their number.
            const int old = inserted ? (row < at ? row : row - 1) : (row < at ? row : row + 1);
            Rendered was = before[old];
            was.eventKind = after[row].eventKind;
            // Works both ways: a changed row must be reported, and an unchanged one must not be.
            // Row numbers in the signals are therefore read in the numbering after the change.
            ASSERT_EQ(was != after[row], reported.count(row) == 1)
                << "step " << step << " row " << row << ": " << was << " -> " << after[row];
        }
    }
}

TEST(ChatRows, resetsWithTheStoreAndTellsNeighboursOfAnInPlaceChange)
{
    MessageStore store;
    ChatRowsModel rows(&store);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    fill(store, {{MsgBound::inbound, day(3, 3)}, {MsgBound::inbound, day(3, 3)}, {MsgBound::inbound, day(3, 3)}});
    // The spy was connected after the model was built, so the count covers the fill alone.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.rowCount(), 3);

    // Connected after the fill, so it holds just the signals of the in-place change.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    store.changed(QStringLiteral("1"));
    std::set<std::pair<int, int>> seen;
    for (const QList<QVariant> &args : changed) {
        const QList<int> roles = args.at(2).value<QList<int>>();
        for (const int role : roles)
            seen.insert({args.at(0).toModelIndex().row(), role});
        // An empty role list in dataChanged means that every role may have changed; it is recorded
        // as role -1.
        if (roles.isEmpty())
            seen.insert({args.at(0).toModelIndex().row(), -1});
    }
    // Row 1 itself (every role) and nobody else: rows 0 and 2 have no
    // neighbours (first and last).
    EXPECT_TRUE(seen.count({1, -1}) == 1);
    EXPECT_EQ(seen.size(), 1u);

    // Emptying the store is a reset as well, so the model must drop its rows.
    store.reset({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(rows.rowCount(), 0);
}
