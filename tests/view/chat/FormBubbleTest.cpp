// The in-chat form's logic: checks, masks, where focus goes, what submitting
// sends (and never logs), confirmation by a postback on the action bus, and the
// state a delegate made again finds.
#include "model/ActionDataSubject.h"
#include "model/ChatMessage.h"
#include "session/SessionTestSupport.h"
#include "support/Wait.h"
#include "view/chat/FormBubbleController.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace mivora;
using mivora::test::waitUntil;
using Field = FormEventData::Field;

namespace {

// A field made with the defaults has an empty value and no mask, which passes() refuses; a form
// that is meant to be sent needs each value given here, three characters or longer.
Field formField(std::optional<QString> name, QString value = {}, std::optional<QString> mask = std::nullopt,
    std::optional<QString> placeholder = std::nullopt)
{
    return Field {.placeholder = placeholder, .fieldPrefix = std::nullopt, .name = name, .mask = mask, .value = value};
}

// Each call makes a separate event. Tests that keep the pointer can read what the controller
// wrote, or change the form under it, because setForm() works on that same event and not on a
// copy.
std::shared_ptr<FormEventData> makeForm(QList<Field> fields, std::optional<QString> trigger = QStringLiteral("form-ok"),
    bool show = true, std::optional<QString> caption = std::nullopt)
{
    return std::make_shared<FormEventData>(
        FormEventData::Button {.show = show, .caption = caption, .triggerPostback = trigger}, std::nullopt,
        std::move(fields));
}

ChatMessageRef formMessage(const std::shared_ptr<FormEventData> &form)
{
    return std::make_shared<ChatMessage>(ChatMessage::fromFormEvent(form));
}

// What reached the action bus: "form:<name>=<value>,..." and "postback:<value>".
class BusRecord
{
public:
    BusRecord()
    {
        // m_receiver is the connection's context, so the lambda is disconnected when the record
        // goes. It is declared after `actions` and so destroyed before it: no action can be
        // appended to a list that is already gone.
        QObject::connect(&actionDataSubject(), &ActionDataSubject::sent, &m_receiver, [this](const ActionData &action) {
            // Only filled forms and postbacks are recorded. Other kinds of action are passed over,
            // so the size of `actions` counts just these two.
            if (const auto *filled = std::get_if<FormFilled>(&action.action())) {
                QStringList answers;
                for (const Field &field : filled->fields)
                    answers.append(field.name.value_or(QString()) + QLatin1Char('=') + field.value);
                actions.append(QStringLiteral("form:") + answers.join(QLatin1Char(',')));
            } else if (const auto *postback = std::get_if<std::shared_ptr<Postback>>(&action.action())) {
                actions.append(QStringLiteral("postback:") + (*postback)->value);
            }
        });
    }
    QStringList actions;

private:
    QObject m_receiver;
};

// Puts a postback on the bus without any form being submitted, which is how the tests confirm a
// form from outside its own bubble.
void sendPostback(const QString &value)
{
    actionDataSubject().send(ActionData(std::make_shared<Postback>(value, QStringLiteral("c"))));
}

} // namespace

TEST(FormBubble, fieldChecks)
{
    // Two rules hold together: at least three characters, and a match of the mask if there is one.
    // "ab" fails although ".*" matches it. The mask is searched for, not anchored: "1234" passes
    // "\d{3}" but fails "^\d{3}$". An empty mask counts as none, and one that does not compile
    // refuses the value.
    const struct
    {
        QString value;
        std::optional<QString> mask;
        bool passes;
    } cases[] = {
        {"", std::nullopt, false},
        {"ab", std::nullopt, false},
        {"abc", std::nullopt, true},
        {"abc", QString(), true},
        {"123", R"(^\d{3}$)", true},
        {"1234", R"(^\d{3}$)", false},
        {"1234", R"(\d{3})", true},
        {"ABC", "abc", true}, // case-insensitive
        {"abc", "[a-", false}, // does not compile
        {"ab", R"(.*)", false},
        // A name field: word characters of any script.
        {"Иван Петров", R"(^[\w\s]+$)", true},
        {"Анна", R"(^\w{2,}$)", true},
        {"Анна!", R"(^\w+$)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormBubbleController::passes(formField(QStringLiteral("f"), c.value, c.mask)), c.passes)
            << c.value.toStdString() << " / " << c.mask.value_or(QStringLiteral("none")).toStdString();

    // With no fields there is nothing to fail, so the form counts as valid.
    FormBubbleController empty;
    empty.setForm(makeForm({}));
    EXPECT_TRUE(empty.validate());
}

// The form is shared with its message: a field added to it after the items
// were made has no item, and writing it changes nothing (and does not crash).
TEST(FormBubble, aFieldWithoutItsItemIsNotWritten)
{
    FormBubbleController form;
    const auto event = makeForm({formField("name")});
    form.setForm(event);
    ASSERT_EQ(form.fields().size(), 1);
    // Goes into the shared event behind the controller's back: the event now has two fields, while
    // the controller still has the one item made by setForm(). Index 1 is thus valid for one list
    // and past the end of the other.
    event->fields.append(formField("email"));
    int changes = 0;
    QObject::connect(&form, &FormBubbleController::valuesChanged, [&] { ++changes; });
    form.setValue(1, QStringLiteral("a@b.c"));
    EXPECT_EQ(event->fields[1].value, QString());
    EXPECT_EQ(changes, 0);
    // Index 0 has both a field and an item, so the write goes through and is signalled once. This
    // shows that the silence before came from the missing item and not from a dead connection.
    form.setValue(0, QStringLiteral("Ann"));
    EXPECT_EQ(event->fields[0].value, u"Ann");
    EXPECT_EQ(changes, 1);
    // Fields removed under the items: none is written either.
    event->fields.clear();
    // Now the reverse: the item is still there but its field is gone, so the index has to be
    // checked against the event's list as well.
    form.setValue(0, QStringLiteral("Bob"));
    EXPECT_EQ(changes, 1);
}

TEST(FormBubble, textsAndMasking)
{
    FormBubbleController form;
    auto event = makeForm({formField("city", {}, QStringLiteral("москва")), formField("email")}, QStringLiteral("t"),
        true, std::nullopt);
    event->comment = QStringLiteral("**Bold** and *soft*");
    form.setForm(event);
    // The button was made without a caption, so the default one is shown.
    EXPECT_EQ(form.caption(), "Отправить");
    // The comment comes out as plain text, with the Markdown marks taken away.
    EXPECT_EQ(form.comment(), "Bold and soft");
    EXPECT_TRUE(form.hasButton());
    EXPECT_FALSE(qobject_cast<FormFieldItem *>(form.fields()[0])->isEmail());
    EXPECT_TRUE(qobject_cast<FormFieldItem *>(form.fields()[1])->isEmail());

    // The mask is lower case and matches the last word only. That word comes back with a capital,
    // while "город " before it stays as typed.
    form.setValue(0, QStringLiteral("город москва"));
    EXPECT_EQ(event->fields[0].value, "город Москва");
    form.setValue(0, QString());
    EXPECT_EQ(event->fields[0].value, "");
    // Typing through the item ends in the same event field as setValue() on the controller.
    qobject_cast<FormFieldItem *>(form.fields()[1])->setText(QStringLiteral("a@b.c"));
    EXPECT_EQ(event->fields[1].value, "a@b.c") << "no mask: as typed";

    // This sets the optional to an empty string, which is not the same as having no comment:
    // hasComment() goes by whether the optional is set.
    event->comment = QString();
    FormBubbleController other;
    other.setForm(event);
    EXPECT_TRUE(other.hasComment()) << "an empty comment keeps its place";
    // The same controller takes a second form in place of the first. The button has a caption and
    // a trigger, yet `show` alone decides that it is not offered.
    other.setForm(makeForm({}, QStringLiteral("t"), false, QStringLiteral("Go")));
    EXPECT_FALSE(other.hasButton());
}

// A field keeps the focus it is given, filled or not; Return moves on from a
// filled field, else closes the keyboard and leaves the focus where it is.
TEST(FormBubble, focusStaysWhereItIsPut)
{
    // For Return, "filled" means not empty, which is looser than passes(): the single "x" in the
    // last row is enough to move on to field 1. A requested index of -1 closes the keyboard, and
    // focusedField() then stays at the field where Return was pressed.
    const struct
    {
        const char *what;
        QList<Field> fields;
        bool returnKey;
        int index;
        int requested; // -2: none
        int focused;
    } cases[] = {
        {"third focused, first empty", {formField("a"), formField("b", "bbb"), formField("c")}, false, 2, -2, 2},
        {"filled field focused, another empty", {formField("a"), formField("b", "bbb")}, false, 1, -2, 1},
        {"all filled: a field keeps it", {formField("a", "aaa"), formField("b", "bb")}, false, 0, -2, 0},
        {"nameless field keeps it", {formField(std::nullopt), formField(std::nullopt)}, false, 1, -2, 1},
        {"return in a filled field: next", {formField("a", "aaa"), formField("b", "bbb")}, true, 0, 1, 1},
        {"return in an empty field: keyboard closes", {formField("a"), formField("b")}, true, 0, -1, 0},
        {"return in the last field: keyboard closes", {formField("a", "aaa"), formField("b", "bbb")}, true, 1, -1, 1},
        {"return between nameless fields", {formField(std::nullopt, "x"), formField(std::nullopt)}, true, 0, 1, 1},
    };
    for (const auto &c : cases) {
        FormBubbleController form;
        form.setForm(makeForm(c.fields));
        // The field gets its focus before the spy is made, so that the spy counts only what Return
        // asks for.
        if (c.returnKey)
            form.fieldFocused(c.index);
        QSignalSpy requested(&form, &FormBubbleController::focusRequested);
        if (c.returnKey)
            form.returnPressed(c.index);
        else
            form.fieldFocused(c.index);
        // Plain focusing must ask for nothing at all. If the controller answered with a request of
        // its own, it could pull the focus away from the field the user chose.
        if (c.requested == -2) {
            EXPECT_EQ(requested.size(), 0) << c.what;
        } else {
            ASSERT_EQ(requested.size(), 1) << c.what;
            EXPECT_EQ(requested.first().first().toInt(), c.requested) << c.what;
        }
        EXPECT_EQ(form.focusedField(), c.focused) << c.what;
    }
}

TEST(FormBubble, focusLeavingLogsAndValidates)
{
    FormBubbleController form;
    form.setForm(makeForm({formField("a", "aaa"), formField("b", "b")}));
    // The verdict has three states: unset until the first check, then true or false. A new form is
    // therefore not shown as wrong before the user has left it.
    EXPECT_FALSE(form.isValid().has_value());
    sessiontest::LogLines global;
    form.focusLeft();
    // Leaving logs one line with an empty name after the colon, as no field has the focus any
    // more.
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("Focused")), QStringList {"Focused: "});
    // The second field holds "b", one character, which is below the minimum of three.
    EXPECT_EQ(form.isValid(), false);
    form.setValue(1, QStringLiteral("bbb"));
    EXPECT_EQ(form.isValid(), false) << "only when focus leaves";
    // validate() judges the text as it is now, while isValid() kept its earlier verdict through
    // the edit. Leaving the form again brings the two together.
    EXPECT_TRUE(form.validate());
    form.focusLeft();
    EXPECT_EQ(form.isValid(), true);
}

TEST(FormBubble, submitGuardsAndSends)
{
    // A focus of -2 marks the row whose form is sent. In the second row "12" fits its mask but is
    // too short, so field 1 is asked to take the focus. The sent list also fixes the order: the
    // answers go first, the postback after them.
    const struct
    {
        const char *what;
        QList<Field> fields;
        int focus;
        QStringList sent;
    } cases[] = {
        {"an empty field takes focus", {formField("name", "Анна"), formField("phone")}, 1, {}},
        {"a failing field takes focus", {formField("name", "Анна"), formField("code", "12", R"(^\d+$)")}, 1, {}},
        {"all pass: form then postback",
            {formField("name", "Анна"), formField("email", "anna@example.com")}, -2,
            {"form:name=Анна,email=anna@example.com", "postback:form-ok"}},
    };
    for (const auto &c : cases) {
        BusRecord bus;
        FormBubbleController form;
        form.setForm(makeForm(c.fields));
        QSignalSpy requested(&form, &FormBubbleController::focusRequested);
        form.submit();
        if (c.focus != -2) {
            ASSERT_EQ(requested.size(), 1) << c.what;
            EXPECT_EQ(requested.first().first().toInt(), c.focus) << c.what;
            // Nothing is expected on the bus here, so there is no condition to wait for. Spinning
            // the event loop gives an action sent by mistake the time to arrive before the list is
            // compared.
            test::spinFor(std::chrono::milliseconds(50));
        } else {
            EXPECT_TRUE(waitUntil([&] { return bus.actions.size() == 2; })) << c.what;
        }
        EXPECT_EQ(bus.actions, c.sent) << c.what;
    }
}

// Answers are no log material: not in the submit line, not in the form's own lines.
TEST(FormBubble, answersReachNoLogLine)
{
    // The second answer is this text with "-2" added, so one search for it finds either answer in
    // a log line.
    const QString secret = QStringLiteral("s3cret-answer-7781");
    sessiontest::LogLines global;
    sessiontest::LogLines ui(sharedLoggerService().ui.wrappedValue());
    BusRecord bus;
    FormBubbleController form;
    form.setForm(makeForm({formField("name", secret), formField("code", secret + QStringLiteral("-2"))}));
    form.submit();
    // The form counts as submitted once its own postback has come back over the bus.
    ASSERT_TRUE(waitUntil([&] { return form.isSubmitted(); }));
    const QStringList sending = global.linesStartingWith(QStringLiteral("Sending Filled Form: "));
    ASSERT_EQ(sending.size(), 1);
    // The form's own line may come later than the confirmation. Without this wait the loop below
    // could pass simply because the line was not there yet.
    EXPECT_TRUE(waitUntil([&] { return !ui.linesStartingWith(QStringLiteral("Filled Form: ")).isEmpty(); }));
    for (const QString &line : global.lines() + ui.lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    // The counterpart of the loop above: the answers really were in the form and did travel, so
    // their absence from the logs means something. arg() fills both places marked %1.
    EXPECT_EQ(bus.actions.first(), QStringLiteral("form:name=%1,code=%1-2").arg(secret)) << "the bus carries them";
}

// The bus is open to all postbacks, so a form compares each value with its own trigger. A form
// without a trigger, or without a button to hold one, matches nothing and logs the missing value
// as "nil".
TEST(FormBubble, confirmationByPostback)
{
    const struct
    {
        const char *what;
        std::optional<QString> trigger;
        bool show;
        bool hasButton;
        QString postback;
        bool submitted;
        QString mismatch;
    } cases[] = {
        {"matching postback", QStringLiteral("form-ok"), true, true, "form-ok", true, {}},
        {"button hidden still confirms", QStringLiteral("form-ok"), false, true, "form-ok", true, {}},
        {"other value", QStringLiteral("form-ok"), true, true, "menu", false, "Postback mismatch: menu != form-ok"},
        {"no trigger", std::nullopt, true, true, "menu", false, "Postback mismatch: menu != nil"},
        {"no button", std::nullopt, true, false, "form-ok", false, "Postback mismatch: form-ok != nil"},
    };
    for (const auto &c : cases) {
        auto event = makeForm({formField("a", "aaa")}, c.trigger, c.show);
        // Takes the whole button away, unlike `show` being false, which hides the button but
        // leaves its trigger in force.
        if (!c.hasButton)
            event->button.reset();
        FormBubbleController form;
        form.setForm(event);
        sessiontest::LogLines global;
        sendPostback(c.postback);
        const QStringList mismatches = [&] {
            // Waits for either outcome, not just the expected one, so that a wrong result ends the
            // wait at once and is reported by the checks below.
            test::waitUntil([&] { return form.isSubmitted() || !global.linesStartingWith("Postback mismatch").isEmpty(); });
            return global.linesStartingWith(QStringLiteral("Postback mismatch"));
        }();
        EXPECT_EQ(form.isSubmitted(), c.submitted) << c.what;
        EXPECT_EQ(mismatches, c.mismatch.isEmpty() ? QStringList {} : QStringList {c.mismatch}) << c.what;
        // Mismatch lines may be written at debug level only; whatever else was logged meanwhile is
        // passed over.
        for (const LogEvent &event : global.events()) {
            if (event.message().startsWith(QStringLiteral("Postback mismatch"))) {
                EXPECT_EQ(event.level(), LogLevel::debug) << c.what;
            }
        }
    }
}

// Once sent, by this bubble or confirmed by another, a form is not sent
// again: neither while its postback is on the way nor after it came.
TEST(FormBubble, aSentFormIsNotSentAgain)
{
    // submit() logs each send as it makes it.
    sessiontest::LogLines global;
    const auto sends = [&] { return global.linesStartingWith(QStringLiteral("Sending Filled Form: ")).size(); };
    BusRecord bus;
    FormBubbleController form;
    form.setForm(makeForm({formField("name", "Анна")}, QStringLiteral("once")));
    ASSERT_TRUE(form.canSubmit());
    QSignalSpy changes(&form, &FormBubbleController::canSubmitChanged);
    form.submit();
    // Checked straight after submit(), before the event loop has run: the form is closed by the
    // sending itself and does not wait for the confirmation.
    EXPECT_FALSE(form.canSubmit()) << "on its way";
    EXPECT_GE(changes.size(), 1);
    form.submit();
    // Waits for both actions as well as the confirmation, so that the comparison with the bus
    // below sees the complete list.
    ASSERT_TRUE(waitUntil([&] { return form.isSubmitted() && bus.actions.size() == 2; }));
    EXPECT_FALSE(form.canSubmit()) << "confirmed";
    form.submit();
    // Three calls of submit(), one send: the second came while the postback was under way, the
    // third after it had arrived.
    EXPECT_EQ(sends(), 1);
    EXPECT_EQ(bus.actions, (QStringList {"form:name=Анна", "postback:once"}));

    FormBubbleController other;
    other.setForm(makeForm({formField("name", "Олег")}, QStringLiteral("shared")));
    sendPostback(QStringLiteral("shared"));
    ASSERT_TRUE(waitUntil([&] { return other.isSubmitted(); }));
    EXPECT_FALSE(other.canSubmit());
    // This form never sent anything itself, so the count stays at the one send of the first form.
    other.submit();
    EXPECT_EQ(sends(), 1) << "confirmed by another's postback";
}

TEST(FormBubble, oneTriggerConfirmsTwoForms)
{
    FormBubbleController first;
    FormBubbleController second;
    first.setForm(makeForm({formField("a", "aaa")}, QStringLiteral("shared")));
    second.setForm(makeForm({formField("b", "bbb")}, QStringLiteral("shared")));
    // Only the first form is submitted. Its postback reaches every listener on the bus, and the
    // second has the same trigger, so it is confirmed without having been sent.
    first.submit();
    EXPECT_TRUE(waitUntil([&] { return first.isSubmitted() && second.isSubmitted(); }));
}

TEST(FormBubble, sentStateOutlivesTheDelegate)
{
    auto event = makeForm({formField("a", "aaa")}, QStringLiteral("kept"));
    const ChatMessageRef message = formMessage(event);
    BubbleStateStore store;
    {
        FormBubbleController delegate;
        // The store goes in before the message, an order that all three delegates of this test
        // keep.
        delegate.setStateStore(&store);
        delegate.setMessage(message);
        // Leaves a verdict behind, so that there is a validity to be found again besides the
        // submitted state.
        delegate.focusLeft();
        sendPostback(QStringLiteral("kept"));
        ASSERT_TRUE(waitUntil([&] { return delegate.isSubmitted(); }));
    }
    // Nothing is sent or checked on this controller: the submitted state and the verdict can only
    // come from the store. The field's text comes with the message, whose event outlived the first
    // delegate.
    FormBubbleController again;
    again.setStateStore(&store);
    again.setMessage(message);
    EXPECT_TRUE(again.isSubmitted());
    EXPECT_EQ(again.isValid(), true);
    EXPECT_EQ(again.fields().size(), 1);
    EXPECT_EQ(qobject_cast<FormFieldItem *>(again.fields()[0])->text(), "aaa");

    // Another chat screen has a store of its own: unsent.
    BubbleStateStore otherScreen;
    // The same message with a different store starts afresh, which shows that the state is kept by
    // the store and not written into the message.
    FormBubbleController fresh;
    fresh.setStateStore(&otherScreen);
    fresh.setMessage(message);
    EXPECT_FALSE(fresh.isSubmitted());
    EXPECT_FALSE(fresh.isValid().has_value());
}
