/*
 * Tests the logger from single events up to the list model that shows them. A logging call, from
 * the main thread or a worker, returns before its event is appended, so a test logs, waits with
 * waitForCount and then reads logs(), displayedLogs() or blob(). Events handed to the constructor,
 * and the first event of a scope logger, are there at once. The tag filter picks the displayed
 * events, and both the exported text and the model follow it. The default logger and the host
 * module name are set through static functions, so they are not tied to one logger.
 */
#include "LoggingSupport.h"

#include "core/Error.h"
#include "logging/LogEventListModel.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>

#include <future>
#include <thread>

using namespace mivora;
using namespace logtest;

TEST(LogLevel, table)
{
    struct Row
    {
        int raw;
        const char *description;
        const char *emoji;
        char32_t symbol;
    };
    const Row rows[] = {
        {0, "Success", "party.popper.fill", 0x1014F5},
        {1, "Info", "stethoscope", 0x10077E},
        {2, "Warning", "drop.triangle.fill", 0x100200},
        {3, "Error", "delete.right.fill", 0x100197},
        {4, "Fatal", "light.beacon.max.fill", 0x1014B1},
        {5, "Debug", "apple.terminal.on.rectangle", 0x101E5B},
        {6, "Trace", "calendar.day.timeline.left", 0x100EE4},
    };
    for (const Row &row : rows) {
        const std::optional<LogLevel> level = logLevelFromRawValue(row.raw);
        ASSERT_TRUE(level.has_value()) << row.raw;
        EXPECT_EQ(logLevelDescription(*level), QLatin1String(row.description));
        EXPECT_EQ(logLevelEmoji(*level), QLatin1String(row.emoji));
        // These symbols lie above U+FFFF and take two UTF-16 units each, so the comparison is by
        // code point.
        EXPECT_EQ(logLevelSymbol(*level).toUcs4(), QList<uint>{row.symbol});
    }
    EXPECT_EQ(logLevelColor(LogLevel::trace).alpha(), 0);
    EXPECT_EQ(logLevelColor(LogLevel::error), logLevelColor(LogLevel::fatal));
    EXPECT_FALSE(logLevelFromRawValue(7).has_value());
    EXPECT_FALSE(logLevelFromRawValue(-1).has_value());
}

TEST(LogEvent, equalityByIdAndMessageHashByIdLevelMessage)
{
    const QUuid id = QUuid::createUuid();
    const LogMetadata here("a.cpp", 1);
    const LogEvent a(id, QDateTime::currentDateTime(), LogLevel::info, "m", {}, here);
    // Shares id, level and message with a, and differs in date, error, file, line and tags, none
    // of which count for equality.
    const LogEvent sameOtherwiseDifferent(id, QDateTime(), LogLevel::info, "m",
                                          std::make_exception_ptr(std::runtime_error("x")),
                                          LogMetadata("b.cpp", 2, {tag("t")}));
    EXPECT_EQ(a, sameOtherwiseDifferent);
    EXPECT_EQ(qHash(a), qHash(sameOtherwiseDifferent));
    EXPECT_FALSE(a == LogEvent(id, QDateTime(), LogLevel::info, "other", {}, here));
    EXPECT_FALSE(a == LogEvent(LogLevel::info, "m", {}, here)) << "a new event has a fresh id";
    EXPECT_NE(qHash(a), qHash(LogEvent(id, QDateTime(), LogLevel::error, "m", {}, here)));

    // A separate array has another address than the literal, so comparing the pointers would fail
    // here.
    static const char otherFile[] = "a.cpp";
    EXPECT_EQ(here, LogMetadata(otherFile, 1)) << "file compared by text";
    EXPECT_EQ(qHash(here), qHash(LogMetadata(otherFile, 1)));
    EXPECT_FALSE(here == LogMetadata("a.cpp", 1, {tag("t")}));
}

TEST(LogEvent, emptyEventReadsAsNothingAndCopiesKeepEveryField)
{
    const LogEvent empty;
    EXPECT_TRUE(empty.id().isNull());
    EXPECT_FALSE(empty.dateCreated().isValid());
    EXPECT_EQ(empty.level(), LogLevel::info);
    EXPECT_TRUE(empty.message().isEmpty());
    EXPECT_FALSE(empty.hasError());
    EXPECT_TRUE(empty.errorDescription().isEmpty());
    EXPECT_STREQ(empty.metadata().file, "");
    EXPECT_EQ(empty, LogEvent());

    // The original is destroyed at the end of the block, so the copy has to keep the message,
    // error and tags alive by itself.
    LogEvent copy;
    {
        const LogEvent original(LogLevel::error, QStringLiteral("m"),
            std::make_exception_ptr(std::runtime_error("x")), LogMetadata("a.cpp", 7, {tag("t")}));
        copy = original;
    }
    EXPECT_EQ(copy.level(), LogLevel::error);
    EXPECT_EQ(copy.message(), QStringLiteral("m"));
    EXPECT_EQ(copy.errorDescription(), QStringLiteral("x"));
    EXPECT_EQ(copy.metadata(), LogMetadata("a.cpp", 7, {tag("t")}));
    EXPECT_FALSE(copy.id().isNull());
}

TEST_F(LoggingTest, levelOperationsRecordTheirLevels)
{
    ChatLogger logger;
    logger.trace("trace");
    logger.success("success");
    logger.debug("debug");
    logger.info("info");
    logger.warning("warning");
    logger.fault("fault");
    logger.error("error");
    logger.fatal("fatal");
    logger.log(LogLevel::debug, "log debug", {}, {}, "f.cpp", 1);
    // Events are appended after the calls return, so reading logs() earlier could find fewer than
    // the nine.
    ASSERT_TRUE(waitForCount(logger, 9));
    // Level and method name do not always match: debug() records info and fault() records warning.
    // Only log() with an explicit level yields a debug event here.
    const std::pair<const char *, LogLevel> expected[] = {
        {"trace", LogLevel::trace},     {"success", LogLevel::success}, {"debug", LogLevel::info},
        {"info", LogLevel::info},       {"warning", LogLevel::warning}, {"fault", LogLevel::warning},
        {"error", LogLevel::error},     {"fatal", LogLevel::fatal},     {"log debug", LogLevel::debug},
    };
    const QList<LogEvent> logs = logger.logs();
    for (qsizetype i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].message(), QLatin1String(expected[i].first));
        EXPECT_EQ(logs[i].level(), expected[i].second) << expected[i].first;
    }
    // The caller's own file and line.
    EXPECT_TRUE(logs[0].metadata().fileText().endsWith(QLatin1String("ChatLoggerTest.cpp")));
    EXPECT_GT(logs[0].metadata().line, 0);
}

TEST_F(LoggingTest, exportLinesAreByteExact)
{
    const QDateTime at(QDate(2024, 1, 2), QTime(15, 4, 5));
    auto event = [&](LogLevel level, const char *message, std::exception_ptr error = {}) {
        return LogEvent(QUuid::createUuid(), at, level, message, error, LogMetadata("MivoraChatSDK/x.cpp", 12));
    };
    ChatLogger logger(QStringLiteral("Test"),
                      {event(LogLevel::info, "first"),
                       event(LogLevel::error, "failed", std::make_exception_ptr(Error("Disk full"))),
                       event(LogLevel::trace, "last", std::make_exception_ptr(std::runtime_error("plain")))});
    // Month, day and hour have no leading zero, and 15:04:05 becomes 3:04:05 PM. The error part is
    // added only when there is an error, and lines are joined by newlines with none after the
    // last.
    const QString expected = QStringLiteral(
        "1/2/24 3:04:05 PM UTC stethoscope: first (File: MivoraChatSDK/x.cpp@12)\n"
        "1/2/24 3:04:05 PM UTC delete.right.fill: failed (File: MivoraChatSDK/x.cpp@12)(Error: Disk full)\n"
        "1/2/24 3:04:05 PM UTC calendar.day.timeline.left: last (File: MivoraChatSDK/x.cpp@12)(Error: plain)");
    EXPECT_EQ(logger.blob().toStdString(), expected.toStdString());

    ChatLogger empty;
    EXPECT_TRUE(empty.displayedLogs().isEmpty());
    EXPECT_EQ(empty.blob(), QString());
}

TEST_F(LoggingTest, tagFilterSelectsEventsAndIsKeptIncrementally)
{
    auto tagged = [](const char *message, QList<LogTag> tags) {
        return LogEvent(LogLevel::info, message, {}, LogMetadata("f.cpp", 1, std::move(tags)));
    };
    ChatLogger logger(std::nullopt, {tagged("none", {}), tagged("ab", {tag("A"), tag("B")}), tagged("c", {tag("C")})});
    EXPECT_EQ(logger.displayedLogs(), logger.logs()) << "no filter shows all, untagged included";
    EXPECT_EQ(logger.tagList(), QStringList({"A", "B", "C"}));

    logger.setFilteredTags({"B"});
    // One matching tag is enough: "ab" carries A as well as B.
    ASSERT_EQ(logger.displayedCount(), 1);
    EXPECT_EQ(logger.displayedAt(0).message(), "ab");

    // Appends extend the displayed events; a filter change rebuilds them.
    logger.info("c again", {tag("C")});
    logger.info("b again", {tag("B"), tag("A")});
    ASSERT_TRUE(waitForCount(logger, 5));
    // "ab" and "b again" match B; "c again" is logged but not displayed.
    EXPECT_EQ(logger.displayedCount(), 2);
    EXPECT_EQ(logger.displayedAt(1).message(), "b again");
    logger.setFilteredTags({"C"});
    // Rebuilding finds "c" from the constructor and "c again" from the appends, in log order.
    EXPECT_EQ(logger.displayedCount(), 2);
    EXPECT_EQ(logger.displayedAt(1).message(), "c again");

    // A filter that matches nothing shows nothing; the logger does not fall back to all events as
    // the tag search does. An empty filter means no filter.
    logger.setFilteredTags({"nothing carries this"});
    EXPECT_TRUE(logger.displayedLogs().isEmpty());
    EXPECT_EQ(logger.blob(), QString());
    logger.setFilteredTags({});
    EXPECT_EQ(logger.displayedCount(), 5);
}

TEST(LogTagSearch, narrowsCaseInsensitivelyAndFallsBackToAll)
{
    const QStringList tags{"Socket", "network", "UI"};
    // The search matches any part of a tag whatever the case, so "ET" finds Socket and network. An
    // empty search or one without a hit gives the whole list.
    const std::pair<QString, QStringList> cases[] = {
        {"", tags},
        {"zzz", tags},
        {"ET", {"Socket", "network"}},
        {"ui", {"UI"}},
    };
    for (const auto &[search, expected] : cases)
        EXPECT_EQ(ChatLogger::searchTags(tags, search), expected) << search.toStdString();
}

TEST_F(LoggingTest, callsAreAppendedOnTheGuiThreadInOrder)
{
    ChatLogger logger;
    // Joining first makes the worker's call finish before the main thread logs. Its event still
    // comes second below, so the order is kept within a thread but not between threads.
    std::thread([&] { logger.info("from worker"); }).join();
    // Taken after the join, this is an upper bound for the time of the worker's call; an event
    // stamped when it is appended would be later.
    const QDateTime called = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(logger.logs().isEmpty()) << "not yet appended when the call returns";
    logger.info("from main");
    // The clock moves on before the events are appended: each keeps the time of its call.
    while (QDateTime::currentDateTimeUtc() <= called) { }
    ASSERT_TRUE(waitForCount(logger, 2));
    EXPECT_EQ(logger.logs()[0].message(), "from main");
    EXPECT_EQ(logger.logs()[1].message(), "from worker");
    EXPECT_LE(logger.logs()[1].dateCreated(), called);

    // Many calls from two threads, handed over while they go on: each thread's
    // events keep their order. (The thread pass checks the hand-off itself.)
    ChatLogger busy;
    constexpr int perThread = 3000;
    auto write = [&](const QString &prefix) {
        for (int i = 0; i < perThread; ++i)
            busy.debug(prefix + QString::number(i));
    };
    // launch::async forces real threads; a deferred task would run only at get(), and the wait
    // below would see no events. Should that wait fail, the futures are destroyed before the
    // logger and block until their threads finish, so no thread writes to a destroyed logger.
    auto a = std::async(std::launch::async, write, QStringLiteral("a"));
    auto b = std::async(std::launch::async, write, QStringLiteral("b"));
    ASSERT_TRUE(waitForCount(busy, 2 * perThread));
    a.get();
    b.get();
    // Each message is a letter and a number, such as a17. Each thread has its own counter for the
    // next number, so a lost, repeated or swapped event fails the comparison.
    int nextA = 0;
    int nextB = 0;
    for (const LogEvent &event : busy.logs()) {
        int &next = event.message().startsWith('a') ? nextA : nextB;
        EXPECT_EQ(event.message().mid(1).toInt(), next++);
    }
    EXPECT_EQ(nextA + nextB, 2 * perThread);
}

TEST_F(LoggingTest, scopeLoggerStartsWithTheLoadAddress)
{
    ChatLogger logger(SUILogScope::socket);
    EXPECT_EQ(logger.name(), QStringLiteral("SocketIO"));
    EXPECT_EQ(logger.scope(), SUILogScope::socket);
    ASSERT_EQ(logger.logs().size(), 1);
    const LogEvent seed = logger.logs().first();
    EXPECT_EQ(seed.level(), LogLevel::success);
    // The address is padded to 16 lower-case hex digits; the next check rules out an address of
    // zero.
    EXPECT_TRUE(QRegularExpression("^0x[0-9a-f]{16}$").match(seed.message()).hasMatch()) << seed.message().toStdString();
    EXPECT_NE(seed.message(), QStringLiteral("0x0000000000000000"));
    EXPECT_EQ(seed.metadata().fileText(), QStringLiteral("MivoraChatSDK/ChatLogger.cpp"));
    EXPECT_TRUE(logger.blob().contains(": " + seed.message() + " (File: "));
}

TEST_F(LoggingTest, eventsNameTheirModuleAndFileWithoutFolders)
{
    // Host call sites (this test): the application's name, or the name the host sets.
    ChatLogger logger;
    logger.info("from the host");
    // Holds the line of the info call just above, so nothing may come between the two.
    const int line = __LINE__ - 1;
    ASSERT_TRUE(waitForCount(logger, 1));
    EXPECT_EQ(logger.logs()[0].metadata().fileText(), QStringLiteral("mivora-tests/ChatLoggerTest.cpp"));
    // Matches the date and 12-hour time by shape, not by value, since these events carry the real
    // time of the call.
    const QString stamp = QStringLiteral(R"(^\d{1,2}/\d{1,2}/\d{2} \d{1,2}:\d{2}:\d{2} [AP]M UTC )");
    const QRegularExpression hostLine(stamp
        + QStringLiteral(R"(stethoscope: from the host \(File: mivora-tests/ChatLoggerTest\.cpp@%1\)$)")
              .arg(line));
    EXPECT_TRUE(hostLine.match(logger.blob()).hasMatch()) << logger.blob().toStdString();

    // The name belongs to the class, not to one logger, and applies to a call from a worker thread
    // as well.
    ChatLogger::setHostModuleName(QStringLiteral("HostApp"));
    std::thread([&] { logger.fault("from a worker"); }).join();
    ASSERT_TRUE(waitForCount(logger, 2));
    ChatLogger::setHostModuleName({});
    EXPECT_EQ(logger.logs()[1].metadata().fileText(), QStringLiteral("HostApp/ChatLoggerTest.cpp"));

    // The library's own call sites, through the same default argument.
    const LogEvent seed = ChatLogger(SUILogScope::ui).logs().first();
    const QRegularExpression libraryLine(stamp
        + QStringLiteral(
            R"(party\.popper\.fill: 0x[0-9a-f]{16} \(File: MivoraChatSDK/ChatLogger\.cpp@\d+\)$)"));
    EXPECT_TRUE(libraryLine.match(ChatLogger::exportLine(seed)).hasMatch())
        << ChatLogger::exportLine(seed).toStdString();

    // An explicit file is kept as given.
    logger.log(LogLevel::error, "explicit", {}, {}, "KeychainStorage", 7);
    ASSERT_TRUE(waitForCount(logger, 3));
    EXPECT_EQ(logger.logs()[2].metadata().fileText(), QStringLiteral("KeychainStorage"));
}

TEST(ChatLoggerDefault, readAndReplaced)
{
    const std::shared_ptr<ChatLogger> first = ChatLogger::default_();
    ASSERT_TRUE(first);
    EXPECT_EQ(ChatLogger::default_(), first);
    EXPECT_FALSE(first->name());
    auto mine = std::make_shared<ChatLogger>(QStringLiteral("Mine"));
    ChatLogger::setDefault(mine);
    EXPECT_EQ(ChatLogger::default_(), mine);
    // Clearing the default does not leave a null pointer: the next read gives a new, empty logger.
    ChatLogger::setDefault(nullptr);
    const std::shared_ptr<ChatLogger> fresh = ChatLogger::default_();
    ASSERT_TRUE(fresh);
    // mine still holds the replaced logger, so the new one cannot have got the same address by
    // chance.
    EXPECT_NE(fresh, mine);
    EXPECT_TRUE(fresh->logs().isEmpty());
}

TEST(SUILogScope, namesMapBackExactly)
{
    const std::pair<std::optional<QString>, SUILogScope> cases[] = {
        {QStringLiteral("Global"), SUILogScope::global},   {QStringLiteral("UI"), SUILogScope::ui},
        {QStringLiteral("Keychain"), SUILogScope::keychain}, {QStringLiteral("SocketIO"), SUILogScope::socket},
        {QStringLiteral("Network"), SUILogScope::network}, {QStringLiteral("socketio"), SUILogScope::global},
        {QStringLiteral("Other"), SUILogScope::global},    {std::nullopt, SUILogScope::global},
    };
    // Names are compared with case, so "socketio" is not SocketIO, and an unknown or absent name
    // gives the global scope.
    for (const auto &[name, scope] : cases)
        EXPECT_EQ(ChatLogger(name).scope(), scope) << name.value_or("(none)").toStdString();
    EXPECT_EQ(logScopeAt(4), SUILogScope::network);
    // Indexes past either end give global, while logScopeFromRawValue gives no value for the same
    // 5.
    EXPECT_EQ(logScopeAt(5), SUILogScope::global);
    EXPECT_EQ(logScopeAt(-1), SUILogScope::global);
    EXPECT_FALSE(logScopeFromRawValue(5).has_value());
    EXPECT_EQ(logScopeSymbol(SUILogScope::socket), "waveform.path.ecg.rectangle");
}

TEST_F(LoggingTest, listModelFollowsAppendsAndFilterChanges)
{
    auto logger = std::make_shared<ChatLogger>();
    LogEventListModel model(logger);
    // Watches the model's signals and checks its consistency as it changes, reporting problems as
    // Qt warnings. Attached before the first event, it sees both appends and the filter change,
    // and it is destroyed before the model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    logger->info("one", {tag("x")});
    logger->error("two", std::make_exception_ptr(Error("bad")));
    ASSERT_TRUE(waitForCount(*logger, 2));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), LogEventListModel::ErrorRole), "bad");
    EXPECT_EQ(model.data(model.index(0), LogEventListModel::TagsRole).toStringList(), QStringList{"x"});
    EXPECT_EQ(model.tags(), QStringList{"x"});
    logger->setFilteredTags({"x"});
    EXPECT_EQ(model.rowCount(), 1);
}
