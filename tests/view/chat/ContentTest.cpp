/*
 * Tables of inputs drive most of these tests straight into static functions: which API key wins,
 * which state is drawn, which sessions a search leaves and in what order. Two tests build a real
 * controller over an ini file in a temporary folder, with a keychain held in memory. That keychain
 * backend is shared by the process, so each of them installs a fresh one before making its
 * controller. The rest check the parameters a chat opens with, made from a session or from a bare
 * thread, and the wording of a day-old time.
 */
#include "core/RelativeDateText.h"
#include "persistence/Keychain.h"
#include "persistence/SceneStorage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "view/chat/ChatViewArguments.h"
#include "view/chat/MivoraContentController.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using State = MivoraContentController::State;

namespace {

// The thread id lands in both the session and its theme, and the session id is derived from it:
// "a" gives "s-a". Tests rely on that prefix.
Session makeSession(const QString &threadId, const QDateTime &time, const QString &header = QStringLiteral("Поддержка"))
{
    MessageData::Parameters envelope;
    envelope.sessionId = QStringLiteral("s-") + threadId;
    // The envelope takes its time as text. Converting to UTC first makes at(9) read
    // "2024-03-05T09:00:00.000Z", whatever zone the caller's value was in.
    envelope.time = time.toUTC().toString(Qt::ISODateWithMs);
    Session session;
    session.message = MessageData(envelope);
    session.theme = {.icon = QString(), .header = header, .description = QStringLiteral("d"), .threadId = threadId};
    session.threadId = threadId;
    return session;
}

// One fixed day in UTC: sessions differ by the hour alone, and equal hours give truly equal times
// for the tie in the sorting test.
QDateTime at(int hour)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, 0), Qt::UTC);
}

} // namespace

// The first source that is set wins, even when it holds an empty string; only nullopt passes the
// choice on. The keychain comes as a callable so that the test can see whether it was read at all.
TEST(MivoraContent, apiKeySourcesInOrder)
{
    using Opt = std::optional<QString>;
    struct Case
    {
        const char *name;
        Opt environment, client, keychain;
        QString expected;
        bool keychainRead;
    };
    const Case cases[] = {
        {"environment first", "env", "client", "chain", "env", false},
        {"empty environment counts", "", "client", "chain", "", false},
        {"client next", std::nullopt, "client", "chain", "client", false},
        {"empty client key counts", std::nullopt, "", "chain", "", false},
        {"keychain last", std::nullopt, std::nullopt, "chain", "chain", true},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "", true},
    };
    for (const Case &c : cases) {
        // Fresh for each case: it stays false unless firstApiKey really calls the lambda, which it
        // may do only when both other sources are nullopt.
        bool read = false;
        const QString key = MivoraContentController::firstApiKey(c.environment, c.client, [&] {
            read = true;
            return c.keychain;
        });
        EXPECT_EQ(key, c.expected) << c.name;
        EXPECT_EQ(read, c.keychainRead) << c.name;
    }
}

// Loading outranks the rest, then the lack of sessions, then the lack of a key. So {stored,
// loading, ""} is still the skeleton, and missingKey needs stored sessions, no running load and an
// empty key.
TEST(MivoraContent, contentOrder)
{
    struct Case
    {
        bool stored, loading;
        QString key;
        State expected;
    };
    const Case cases[] = {
        // No sessions once the loads ended: the empty view, also without a key.
        {false, false, "", State::empty},
        {false, false, "K", State::empty},
        {false, true, "K", State::skeleton},
        {true, true, "", State::skeleton},
        {true, true, "K", State::skeleton},
        {true, false, "", State::missingKey},
        {true, false, "K", State::list},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MivoraContentController::contentState(c.stored, c.loading, c.key), c.expected)
            << c.stored << c.loading << c.key.toStdString();
}

// The result holds positions in the unsorted input, not sessions. With a at 9, b at 12, c at 9 and
// d at 10, newest first gives b, d, a, c, that is {1, 3, 0, 2}.
TEST(MivoraContent, visibleSessions)
{
    const QList<Session> sessions {
        makeSession("a", at(9), "Первый"),
        makeSession("b", at(12), "Привет, мир"),
        makeSession("c", at(9), "Третий"),
        makeSession("d", at(10), "https://x.ru/путь"),
    };
    // Runs parallel to the sessions: texts[i] belongs to sessions[i], so both lists must keep the
    // same length and order.
    QList<QString> texts;
    for (const Session &s : sessions)
        texts.append(VisibleSessionsModel::searchText(s));
    struct Case
    {
        QString search;
        QList<qsizetype> expected;
    };
    // The searched text includes key names, which is why "THREADID" finds every session. The
    // Cyrillic cases need case folding beyond ASCII, and "x.ru/путь" matches only if neither the
    // slash nor the letters are escaped in that text.
    const Case cases[] = {
        {"", {1, 3, 0, 2}}, // newest first; a and c (same time) keep their order
        {"THREADID", {1, 3, 0, 2}}, // a key name, any case
        {"ПРИВЕТ", {1}},
        {"x.ru/путь", {3}},
        {"nothing like it", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VisibleSessionsModel::visibleIndexes(sessions, texts, c.search), c.expected)
            << c.search.toStdString();

    VisibleSessionsModel model;
    // Attached before the first change so that it watches the reset and the filtering too. In
    // Fatal mode a breach of the model contract ends the process instead of just logging.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSessions(sessions);
    model.setSearchText("привет");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(VisibleSessionsModel::HeaderRole).toString(), "Привет, мир");
    // Row 0 of the filtered model still reports position 1 in the list given to setSessions, so a
    // row can be led back to its session.
    EXPECT_EQ(model.index(0).data(VisibleSessionsModel::IndexRole).toInt(), 1);
}

TEST(MivoraContent, noMatchIsAnEmptyListNotTheSkeleton)
{
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    Keychain::set("K", Keychain::Keys::Case::apiKey);
    qputenv("MIVORA_API_KEY", "K");
    QTemporaryDir dir;
    auto settings = std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat);
    auto storage = std::make_shared<SceneStorage>("t", settings);
    storage->setValue("sessions", QList<Session> {makeSession("a", at(9))});
    // Raw text that does not decode as a thread list: the controller must come up with no threads
    // rather than fail.
    storage->setText("threads", "not json");
    MivoraContentController controller(storage);
    EXPECT_TRUE(controller.threads().isEmpty());
    EXPECT_EQ(controller.state(), State::skeleton); // loading until it appeared
    controller.setSearchText("zzz");
    EXPECT_EQ(controller.sessionsModel()->rowCount(), 0);
    // The variable belongs to the whole process, so it is removed for the tests that follow. Only
    // EXPECT checks come before it, so a failed one does not skip this line.
    qunsetenv("MIVORA_API_KEY");
}

// Both reads go to the same controller, and the second sees a value written after construction.
// The id therefore has to be looked up on each call, not kept from the start.
TEST(MivoraContent, userIdFromTheKeychainWithoutAClient)
{
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    QTemporaryDir dir;
    auto storage = std::make_shared<SceneStorage>(
        "t", std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
    MivoraContentController controller(storage);
    EXPECT_EQ(controller.userId(), "");
    Keychain::set("u-1", Keychain::Keys::Case::userId);
    EXPECT_EQ(controller.userId(), "u-1");
}

// The key argument becomes the company id, while the session id comes out of the session's message
// ("s-t1"). A stored session has no transfer id to pass on.
TEST(ChatViewArguments, forSession)
{
    const Session session = makeSession("t1", at(9));
    const ChatModel::Parameters p = ChatViewArguments::forSession(session, "K", "U");
    EXPECT_EQ(p.companyId, "K");
    EXPECT_EQ(p.languageCode, "ru");
    EXPECT_EQ(p.threadId, "t1");
    EXPECT_EQ(p.sessionId, "s-t1");
    EXPECT_EQ(p.userId, "U");
    EXPECT_EQ(p.transferId, std::nullopt);
    EXPECT_EQ(p.message.time, session.message.time);
    EXPECT_EQ(p.theme, session.theme);
}

// A thread brings no message of its own, so one is composed: inbound, already sent, without text,
// carrying the menu postback. A missing name falls back to the thread id, and a missing owner to
// the key argument.
TEST(ChatViewArguments, forThread)
{
    struct Case
    {
        std::optional<QString> name, owner, transfer;
        QString header, company;
    };
    const Case cases[] = {
        {"Отдел продаж", "owner-1", "tr-1", "Отдел продаж", "owner-1"},
        {std::nullopt, std::nullopt, std::nullopt, "th-1", "K"},
    };
    for (const Case &c : cases) {
        ChatThread thread;
        thread.id = "th-1";
        thread.name = c.name;
        thread.ownerId = c.owner;
        thread.transferId = c.transfer;
        // A lower bound for the composed message's time. The second of slack keeps the check true
        // even if that time were cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const ChatModel::Parameters p = ChatViewArguments::forThread(thread, "K", "U");
        EXPECT_EQ(p.companyId, c.company);
        EXPECT_EQ(p.threadId, "th-1");
        EXPECT_EQ(p.sessionId, std::nullopt);
        EXPECT_EQ(p.userId, "U");
        EXPECT_EQ(p.transferId, c.transfer);
        EXPECT_EQ(p.theme.header, c.header);
        EXPECT_EQ(p.theme.icon, "bubble.left.and.bubble.right.fill");
        EXPECT_EQ(p.theme.threadId, "th-1");
        // The description is the thread written out as JSON. The check below includes the space
        // before the colon, so the spaced layout is part of what is expected.
        EXPECT_TRUE(p.theme.description.startsWith("{")) << p.theme.description.toStdString();
        EXPECT_TRUE(p.theme.description.endsWith("}"));
        EXPECT_TRUE(p.theme.description.contains("\"_id\" : \"th-1\""));
        const MessageData &m = p.message;
        EXPECT_EQ(m.type, MsgBound::inbound);
        EXPECT_EQ(m.msg.type, MsgBound::inbound);
        EXPECT_EQ(m.msg.text, std::nullopt);
        EXPECT_EQ(m.msg.status, MessageStatus(MessageStatus::Case::sent));
        // ASSERT, not EXPECT: the lines below dereference the postback, so the test must stop here
        // without one.
        ASSERT_TRUE(m.msg.postback);
        EXPECT_EQ(m.msg.postback->value, Postback::menuValue());
        EXPECT_EQ(m.msg.postback->caption, "В меню");
        EXPECT_GE(m.time, before);
    }
    // Opening the same thread twice must give two different message ids, so the id cannot be
    // derived from the thread.
    ChatThread thread;
    thread.id = "th-2";
    const QString first = ChatViewArguments::forThread(thread, "K", "U").message.msg.mid.value();
    const QString second = ChatViewArguments::forThread(thread, "K", "U").message.msg.mid.value();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
}

// Exactly 24 hours must read as the named day, not as a count of hours. The first call gets its
// reference time and language; timeText gets neither and must still agree.
TEST(MivoraContent, aDayAgoReadsYesterday)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(RelativeDateText::named(now.addSecs(-24 * 3600), now, "ru"), "вчера");
    EXPECT_EQ(MivoraContentController::timeText(now.addSecs(-24 * 3600)), "вчера");
}
