/*
 * Drives the models behind the log screens directly, with no window, and compares what they expose
 * with literal expected values. A ChatLogger holds the events and the tag filter; the list, title,
 * export and filter dialog models read from it, so the tests change the logger and look at the
 * models, or the reverse. Appends may arrive later than the call, so tests that log new events
 * wait for them before looking. The popup tests replace the shared scheduler's clock with a manual
 * one and step it by exact milliseconds. The dump and relative date tests are tables of input and
 * expected text.
 */
#include "core/RelativeDateText.h"
#include "logging/ChatLogger.h"
#include "logging/LogEventListModel.h"
#include "logging/LoggingSupport.h"
#include "support/Wait.h"
#include "ui/MainScheduler.h"
#include "view/log/DumpModel.h"
#include "view/log/LogFilterModel.h"
#include "view/log/LogPopupController.h"
#include "view/log/LoggerViewModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

using namespace mivora;
using namespace std::chrono_literals;
using logtest::tag;

namespace {

// Builds an event without touching a logger, for seeding one through its constructor or for
// handing to the popup. File and line are constants, so events differ only in message, tags and
// level.
LogEvent event(const QString &message, QStringList tags = {}, LogLevel level = LogLevel::info)
{
    QList<LogTag> list;
    for (const QString &text : tags)
        list.append(tag(text));
    return LogEvent(level, message, {}, LogMetadata("Tests/LogViewsTest.cpp", 1, list));
}

// Takes the logger's live append path, unlike events passed to the constructor. The caller must
// wait for the result before checking it.
void log(ChatLogger &logger, const QString &message, QStringList tags = {})
{
    QList<LogTag> list;
    for (const QString &text : tags)
        list.append(tag(text));
    logger.log(LogLevel::info, message, {}, list, "Tests/LogViewsTest.cpp", 1);
}

// Reads through index() and data() as a view would, so the result reflects the model's current
// order and filter, not the logger's storage.
QStringList messages(const LogEventListModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row), LogEventListModel::MessageRole).toString();
    return result;
}

// Selected tags are compared as sets because their order carries no meaning; displayed tags are
// compared as lists because theirs does.
QSet<QString> set(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

// Newest-first order has to hold for rows present at the start, for live appends, and for appends
// made while a tag filter hides some of them.
TEST(NewestFirstModel, appendsGoOnTopAlsoWhileFiltered)
{
    auto logger = std::make_shared<ChatLogger>(
        QStringLiteral("UI"), QList<LogEvent> {event("A", {"net"}), event("B"), event("C", {"net"})});
    LogEventListModel model(logger);
    // Checks the model's signals and indexes in the background on each change. In Warning mode it
    // logs a problem instead of failing the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setNewestFirst(true);
    EXPECT_EQ(messages(model), (QStringList {"C", "B", "A"}));

    // Created after the order was switched, so it counts only insertions caused by the appends
    // below.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    log(*logger, "D");
    log(*logger, "E");
    // Both events must be in before the checks: 3 seeded plus 2 logged gives 5. ASSERT stops the
    // test here, since reading the spy's first entry would be invalid if nothing had arrived.
    ASSERT_TRUE(test::waitUntil([&] { return model.rowCount() == 5; }));
    EXPECT_EQ(messages(model), (QStringList {"E", "D", "C", "B", "A"}));
    ASSERT_EQ(inserted.size(), 1); // one batch, at the top
    // Arguments 1 and 2 of rowsInserted are the first and last new row. Two events on top
    // therefore occupy rows 0 to 1.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);

    logger->setFilteredTags({"net"});
    EXPECT_EQ(messages(model), (QStringList {"C", "A"}));
    log(*logger, "F");
    log(*logger, "G", {"net"});
    // Waits on the logger's total, 5 + 2 = 7, because the model cannot show that F arrived: F
    // lacks the tag, so the model grows only from 2 rows to 3.
    ASSERT_TRUE(test::waitUntil([&] { return logger->logs().size() == 7; }));
    EXPECT_EQ(messages(model), (QStringList {"G", "C", "A"}));

    // An empty set means no filter. F now appears in its proper place, which shows that filtering
    // hides events but does not drop them.
    logger->setFilteredTags({});
    EXPECT_EQ(messages(model), (QStringList {"G", "F", "E", "D", "C", "B", "A"}));
    model.setNewestFirst(false);
    EXPECT_EQ(messages(model).first(), "A");
}

TEST(LoggerViewModel, titleCountsDisplayedEvents)
{
    struct Case
    {
        // Without a name the title must close up to "0 Events", with no gap where the name would
        // stand.
        std::optional<QString> name;
        int events;
        QString title;
    } cases[] = {
        {QStringLiteral("Network"), 12, "12 Network Events"},
        {std::nullopt, 0, "0 Events"},
        {QStringLiteral("Preview"), 7, "7 Preview Events"},
    };
    for (const Case &c : cases) {
        QList<LogEvent> list;
        for (int i = 0; i < c.events; ++i)
            list << event(QString::number(i));
        LoggerViewModel viewModel(std::make_shared<ChatLogger>(c.name, list), {});
        EXPECT_EQ(viewModel.title(), c.title);
        EXPECT_EQ(viewModel.isEmpty(), c.events == 0);
    }
}

TEST(LoggerViewModel, sharesTheFilteredExportAndTogglesLayout)
{
    auto logger = std::make_shared<ChatLogger>(
        QStringLiteral("UI"), QList<LogEvent> {event("one", {"a"}), event("two", {"b"})});
    QStringList received;
    LoggerViewModel viewModel(logger, [&](const QString &text) { received << text; });
    // Set after the view model was built, so the title must follow the logger's current filter: of
    // two events only "two" carries tag b.
    logger->setFilteredTags({"b"});
    EXPECT_EQ(viewModel.title(), "1 UI Events");
    viewModel.share();
    ASSERT_EQ(received.size(), 1);
    // The shared text is the logger's own export, which already respects the filter, so "one" must
    // be missing from it.
    EXPECT_EQ(received.first(), logger->blob());
    EXPECT_TRUE(received.first().contains("two"));
    EXPECT_FALSE(received.first().contains("one"));

    EXPECT_EQ(viewModel.layoutSymbol(), "list.bullet.circle.fill");
    viewModel.toggleMinimal();
    EXPECT_EQ(viewModel.layoutSymbol(), "list.bullet.circle");

    // Nothing shown: nothing to share.
    LoggerViewModel empty(std::make_shared<ChatLogger>(), [&](const QString &text) { received << text; });
    // Appends to the same list as the first callback, so a size still at 1 means this callback
    // never ran.
    empty.share();
    EXPECT_EQ(received.size(), 1);
}

// The first logger wins: a later setLogger is ignored by the view model and by its list model
// alike, so the two cannot end up on different loggers.
TEST(LoggerViewModel, keepsTheFirstLogger)
{
    auto first = std::make_shared<ChatLogger>(QStringLiteral("First"));
    LoggerViewModel viewModel(first, {});
    viewModel.setLogger(std::make_shared<ChatLogger>(QStringLiteral("Second")));
    EXPECT_EQ(viewModel.logger(), first);
    EXPECT_EQ(viewModel.events()->logger(), first);
}

// Matching ignores case and accepts any part of a tag, so "NET" finds both network and Subnet. A
// search with no match, "zzz", offers all tags again instead of an empty list. The tag network is
// on two events but is listed once.
TEST(LogFilterModel, searchNarrowsTheOfferedTags)
{
    auto logger = std::make_shared<ChatLogger>(std::nullopt,
        QList<LogEvent> {event("1", {"network"}), event("2", {"Subnet", "network"}), event("3", {"ui"})});
    LoggerViewModel viewModel(logger, {});
    LogFilterModel filter;
    filter.setViewModel(&viewModel);
    const QStringList all {"network", "Subnet", "ui"};
    struct Case
    {
        QString search;
        QStringList shown;
    } cases[] = {
        {"", all},
        {"NET", {"network", "Subnet"}},
        {"sub", {"Subnet"}},
        {"zzz", all},
        {"", all},
    };
    for (const Case &c : cases) {
        filter.setSearchText(c.search);
        EXPECT_EQ(filter.displayedTags(), c.shown) << c.search.toStdString();
    }
}

// The blocks share one logger and build on each other: the selection goes from ui, to ui and
// network, to none. Reordering them breaks the expected values.
TEST(LogFilterModel, workingCopyIsWrittenOnlyByApply)
{
    auto logger = std::make_shared<ChatLogger>(
        std::nullopt, QList<LogEvent> {event("1", {"network"}), event("2", {"Subnet"}), event("3", {"ui"})});
    logger->setFilteredTags({"ui"});
    LoggerViewModel viewModel(logger, {});

    {
        // Cancel after taps: the logger keeps its selection.
        viewModel.setPresentedFilter(true);
        LogFilterModel filter;
        filter.setViewModel(&viewModel);
        // The copy starts from the logger's selection at the moment the view model is set.
        EXPECT_EQ(filter.selectedTags(), set({"ui"}));
        filter.toggle("network");
        // The copy now holds only network, while the logger must still hold ui after cancel.
        // Cancel also closes the dialog through the view model's presented flag.
        filter.toggle("ui");
        filter.cancel();
        EXPECT_FALSE(viewModel.isPresentedFilter());
        EXPECT_EQ(logger->filteredTags(), set({"ui"}));
    }
    {
        // A selected tag hidden by the search is kept and applied.
        viewModel.setPresentedFilter(true);
        LogFilterModel filter;
        filter.setViewModel(&viewModel);
        filter.toggle("network");
        filter.setSearchText("sub");
        EXPECT_EQ(filter.displayedTags(), QStringList {"Subnet"});
        filter.apply();
        EXPECT_FALSE(viewModel.isPresentedFilter());
        EXPECT_EQ(logger->filteredTags(), set({"ui", "network"}));
        // An event passes if it has at least one selected tag: events 1 and 3 match ui or network,
        // event 2 does not.
        EXPECT_EQ(viewModel.title(), "2 Events");
    }
    {
        // Clear only empties the copy; Apply then shows every event again.
        LogFilterModel filter;
        filter.setViewModel(&viewModel);
        EXPECT_EQ(filter.selectedTags(), set({"ui", "network"}));
        filter.clear();
        EXPECT_FALSE(filter.hasSelection());
        EXPECT_EQ(logger->filteredTags(), set({"ui", "network"}));
        filter.apply();
        EXPECT_TRUE(logger->filteredTags().isEmpty());
        EXPECT_EQ(viewModel.title(), "3 Events");
    }
    {
        // Seeded once: a second model changes nothing.
        LogFilterModel filter;
        filter.setViewModel(&viewModel);
        filter.toggle("ui");
        LoggerViewModel other(std::make_shared<ChatLogger>(), {});
        // Accepting this model would reseed the copy from an empty logger and lose the tap on ui.
        filter.setViewModel(&other);
        EXPECT_EQ(filter.viewModel(), &viewModel);
        EXPECT_EQ(filter.selectedTags(), set({"ui"}));
    }
}

// Only the exact key "buttons" is left out; "Buttons" and "buttons2" stay. The "order" case
// separates code point order from QString's own comparison: its four-byte UTF-8 key starts with a
// surrogate in UTF-16, which sorts below U+FF21, yet its row must come last. Nested maps are
// sorted too, an empty one prints as [:], and strings are quoted with their escapes visible.
TEST(DumpModel, rowsInCodePointOrderWithoutButtons)
{
    using Row = DumpModel::Row;
    struct Case
    {
        const char *name;
        QVariantMap object;
        QList<Row> rows;
    } cases[] = {
        {"empty", {}, {}},
        {"only buttons", {{"buttons", QVariantList {1, 2}}}, {}},
        {"Buttons shows", {{"Buttons", true}, {"buttons", 1}, {"buttons2", 2}},
            {{"Buttons", "true"}, {"buttons2", "2"}}},
        {"order",
            {{"b", 1}, {"a", 2}, {"Z", 3}, {"\u00e9", 4}, {QString::fromUtf8("\xf0\x9f\x98\x80"), 5},
                {"\uff21", 6}},
            {{"Z", "3"}, {"a", "2"}, {"b", "1"}, {"\u00e9", "4"}, {"\uff21", "6"},
                {QString::fromUtf8("\xf0\x9f\x98\x80"), "5"}}},
        {"five", {{"step", 5}}, {{"step", "5"}}},
        {"nested",
            {{"data",
                QVariantMap {{"b", QVariantList {1, "x"}}, {"a", QVariantMap {}},
                    {"c", QVariant::fromValue(nullptr)}}}},
            {{"data", R"(["a": [:], "b": [1, "x"], "c": <null>])"}}},
        {"string with wrapper text", {{"text", "Optional(x) \"q\"\n"}},
            {{"text", R"("Optional(x) \"q\"\n")"}}},
    };
    for (const Case &c : cases) {
        DumpModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setObject(c.object);
        EXPECT_EQ(DumpModel::rowsOf(c.object), c.rows) << c.name;
        // Stops on a count mismatch, because the loop below uses the expected size to index the
        // model.
        ASSERT_EQ(model.rowCount(), c.rows.size()) << c.name;
        for (int i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(model.data(model.index(i), DumpModel::KeyRole).toString(), c.rows[i].key) << c.name;
            EXPECT_EQ(model.data(model.index(i), DumpModel::ValueRole).toString(), c.rows[i].value) << c.name;
        }
    }
}

TEST(DumpModel, newObjectReplacesRowsAndEquality)
{
    DumpModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setObject({{"a", 1}, {"b", 2}});
    // The second object replaces the first instead of merging with it: a and b must be gone.
    model.setObject({{"c", 3}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), DumpModel::KeyRole).toString(), "c");

    const QVariantMap base {{"a", 1}, {"b", "x"}};
    EXPECT_TRUE(DumpModel::equal(base, QVariantMap {{"a", 1}, {"b", "x"}}));
    EXPECT_FALSE(DumpModel::equal(base, QVariantMap {{"a", 1}, {"b", "x"}, {"c", 0}}));
    EXPECT_FALSE(DumpModel::equal(base, QVariantMap {{"a", 1}, {"b", "y"}}));
    // Values that are no JSON count as equal.
    EXPECT_TRUE(DumpModel::equal(QVariantMap {{"a", QVariant::fromValue(QSize(1, 2))}},
        QVariantMap {{"a", QVariant::fromValue(QSize(3, 4))}}));
}

// Each offset is checked in two forms, words and signed number. Partial units are dropped: -90
// seconds is 1 minute, 8 days is 1 week, 800 days is 2 years. The Russian rows cover the plural
// forms, where 21 takes the singular, 3 the few form and 12 the many form.
TEST(RelativeDateText, namedAndOffsetForms)
{
    // A fixed reference passed to both functions keeps the results independent of the day the test
    // runs.
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC);
    struct Case
    {
        // Negative is past, positive is future. The row of 5 * 365 days lands on 12 May 2019, two
        // days short of five calendar years because of two leap days, and must still read as 5
        // years.
        qint64 seconds;
        const char *language;
        const char *named;
        const char *offset;
    } cases[] = {
        {0, "en", "now", "0 seconds"},
        {-1, "en", "1 second ago", "-1 second"},
        {-5, "en", "5 seconds ago", "-5 seconds"},
        {-90, "en", "1 minute ago", "-1 minute"},
        {7200, "en", "in 2 hours", "+2 hours"},
        {-86400 - 3600, "en", "yesterday", "-1 day"},
        {86400, "en", "tomorrow", "+1 day"},
        {-3 * 86400, "en", "3 days ago", "-3 days"},
        {-8 * 86400, "en", "last week", "-1 week"},
        {40 * 86400, "en", "next month", "+1 month"},
        {-800 * 86400, "en", "2 years ago", "-2 years"},
        {0, "ru", "сейчас", "0 секунд"},
        {-1, "ru", "1 секунду назад", "-1 секунду"},
        {-21, "ru", "21 секунду назад", "-21 секунду"},
        {-3 * 60, "ru", "3 минуты назад", "-3 минуты"},
        {-12 * 60, "ru", "12 минут назад", "-12 минут"},
        {5 * 3600, "ru", "через 5 часов", "+5 часов"},
        {-86400, "ru", "вчера", "-1 день"},
        {-2 * 86400, "ru", "позавчера", "-2 дня"},
        {2 * 86400, "ru", "послезавтра", "+2 дня"},
        {-7 * 86400, "ru", "на прошлой неделе", "-1 неделю"},
        {-400 * 86400, "ru", "в прошлом году", "-1 год"},
        {-5 * 365 * 86400, "ru", "5 лет назад", "-5 лет"},
    };
    for (const Case &c : cases) {
        const QDateTime date = now.addSecs(c.seconds);
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(RelativeDateText::named(date, now, language), QString::fromUtf8(c.named)) << c.seconds;
        EXPECT_EQ(RelativeDateText::offset(date, now, language), QString::fromUtf8(c.offset)) << c.seconds;
    }
}

namespace {

// The scheduler is shared by the whole process, so the manual clock has to be undone after each
// test; TearDown runs even when an assertion has failed.
class PopupClock : public ::testing::Test
{
protected:
    void SetUp() override { MainScheduler::shared().useManualClock(); }
    void TearDown() override { MainScheduler::shared().useRealClock(); }
    static void advance(std::chrono::milliseconds step) { MainScheduler::shared().advance(step); }
};

} // namespace

TEST_F(PopupClock, cardClearsItsEventOnceAfterItAppears)
{
    // A baseline instead of zero, since the shared scheduler may already hold other work.
    const int pendingBefore = MainScheduler::shared().pendingCount();
    LogPopupController popup;
    // No event: nothing shown, no timer.
    popup.cardAppeared();
    EXPECT_FALSE(popup.isShown());
    EXPECT_EQ(MainScheduler::shared().pendingCount(), pendingBefore);

    QSignalSpy changes(&popup, &LogPopupController::eventChanged);
    popup.setEvent(event("**Saved** <b>x</b>"));
    advance(3000ms); // not on screen yet: no timer
    EXPECT_TRUE(popup.isShown());
    popup.cardAppeared();
    popup.cardAppeared(); // once per card
    // The card lives 4200 ms counted from cardAppeared, not from setEvent: one millisecond before
    // that it is still shown, and the next step clears it.
    advance(4199ms);
    EXPECT_TRUE(popup.isShown());
    advance(1ms);
    EXPECT_FALSE(popup.isShown());
    // One change for setting the event and one for the timer clearing it.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(MainScheduler::shared().pendingCount(), pendingBefore);
}

// A timer belongs to one card. The first would fire at 4200 ms; the second starts at 2000 ms and
// so ends at 6200 ms, which the two later steps, 2200 and 2000, check on either side.
TEST_F(PopupClock, oldTimerNeverClearsALaterEvent)
{
    LogPopupController popup;
    popup.setEvent(event("first"));
    popup.cardAppeared();
    advance(2000ms);
    // The presenter replaces the event: the first card and its timer go.
    popup.setEvent(event("second"));
    popup.cardAppeared();
    advance(2200ms); // the first card's deadline
    // Must hold before the next line, which dereferences the optional event.
    ASSERT_TRUE(popup.isShown());
    EXPECT_EQ(popup.event()->message(), "second");
    advance(2000ms);
    EXPECT_FALSE(popup.isShown());

    // Cleared by the presenter, then a new event that never appears: no timer clears it.
    popup.setEvent(event("third"));
    popup.cardAppeared();
    popup.setEvent(std::nullopt);
    popup.setEvent(event("fourth"));
    advance(10s);
    EXPECT_TRUE(popup.isShown());

    // Setting the shown event again keeps its card and timer.
    popup.cardAppeared();
    // 4000 + 200 reaches the original 4200 ms deadline. If setting the same event restarted the
    // timer, the card would still be shown at the end.
    advance(4000ms);
    popup.setEvent(*popup.event());
    advance(200ms);
    EXPECT_FALSE(popup.isShown());
}

TEST_F(PopupClock, destroyedPopupLeavesNoTimerAndCardTexts)
{
    const int pendingBefore = MainScheduler::shared().pendingCount();
    {
        LogPopupController popup;
        popup.setEvent(event("**Saved** <b>x</b> & more", {}, LogLevel::error));
        // The double asterisks become bold, while HTML in the message is escaped and appears as
        // plain text. The pre-wrap style keeps the message's own spaces and line breaks.
        EXPECT_EQ(popup.messageHtml(),
            R"(<span style="white-space: pre-wrap"><b>Saved</b> &lt;b&gt;x&lt;/b&gt; &amp; more</span>)");
        EXPECT_EQ(popup.levelDescription(), "Error");
        EXPECT_EQ(popup.levelEmoji(), "delete.right.fill");
        // Stays false although the level is error, so it must not be derived from the level.
        EXPECT_FALSE(popup.hasError());
        EXPECT_FALSE(popup.relativeDate().isEmpty());
        popup.cardAppeared();
        EXPECT_EQ(MainScheduler::shared().pendingCount(), pendingBefore + 1);
    }
    // Leaving the block destroyed the popup with its timer still running, so the count must drop
    // back by one.
    EXPECT_EQ(MainScheduler::shared().pendingCount(), pendingBefore);
    // Runs past the 4200 ms deadline, where a leftover callback would reach a destroyed popup.
    advance(5s);
}
