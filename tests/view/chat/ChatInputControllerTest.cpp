// The composer's controller over a real chat state whose sends are recorded
// (the socket never connects: the service base is a closed loopback port).
#include "view/chat/ChatInputController.h"

#include "RecordingChat.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "media/AudioPlayer.h"
#include "media/HapticStyle.h"
#include "network/NetworkTestSupport.h"
#include "persistence/Keychain.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/haptics/RecordingHapticsBackend.h"
#include "session/EventBus.h"
#include "session/KeyboardState.h"
#include "support/Wait.h"
#include "view/chat/ChatDraft.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mivora;
using namespace std::chrono_literals;

namespace {

// A keyboard the test shows and hides.
class FakeKeyboard : public KeyboardSource
{
public:
    using KeyboardSource::KeyboardSource;
    void show() { Q_EMIT willShow(); }
    void hide() { Q_EMIT willHide(); }
};

// Reads a string two levels down, such as "msg" then "mid". A missing key throws, which fails the
// test instead of comparing an empty text.
QString jsonText(const boost::json::object &object, const char *a, const char *b)
{
    return QString::fromStdString(std::string(object.at(a).at(b).as_string()));
}

// Wires a controller, a draft and a fake keyboard to one recorded chat, with recording backends
// for sound and haptics. Debounce time moves only when a test advances the manual clock, while
// queued work such as sends and action posts needs the event loop, which the wait and spin helpers
// run. Many tests therefore need both.
class ComposerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each factory captures its own copy of the shared pointer, so code under test and the
        // assertions look at the same backend object.
        keys::hapticsBackend().register_([backend = haptics] { return backend; });
        keys::audioBackend().register_([backend = audio] { return backend; });
        MainScheduler::shared().useManualClock();

        // The chat starts with one outbound greeting, so the message list is not empty when a test
        // begins.
        MessageData::Parameters envelope;
        envelope.msg
            = Msg(Msg::Parameters {.mid = QStringLiteral("welcome"), .text = QStringLiteral("Здравствуйте")});
        envelope.type = MsgBound::outbound;
        envelope.sessionId = QStringLiteral("session-1");
        envelope.time = QStringLiteral("2024-05-10T11:00:00.000Z");
        recording.beforeRecording = [this](const boost::json::object &m) {
            // What the list holds at the moment the message goes out.
            sentWhileListed.append(listed(jsonText(m, "msg", "mid")));
        };
        ASSERT_NO_FATAL_FAILURE(recording.start(MessageData(envelope), true));
        chat = recording.model();

        // The draft and the controller must share one model: the controller takes its mid from the
        // draft and merges the message into the chat.
        draft.setModel(chat);
        controller.setChatModel(chat);
        controller.setDraft(&draft);
        auto source = std::make_unique<FakeKeyboard>();
        // The raw pointer has to be taken before the move, which leaves the unique pointer null.
        // The controller owns the keyboard from then on.
        keyboard = source.get();
        controller.setKeyboardSource(std::move(source));
    }
    void TearDown() override
    {
        // The order matters. Steps still pending on the manual clock run out while controller and
        // chat are both alive, then the real clock returns, and the controller lets go of the
        // model before the recording stops.
        MainScheduler::shared().advance(1h);
        MainScheduler::shared().useRealClock();
        controller.setChatModel(nullptr);
        recording.stop();
        // Undoes the registrations from SetUp, so that a later test does not resolve this
        // fixture's backends.
        keys::hapticsBackend().reset(FactoryResetOptions::registration);
        keys::audioBackend().reset(FactoryResetOptions::registration);
    }

    bool listed(const QString &mid) const
    {
        for (const auto &message : chat->chat().messages().items()) {
            if (message->mid == mid)
                return true;
        }
        return false;
    }
    // Takes the first row with this mid, or null when there is none; callers assert on the result
    // before reading it.
    std::shared_ptr<ChatMessage> row(const QString &mid) const
    {
        for (const auto &message : chat->chat().messages().items()) {
            if (message->mid == mid)
                return message;
        }
        return nullptr;
    }
    // Sets the focus as well as the text, because a message can only be sent with both.
    void type(const QString &text)
    {
        controller.setFocused(true);
        controller.setText(text);
    }
    // The typed-content texts posted so far, in order.
    QStringList typedTexts() const
    {
        QStringList texts;
        for (const ActionData &action : recording.actions) {
            // The kind is checked first because std::get throws when the action holds another
            // alternative.
            if (action.kind() == ActionData::Case::typedContent)
                texts.append(std::get<TypedContent>(action.action()).alreadyTypedText);
        }
        return texts;
    }
    // Keeps just the two kinds a keyboard notice leads to, so typed-text reports in the same
    // recording do not disturb the counts.
    QList<ActionData> keyboardActions() const
    {
        QList<ActionData> found;
        for (const ActionData &action : recording.actions) {
            if (action.kind() == ActionData::Case::typing
                || action.kind() == ActionData::Case::typingFinished)
                found.append(action);
        }
        return found;
    }

    std::shared_ptr<RecordingHapticsBackend> haptics = std::make_shared<RecordingHapticsBackend>();
    std::shared_ptr<RecordingAudioBackend> audio = std::make_shared<RecordingAudioBackend>();
    test::RecordingChat recording;
    ChatModel *chat = nullptr;
    // The screen's draft, shared with the attach flow.
    ChatDraft draft;
    // Declared after the draft and so destroyed before it, which keeps the controller's pointer to
    // the draft valid for its whole life.
    ChatInputController controller;
    FakeKeyboard *keyboard = nullptr;
    // Gets one entry per outgoing message: true when its row was already in the list.
    QList<bool> sentWhileListed;
};

} // namespace

// Whitespace counts only for the decision whether to send: "\n ok \n" can be sent, while a text of
// nothing but spaces, tabs and newlines cannot.
TEST_F(ComposerTest, sendButtonNeedsFocusAndTextBeyondWhitespace)
{
    struct Case
    {
        const char *name;
        bool focused;
        QString text;
        bool canSend;
    };
    const Case cases[] = {
        {"focused with text", true, QStringLiteral("Привет"), true},
        {"focused, spaces and newlines", true, QStringLiteral("  \n\t "), false},
        {"focused, empty", true, QString(), false},
        {"unfocused with text", false, QStringLiteral("Привет"), false},
        {"text inside whitespace", true, QStringLiteral("\n ok \n"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.setFocused(c.focused);
        controller.setText(c.text);
        EXPECT_EQ(controller.canSend(), c.canSend);
    }
    // Whitespace alone is never sent.
    controller.setFocused(true);
    controller.setText(QStringLiteral("   "));
    controller.submit();
    // A refused submit leaves the text in the field; only a real send clears it.
    EXPECT_EQ(controller.text(), u"   ");
    // Five texts from the cases plus the three spaces make six reports. Blank and unfocused texts
    // are reported as well, although they cannot be sent.
    ASSERT_TRUE(test::waitUntil([&] { return typedTexts().size() == 6; }));
    EXPECT_TRUE(recording.messages.isEmpty());

    // The attach button flips the menu flag.
    QSignalSpy flag(&controller, &ChatInputController::showActionSheetChanged);
    controller.toggleActionSheet();
    EXPECT_TRUE(controller.showActionSheet());
    controller.toggleActionSheet();
    EXPECT_FALSE(controller.showActionSheet());
    EXPECT_EQ(flag.size(), 2);
}

TEST_F(ComposerTest, aSendMergesTheLocalCopyBeforeSendingIt)
{
    // Leading spaces, an emoji outside the basic plane, a link and a final newline: all must reach
    // the row and the wire unchanged, so any trimming would show.
    const QString typed = QStringLiteral("  Привет 👋 https://example.org\n");
    type(typed);
    // Must be read before submit(), which moves the draft on to a new id.
    const QString mid = controller.mid();
    EXPECT_EQ(mid, draft.message().id.toString(QUuid::WithoutBraces).toUpper());
    // A UUID without braces has 32 hex digits and 4 hyphens.
    EXPECT_EQ(mid.size(), 36);
    QSignalSpy sentSignal(&controller, &ChatInputController::sent);

    controller.submit();
    // Listed at once, as typed, sending, with no attachment.
    const auto local = row(mid);
    // No event loop has run since submit(), so the row must have been merged within the call
    // itself.
    ASSERT_TRUE(local);
    EXPECT_EQ(local->text, typed);
    EXPECT_EQ(local->type, MsgBound::inbound);
    EXPECT_EQ(local->status->rawValue(), u"sending");
    EXPECT_TRUE(local->attachments.isEmpty());
    EXPECT_TRUE(controller.text().isEmpty());
    EXPECT_NE(controller.mid(), mid);
    EXPECT_EQ(draft.idText(), controller.mid());
    EXPECT_EQ(sentSignal.size(), 1);

    // The server's copy comes in before the next turn: the local copy must not
    // replace it later.
    Q_EMIT EventBus::shared().chatMessageSubject(chat->socketClient()->route(),
        std::make_shared<ChatMessage>(ChatMessage::ReceivedParameters {.mid = mid,
            .text = typed,
            .status = MessageStatus(MessageStatus::Case::sent),
            .type = MsgBound::inbound,
            .date = QDateTime::currentDateTimeUtc()}));
    // This wait gives the event loop its first turn since submit(), so the server's copy above
    // arrived while the send was still queued.
    ASSERT_TRUE(test::waitUntil([&] { return recording.messages.size() == 1; }));
    // Leaves time for a late merge of the local copy, which would turn the status back to
    // "sending".
    test::spinFor(50ms);
    EXPECT_EQ(row(mid)->status->rawValue(), u"sent");
    EXPECT_EQ(sentWhileListed, QList<bool> {true});
    EXPECT_EQ(jsonText(recording.messages[0], "msg", "mid"), mid);
    EXPECT_EQ(jsonText(recording.messages[0], "msg", "text"), typed);

    // The tap sound and the success haptic.
    ASSERT_TRUE(test::waitUntil([&] {
        // Both effects may come on a later turn, so the test waits until each backend has a call
        // before it reads the first one.
        return !haptics->calls(RecordingHapticsBackend::Call::Kind::notificationFired).isEmpty()
            && !audio->calls().isEmpty();
    }));
    EXPECT_EQ(haptics->calls(RecordingHapticsBackend::Call::Kind::notificationFired)[0].notification,
        HapticNotificationType::success);
}

TEST_F(ComposerTest, eachSendTakesTheDraftIdentifierCurrentThen)
{
    QStringList mids;
    for (const QString &text : {QStringLiteral("первое"), QStringLiteral("второе")}) {
        type(text);
        // Taken between typing and sending: an earlier read in the second round would be as good,
        // but one after submit() would name the next message.
        mids.append(controller.mid());
        controller.submit();
    }
    // Both submits happen before the event loop runs, so two sends are queued together and must
    // still leave in order, each with its own mid.
    ASSERT_TRUE(test::waitUntil([&] { return recording.messages.size() == 2; }));
    EXPECT_NE(mids[0], mids[1]);
    EXPECT_EQ(jsonText(recording.messages[0], "msg", "mid"), mids[0]);
    EXPECT_EQ(jsonText(recording.messages[1], "msg", "mid"), mids[1]);
    EXPECT_TRUE(row(mids[0]) && row(mids[1]));
    // After each send an empty text is reported, the next text under the new mid.
    ASSERT_TRUE(test::waitUntil([&] { return typedTexts().size() == 4; }));
    EXPECT_EQ(typedTexts(), (QStringList {u"первое"_qs, QString(), u"второе"_qs, QString()}));
}

TEST_F(ComposerTest, typedTextIsReportedAtOnceInOrder)
{
    QStringList expected;
    QString text;
    for (int i = 0; i < 100; ++i) {
        // Walks through 32 letters and starts over: 0 gives "а", 31 gives "я", 32 gives "а" again.
        // The text grows by one letter each time, so no two reports are equal.
        text += QChar(u'а' + i % 32);
        expected.append(text);
        controller.setText(text);
    }
    // All hundred changes are made without an event loop turn in between, so a controller that
    // merged quick changes into one report would never reach this count.
    ASSERT_TRUE(test::waitUntil([&] { return typedTexts().size() == 100; }));
    EXPECT_EQ(typedTexts(), expected);
    EXPECT_EQ(chat->typedText(), text);
    // Nothing is sent here, so the mid never changes. The std::get also requires that typed
    // content is the sole kind of action recorded.
    for (const ActionData &action : recording.actions)
        EXPECT_EQ(std::get<TypedContent>(action.action()).mid, controller.mid());
}

// A notice passes once 0.1 s go by with no newer one, and each new one restarts the wait. In the
// burst, show at 0 ms, hide at 40 ms and show at 80 ms leave just the last, which passes at 180 ms
// as a single "typing".
TEST_F(ComposerTest, keyboardNoticesAreDebounced)
{
    Keychain::set(QStringLiteral("hash-1"), KeychainKeys::Case::userHash);
    enum Step { show, hide, wait40, wait200 };
    struct Case
    {
        const char *name;
        QList<Step> steps;
        QStringList expected; // "typing" or the finishing text
    };
    const Case cases[] = {
        {"shown", {show, wait200}, {"typing"}},
        {"shown and hidden within 0.1 s", {show, wait40, hide, wait200}, {"typing-finished"}},
        {"shown, then hidden later", {show, wait200, hide, wait200}, {"typing", "typing-finished"}},
        {"a burst ends with its last", {show, wait40, hide, wait40, show, wait200}, {"typing"}},
        {"nothing passes before 0.1 s", {show, wait40}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lets a notice left from the previous pass run out and be posted before the recording is
        // cleared and the spies are made, so that it is not counted in this case.
        MainScheduler::shared().advance(1s);
        // The condition is never true, so this simply runs the event loop for the full 20 ms.
        test::waitUntil([&] { return false; }, 20ms);
        recording.actions.clear();
        QSignalSpy scrolls(&controller, &ChatInputController::scrollRequested);
        QSignalSpy mids(&controller, &ChatInputController::midChanged);
        for (const Step step : c.steps) {
            switch (step) {
            case show:
                keyboard->show();
                break;
            case hide:
                keyboard->hide();
                break;
            case wait40:
                MainScheduler::shared().advance(40ms);
                break;
            case wait200:
                MainScheduler::shared().advance(200ms);
                break;
            }
        }
        // Real time, needed to deliver the posted actions. It does not move the manual clock, so
        // in the last case the notice stays pending at 40 ms.
        test::spinFor(30ms);
        QStringList kinds;
        for (const ActionData &action : keyboardActions()) {
            if (action.kind() == ActionData::Case::typing) {
                const auto &typing = std::get<std::shared_ptr<TypingEvent>>(action.action());
                EXPECT_EQ(typing->timeout, 60000);
                EXPECT_EQ(typing->originator, u"hash-1"_qs);
                kinds.append(QStringLiteral("typing"));
            } else {
                // The finishing action carries a plain string, which is compared as it is with the
                // expected "typing-finished".
                kinds.append(std::get<QString>(action.action()));
            }
        }
        EXPECT_EQ(kinds, c.expected);
        // Each forwarded notice renews the draft and asks for a scroll.
        EXPECT_EQ(scrolls.size(), c.expected.size());
        // The number of expected notices doubles as the number of renewals: a notice swallowed by
        // the debounce must leave the draft's mid alone.
        EXPECT_EQ(mids.size(), c.expected.size());
    }
}

TEST_F(ComposerTest, aTypingNoticeWithoutUserHashHasNoOriginator)
{
    keyboard->show();
    // Past the 0.1 s debounce, so the single notice goes through.
    MainScheduler::shared().advance(150ms);
    ASSERT_TRUE(test::waitUntil([&] { return keyboardActions().size() == 1; }));
    // With no stored hash the originator is absent altogether, not an empty string.
    EXPECT_EQ(
        std::get<std::shared_ptr<TypingEvent>>(keyboardActions()[0].action())->originator, std::nullopt);
}

TEST_F(ComposerTest, theTypingNoticeKeepsTheUserHashOnTheWireAndOutOfTheLog)
{
    const QString hash = QStringLiteral("user-hash-secret-7");
    Keychain::set(hash, KeychainKeys::Case::userHash);
    // Set up before the keyboard shows, so that the log line for the send is captured.
    networktest::LogCapture global(sharedLoggerService().global.wrappedValue());
    keyboard->show();
    MainScheduler::shared().advance(150ms);
    ASSERT_TRUE(test::waitUntil([&] { return keyboardActions().size() == 1; }));

    // The payload meant for the socket carries the hash in full; masking applies to the log text
    // alone.
    const boost::json::value wire = keyboardActions()[0].socketPayload();
    ASSERT_TRUE(wire.is_object());
    EXPECT_EQ(wire.at("originator"), boost::json::value(hash.toStdString()));
    const std::shared_ptr<TypingEvent> typing
        = std::get<std::shared_ptr<TypingEvent>>(keyboardActions()[0].action());
    EXPECT_EQ(wire.at("id"), boost::json::value(TypingEvent::secondsText(typing->date).toStdString()))
        << "the notice's own identifier, not the user hash";
    const QStringList sent = global.messages().filter(QStringLiteral(" was Sended"));
    // Exactly one line reports the send, so the masked form checked next cannot be accompanied by
    // a second, unmasked one.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("\"originator\": \"%1\"").arg(SecretMask::mask(hash))))
        << sent[0].toStdString();
    // No logger holds the hash (the global one has every earlier line by now).
    for (SUILogScope scope : {SUILogScope::global, SUILogScope::ui, SUILogScope::keychain,
             SUILogScope::socket, SUILogScope::network}) {
        // Goes through the stored events of five loggers, since the hash could also slip out where
        // it is saved or read, not just where the notice is sent.
        for (const LogEvent &event : sharedLoggerService().logger(scope)->logs())
            EXPECT_FALSE(event.message().contains(hash)) << event.message().toStdString();
    }
}
