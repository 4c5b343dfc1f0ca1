// System-event rows: which row each kind draws, its label and text against a
// table of its own, and the continue-in-messenger button's tap.
#include "model/ActionDataSubject.h"
#include "model/ChatMessage.h"
#include "persistence/Keychain.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "view/chat/EventRowText.h"
#include "view/chat/bubble/ButtonCaptions.h"
#include "view/chat/bubble/RowButtonModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace mivora;
using Row = EventRowText::Row;

namespace {

// Arguments left out stay nullopt, which is not the same as an empty string. The order here (name,
// originator, title, agentId) differs from that of the Parameters fields, whose designated
// initializers must follow their declaration.
std::shared_ptr<SocketChatEvent> systemEvent(const QString &kind, std::optional<QString> name = std::nullopt,
    std::optional<QString> originator = std::nullopt, std::optional<QString> title = std::nullopt,
    std::optional<QString> agentId = std::nullopt)
{
    return std::make_shared<SocketChatEvent>(SEvent::fromRawValue(kind),
        SocketChatEvent::Parameters {.name = name, .title = title, .agentId = agentId, .originator = originator});
}

// A table in which joins and ends carry the label twice and the read notice is
// the label alone; no entry for analytics.
StringsTable rowTable()
{
    // An entry that is present but empty ("block_user") is a different case from an absent one:
    // the first reads as an empty text, the second as the key itself.
    return StringsTable::fromJson(R"({
        "mivora_chat_operator_joined": "%@ joined, welcome %@",
        "mivora_chat_operator_disconnected": "left",
        "mivora_chat_conversation_ended": "Ended: %@",
        "read": "%@",
        "block_user": "",
        "mivora_chat_loading": "Loading %@"
    })");
}

} // namespace

// The label joins the name and originator, plus the title for ended conversations only, with
// spaces and without empty parts: "", "bot", "Closed" gives "bot Closed". It then replaces every
// %@. If the outcome is empty, the table's text is taken unreplaced: "%@" with no label becomes
// "", and so "%@" again, whereas "Ended: " is not empty and stays.
TEST(EventRow, kindsAndTexts)
{
    const std::optional<QString> none;
    const struct
    {
        const char *what;
        std::shared_ptr<SocketChatEvent> event;
        Row row;
        QString text;
    } cases[] = {
        {"joined: name and originator, every %@", systemEvent("agent-joined", "Anna", "agent", "ignored"), Row::joined,
            "Anna agent joined, welcome Anna agent"},
        {"joined: name alone", systemEvent("agent-joined", "Anna"), Row::joined, "Anna joined, welcome Anna"},
        {"left: no %@ in the text", systemEvent("agent-disconnected", "Anna", "agent"), Row::joined, "left"},
        {"ended: title only", systemEvent("conversation-ended", none, none, "Closed"), Row::other, "Ended: Closed"},
        {"ended: all three, empties left out", systemEvent("conversation-ended", "", "bot", "Closed"), Row::other,
            "Ended: bot Closed"},
        {"ended: nothing set", systemEvent("conversation-ended"), Row::other, "Ended: "},
        {"exactly %@ with an empty label", systemEvent("read"), Row::other, "%@"},
        {"exactly %@ with a label", systemEvent("read", "Anna"), Row::other, "Anna"},
        {"empty translation: the key's text again", systemEvent("block-user", "Anna"), Row::other, ""},
        {"missing key reads as the key", systemEvent("ga-event", "Anna"), Row::other, "ga_event"},
        {"unknown kind: the loading text", systemEvent("zzz-kind", "x"), Row::other, "Loading x"},
        {"markup stays literal", systemEvent("read", "<b>x</b> **y**"), Row::other, "<b>x</b> **y**"},
        {"typing draws nothing", systemEvent("typing", "Anna"), Row::none, ""},
        {"open-linker draws the button only", systemEvent("open-linker", "Anna", "agent", "T"), Row::openLinker, ""},
    };
    // Row kind and text are checked apart, because a row can draw something without having a
    // status text: open-linker keeps its text empty although the event has a name, an originator
    // and a title.
    for (const auto &c : cases) {
        EXPECT_EQ(EventRowText::row(c.event->type), c.row) << c.what;
        EXPECT_EQ(EventRowText::statusText(*c.event, rowTable()), c.text) << c.what;
    }
}

// The third argument of eventText is the fallback value. None of these cases returns it: the
// table's own text or the key comes first, even when that text is empty.
TEST(EventRow, fallbackValueOnlyForAnEmptyText)
{
    const StringsTable table = StringsTable::fromJson(R"({"mivora_chat_operator_joined": "%@"})");
    EXPECT_EQ(EventRowText::statusText(*systemEvent("agent-joined"), table), "%@");
    // Without the entry the key shows, not the fallback value.
    EXPECT_EQ(EventRowText::statusText(*systemEvent("agent-joined", "Anna"), StringsTable()),
        "mivora_chat_operator_joined");
    // The entry exists but is empty, so the second lookup finds the same empty text, and
    // "**Anna**" stays unused.
    EXPECT_EQ(EventRowText::eventText(SEvent::Case::agentConnected, "", "**Anna**",
                  StringsTable::fromJson(R"({"mivora_chat_operator_joined": ""})")),
        "");
    EXPECT_EQ(EventRowText::eventText(SEvent::Case::agentConnected, "x", "**x**", StringsTable()),
        "mivora_chat_operator_joined");
}

// A row takes its event once. The second message is of a kind that would draw the linker button,
// so a row that followed it would turn from other to openLinker.
TEST(EventRow, rowKeepsItsFirstEventFromTheMessage)
{
    EventRowText row;
    QSignalSpy changed(&row, &EventRowText::changed);
    const auto first = std::make_shared<ChatMessage>(ChatMessage::fromSocketEvent(systemEvent("read", "Anna")));
    const auto second
        = std::make_shared<ChatMessage>(ChatMessage::fromSocketEvent(systemEvent("open-linker", "x", "y", "z", "a1")));
    row.setMessage(first);
    EXPECT_EQ(row.row(), Row::other);
    row.setMessage(second);
    EXPECT_EQ(row.row(), Row::other);
    EXPECT_FALSE(changed.isEmpty());

    // A plain text message carries no system event, so the row has nothing to draw and stays at
    // none.
    EventRowText plain;
    plain.setMessage(std::make_shared<ChatMessage>(ChatMessage::Parameters {.mid = "m", .text = QStringLiteral("hi")}));
    EXPECT_EQ(plain.row(), Row::none);
}

// Follows a tap from end to end: the row supplies the button's type, value, caption and target,
// the button model sends the postback through the shared subject, and the fixture records it as
// "value|caption".
class OpenLinkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        // The captions are shared by the process. Clearing them here and in TearDown keeps one
        // test's taps from showing up in another.
        ButtonCaptions::shared().clear();
        // The receiver is the connection's context object: when the fixture is destroyed the
        // connection goes with it, so the process-wide subject never calls a lambda whose fixture
        // is gone.
        QObject::connect(&actionDataSubject(), &ActionDataSubject::sent, &receiver, [this](const ActionData &action) {
            // Actions that hold something other than a postback are left out of the record.
            if (const auto *postback = std::get_if<std::shared_ptr<Postback>>(&action.action()))
                sent.append((*postback)->value + QLatin1Char('|') + (*postback)->caption);
        });
    }
    void TearDown() override
    {
        // The settings are process-wide too; going back to empty ones takes the deep link away
        // from later tests.
        EventRowSettings::setCurrent({});
        ButtonCaptions::shared().clear();
        KeychainBackend::setShared(nullptr);
    }

    // Taps the row's button as RowButton.qml builds it.
    void tap(const EventRowText &row)
    {
        RowButtonModel button;
        button.setType(row.buttonType());
        button.setValue(row.buttonValue());
        button.setCaption(row.buttonCaption());
        button.setUrlTarget(row.buttonTarget());
        // No opener is passed in. The test's RecordingOpener has to exist by now for the opened
        // links to be seen.
        button.press(OpenUrlAction());
    }

    QObject receiver;
    QStringList sent;
};

// The two optional values act separately. Without a link the postback is still sent and only the
// opening is dropped; without an agent the postback goes out with an empty value and the link
// still opens.
TEST_F(OpenLinkerTest, tapSendsThePostbackKeepsTheCaptionAndOpensTheLink)
{
    const QString link = QStringLiteral("https://t.example/support_bot?start=abc");
    const struct
    {
        const char *what;
        std::optional<QString> agentId;
        std::optional<QString> deepLink;
        QString value;
        QList<QUrl> opened;
    } cases[] = {
        {"with agent and link", QStringLiteral("agent-7"), link, "agent-7", {QUrl(link)}},
        {"no link set: nothing opens", QStringLiteral("agent-7"), std::nullopt, "agent-7", {}},
        {"no agent: empty value", std::nullopt, link, "", {QUrl(link)}},
    };
    for (const auto &c : cases) {
        // Made anew for each case, before the tap, so that its list holds only what this case
        // opened.
        test::RecordingOpener opener;
        sent.clear();
        // Set before the row gets its event, so the link is in place whenever the row reads its
        // target.
        EventRowSettings::setCurrent({.messengerDeepLink = c.deepLink});
        EventRowText row;
        row.setEvent(systemEvent("open-linker", "Anna", "agent", "T", c.agentId));
        ASSERT_EQ(row.row(), Row::openLinker) << c.what;
        EXPECT_EQ(row.buttonType(), "open-linker");
        tap(row);
        // Comparing the whole list also proves that one tap sends one postback, for example
        // "agent-7|Продолжить в мессенджере".
        EXPECT_EQ(sent, QStringList {c.value + QStringLiteral("|Продолжить в мессенджере")}) << c.what;
        EXPECT_EQ(opener.opened(), c.opened) << c.what;
        // The caption is kept under a key made from the postback's value, which also has to work
        // for the empty value of the last case. The test polls because the write need not be
        // finished when the press returns.
        EXPECT_TRUE(test::waitUntil([&] {
            return Keychain::key(Keychain::Keys::caption(c.value)) == QStringLiteral("Продолжить в мессенджере");
        })) << c.what;
    }
}
