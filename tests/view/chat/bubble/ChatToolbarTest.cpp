// The chat toolbar's logic without a chat screen: header texts and the debug menu
// against a cache clear that works or fails, on an in-memory keychain.
#include "core/Bundle.h"
#include "logging/SUILoggerService.h"
#include "model/ActionDataSubject.h"
#include "navigation/Navigation.h"
#include "persistence/Keychain.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "theme/ChatTheme.h"
#include "support/Wait.h"
#include "view/chat/bubble/ChatToolbarController.h"
#include "view/chat/bubble/NavigationBarAppearance.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace mivora;
using mivora::test::waitUntil;

namespace {

// Drives a ChatToolbarController with no screen and judges its menu actions mostly by what they
// log. For each fixture test, SetUp installs a fresh in-memory keychain and marks the end of the
// global log. An action then runs, and lines() waits for the toolbar's own lines, turns them into
// LoggedLine values and moves the mark on, so successive calls see successive actions. Cache
// clearing is stood in for by a coroutine that succeeds or throws, while the start action is
// observed through the shared action subject. The last test needs no toolbar: it checks the bar
// look held by a shared proxy.
struct LoggedLine
{
    LogLevel level;
    QString message;
    QString error;
    // Lets whole lists be compared, so an extra, missing or reordered line fails a test as surely
    // as a wrong text.
    bool operator==(const LoggedLine &) const = default;
};

class ChatToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        // The log outlives a single test, so the test starts reading at its present end.
        mark = sharedLoggerService().global->logs().size();
    }

    // The toolbar's global lines since the mark, once `count` have arrived. Lines
    // other code logs meanwhile (late work of earlier tests) are left out.
    QList<LoggedLine> lines(qsizetype count)
    {
        // Reads the log afresh on each call, since the wait below polls it while lines are still
        // arriving.
        const auto toolbarEvents = [this] {
            QList<LogEvent> events;
            for (const LogEvent &event : sharedLoggerService().global->logs().mid(mark)) {
                if (event.metadata().fileText().endsWith(QLatin1String("ChatToolbarController.cpp")))
                    events.append(event);
            }
            return events;
        };
        // With `>=`, surplus lines are returned too and fail the caller's comparison. A timeout
        // only records a failure, so the list may still come back shorter than `count`; a count of
        // 0 is met from the start.
        EXPECT_TRUE(waitUntil([&] { return toolbarEvents().size() >= count; }));
        QList<LoggedLine> result;
        for (const LogEvent &event : toolbarEvents()) {
            QString error;
            if (event.error()) {
                // An exception pointer gives no access to its text, so it is thrown again here to
                // read what(). Lines without an error keep an empty string.
                try {
                    std::rethrow_exception(event.error());
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
            }
            result.append({event.level(), event.message(), error});
        }
        mark = sharedLoggerService().global->logs().size();
        return result;
    }

    // Counts the call before it may throw, so failed clears are counted too. The captures live in
    // the lambda and not in the coroutine's frame: the function object must stay alive while the
    // coroutine runs, and `calls` must outlive both.
    static std::function<QCoro::Task<>()> clearing(bool works, int *calls)
    {
        return [works, calls]() -> QCoro::Task<> {
            ++*calls;
            if (!works)
                throw std::runtime_error("disk full");
            co_return;
        };
    }

    static KeychainWrapper &keychain() { return Keychain::sharedKeychainWrapper(); }

    // Index into the global log of the first line not yet looked at.
    qsizetype mark = 0;
};

Session session(const QString &icon, const QString &threadId)
{
    Session s;
    s.threadId = threadId;
    s.theme = {.icon = icon, .header = QStringLiteral("Support: billing / Оплата"), .description = {}, .threadId = threadId};
    return s;
}

} // namespace

TEST_F(ChatToolbarTest, headerTexts)
{
    ChatToolbarController toolbar;
    // The empty icon makes the toolbar fall back to its own symbol, the pair of bubbles checked
    // next.
    toolbar.setSession(session(QString(), QStringLiteral("t-1")));
    EXPECT_EQ(toolbar.symbolName(), QStringLiteral("bubble.left.and.bubble.right.fill"));
    EXPECT_EQ(toolbar.title(), QStringLiteral("Support: billing / Оплата"));
    EXPECT_TRUE(toolbar.statusText().isEmpty());

    // The key is the status with its first letter raised and the rest lowered: "notConnected"
    // becomes "Notconnected". The expected text is looked up in the bundle by that key, so no
    // language is fixed here.
    const std::pair<const char *, const char *> statuses[] = {
        {"notConnected", "Notconnected"},
        {"disconnected", "Disconnected"},
        {"connecting", "Connecting"},
        {"connected", "Connected"},
    };
    for (const auto &[status, line] : statuses)
        EXPECT_EQ(ChatToolbarController::statusLine(QString::fromLatin1(status)),
            Bundle::framework().localizedString(QString::fromLatin1(line), QString::fromLatin1(line)))
            << status;
}

// The status keys run together ("Notconnected"); the tables give them as words.
TEST_F(ChatToolbarTest, statusLinesReadAsWordsInEachLanguage)
{
    const struct
    {
        const char *locale;
        const char *status;
        const char *line;
    } cases[] = {
        {"en_US", "notConnected", "Not connected"},
        {"en_US", "connecting", "Connecting…"},
        {"en_US", "connected", "Connected"},
        {"ru_RU", "notConnected", "Нет соединения"},
        {"ru_RU", "disconnected", "Соединение прервано"},
        {"ru_RU", "connected", "Подключено"},
    };
    for (const auto &c : cases) {
        // The default locale belongs to the whole process. The checks in this loop are EXPECTs,
        // which carry on after a failure, so the system locale is put back below in either case.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(ChatToolbarController::statusLine(QString::fromLatin1(c.status)), QString::fromUtf8(c.line))
            << c.locale << " " << c.status;
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(ChatToolbarTest, menuClearsCacheAndKeychain)
{
    struct Case
    {
        bool works;
        QList<LoggedLine> clearCache;
        QList<LoggedLine> cleanAll;
        bool keychainKept;
    };
    const Case cases[] = {
        {true, {{LogLevel::success, "Cache cleared!", ""}}, {{LogLevel::success, "All Data cleared!", ""}}, false},
        {false, {{LogLevel::error, "Failed to clear cache", "disk full"}},
            {{LogLevel::error, "Failed to clear data", "disk full"}}, true},
    };
    for (const Case &c : cases) {
        // The value comes first and the key second: "identity" is stored under "userHash". It is
        // stored again in each round because the round that works wipes it.
        keychain().set("identity", QStringLiteral("userHash"));
        // Declared before the toolbar, and so destroyed after it, because the clear function given
        // to the toolbar holds its address.
        int calls = 0;
        ChatToolbarController toolbar;
        toolbar.setSession(session(QStringLiteral("message"), QStringLiteral("t-1")));
        toolbar.setClearCache(clearing(c.works, &calls));

        toolbar.clearChatCache();
        // Waiting for this line also keeps the two actions apart: cleanAll starts only once the
        // cache clear has reported.
        EXPECT_EQ(lines(1), c.clearCache);
        EXPECT_TRUE(keychain().hasValue(QStringLiteral("userHash")));
        toolbar.cleanAll();
        EXPECT_EQ(lines(1), c.cleanAll);
        // Both menu actions go through the one clear function, once each, whether it works or
        // throws.
        EXPECT_EQ(calls, 2);
        // cleanAll empties the keychain only when the cache clear worked: the first case loses
        // "userHash", the second keeps it.
        EXPECT_EQ(keychain().hasValue(QStringLiteral("userHash")), c.keychainKept) << c.works;
    }
}

// A menu task whose chat state has gone (the screen closed, or none was given)
// cleared nothing: it logs the failure, never a success, and keeps the keychain.
TEST_F(ChatToolbarTest, menuWithoutItsChatLogsTheFailure)
{
    for (const bool hadModel : {true, false}) {
        keychain().set("identity", QStringLiteral("userHash"));
        ChatToolbarController toolbar;
        if (hadModel) {
            ChatModel::Parameters parameters;
            parameters.companyId = QStringLiteral("company");
            parameters.threadId = QStringLiteral("t-gone");
            parameters.userId = QStringLiteral("user");
            auto model = std::make_unique<ChatModel>(parameters);
            // The toolbar gets a bare pointer, and the model dies at the end of this block, before
            // any menu action runs. The other round never sets a model.
            toolbar.setModel(model.get());
        }

        toolbar.clearChatCache();
        const QList<LoggedLine> cache = lines(1);
        // Stops here if the line never came, since reading cache[0] from an empty list is not
        // allowed.
        ASSERT_EQ(cache.size(), 1) << hadModel;
        EXPECT_EQ(cache[0].level, LogLevel::error);
        EXPECT_EQ(cache[0].message, QStringLiteral("Failed to clear cache"));
        // Asks only that some reason is given, leaving its wording free.
        EXPECT_FALSE(cache[0].error.isEmpty());
        toolbar.cleanAll();
        const QList<LoggedLine> all = lines(1);
        ASSERT_EQ(all.size(), 1) << hadModel;
        EXPECT_EQ(all[0].level, LogLevel::error);
        EXPECT_EQ(all[0].message, QStringLiteral("Failed to clear data"));
        EXPECT_TRUE(keychain().hasValue(QStringLiteral("userHash"))) << hadModel;
    }
}

TEST_F(ChatToolbarTest, clearConnectionSettingsRemovesOnlyTheThreadsParameters)
{
    ChatToolbarController toolbar;
    // The thread id is the same text as the key of the identity below. Removing by the bare thread
    // id, instead of the key derived from it, would delete the identity and fail the test.
    toolbar.setSession(session(QString(), QStringLiteral("userHash")));
    keychain().set("identity", QStringLiteral("userHash"));
    const QString parameters = Keychain::Keys::socketQuery(QStringLiteral("userHash")).rawValue();
    keychain().set("{}", parameters);
    toolbar.clearConnectionSettings();
    EXPECT_EQ(lines(1), QList<LoggedLine>({{LogLevel::success, "Keychain cleared!", ""}}));
    EXPECT_FALSE(keychain().hasValue(parameters));
    EXPECT_EQ(keychain().string(QStringLiteral("userHash")), QStringLiteral("identity"));

    // Nothing to remove: the same line.
    toolbar.clearConnectionSettings();
    EXPECT_EQ(lines(1), QList<LoggedLine>({{LogLevel::success, "Keychain cleared!", ""}}));
}

TEST_F(ChatToolbarTest, everyStartTapSendsTheMenuPostback)
{
    QStringList sent;
    // Declared after `sent`, so it is destroyed first and takes the connection with it before the
    // list the slot writes to is gone.
    QObject receiver;
    QObject::connect(&actionDataSubject(), &ActionDataSubject::sent, &receiver, [&](const ActionData &action) {
        // Actions of other kinds give null here and are left out.
        if (const auto *postback = std::get_if<std::shared_ptr<Postback>>(&action.action()))
            sent.append((*postback)->value + u'|' + (*postback)->caption);
    });
    ChatToolbarController toolbar;
    toolbar.returnToStartState();
    toolbar.returnToStartState();
    // Two equal taps must give two postbacks, so merging repeats would make this wait time out.
    ASSERT_TRUE(waitUntil([&] { return sent.size() >= 2; }));
    EXPECT_EQ(sent, QStringList({"_ihapgima4|В меню", "_ihapgima4|В меню"}));
    // Sending a postback logs nothing from the toolbar; this looks at the lines logged so far
    // without waiting for more.
    EXPECT_EQ(lines(0).size(), 0);
}

// The chat's bar look, applied once, is what every navigation bar reads.
TEST(NavigationBarLook, appliedForEveryBar)
{
    // The proxy is shared by the process. Emptying it first proves that the look comes from the
    // call below, and emptying it at the end leaves none for later tests.
    NavigationBarAppearanceProxy::shared().setAppearance({});
    const std::shared_ptr<ChatTheme> theme = ChatTheme::defaultTheme();
    NavigationBarAppearance::applyBarAppearance(*theme);
    const QVariant applied = NavigationBarAppearanceProxy::shared().appearance();
    // Checked before the value is taken, since a QVariant holding another type would yield a
    // default-made appearance instead of an error.
    ASSERT_TRUE(applied.canConvert<NavigationBarAppearance>()) << applied.typeName();
    EXPECT_EQ(applied.value<NavigationBarAppearance>(), NavigationBarAppearance::of(*theme));
    NavigationBarAppearanceProxy::shared().setAppearance({});
}
