/*
 * Checks how a link finds the declaration that presents its value, when a presentation starts anew
 * or is updated, and how error alerts appear and go. Declarations are placed on a small tree of
 * QQuickItems and looked up from the link towards the root. Alerts take effect on later turns of
 * the event loop, so the tests run it a counted number of times and look at the state between
 * turns. Failed links are judged by the text captured from the console, and operations that may
 * fail by both their completion and the alert that follows.
 */
#include "navigation/Presentation.h"
#include "NavigationTestSupport.h"
#include "navigation/ErrorAlerts.h"
#include "navigation/Navigation.h"
#include "network/NetworkError.h"
#include "support/ConsoleCapture.h"
#include "support/Wait.h"
#include "ui/Environment.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QSignalSpy>

using namespace mivora;
using namespace mivora::test;

namespace {

// A declaration placed on `item`, as QML places one.
PresentationDeclaration *declare(QQuickItem *item, const char *valueType)
{
    // The item is the parent and deletes the declaration, so callers do not have to. The value
    // type is set between classBegin() and componentComplete(), the order in which the QML engine
    // builds an object.
    auto *declaration = new PresentationDeclaration(item);
    declaration->classBegin();
    declaration->setValueType(QString::fromLatin1(valueType));
    declaration->componentComplete();
    return declaration;
}

// Supplies the context that the alerter's functions work on, and owns it so that tests can inspect
// it directly.
class Alerter : public ErrorAlerter
{
public:
    AlertContext *alert() const override { return context; }
    AlertContext *context = new AlertContext;
    ~Alerter() override { delete context; }
};

// Runs the event loop a fixed number of times, so that a test can tell on which pass a deferred
// effect shows.
void turns(int count)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(Presentation, theNearestDeclarationForTheExactTypeServesALink)
{
    //   root ─ outer [Item] ─ inner [Item, Other] ─ innerLink
    //        │              └ outerLink
    //        └ sibling [Card] ; cousin ─ cousinLink
    QQuickItem root;
    QQuickItem outer(&root), inner(&outer), innerLink(&inner), outerLink(&outer);
    QQuickItem sibling(&root), cousin(&root), cousinLink(&cousin);
    PresentationDeclaration *outerItem = declare(&outer, "Item");
    PresentationDeclaration *innerItem = declare(&inner, "Item");
    PresentationDeclaration *other = declare(&inner, "Other");
    PresentationDeclaration *card = declare(&sibling, "Card");

    EXPECT_EQ(PresentationDeclaration::nearest(&innerLink, "Item"), innerItem);
    // The inner item is a sibling of this link and not an ancestor, so its declaration is passed
    // over.
    EXPECT_EQ(PresentationDeclaration::nearest(&outerLink, "Item"), outerItem);
    EXPECT_EQ(PresentationDeclaration::nearest(&innerLink, "Other"), other);
    // The card declaration sits on another branch of the tree, so it cannot be seen from here.
    EXPECT_EQ(PresentationDeclaration::nearest(&cousinLink, "Card"), nullptr);

    // A link for the class presents an instance of a subclass; a link for the
    // subclass finds no declaration for the class.
    ConsoleCapture console;
    QQuickItem cardLink(&sibling);
    PhotoCard photo;
    EXPECT_TRUE(Navigation::present(&cardLink, "Card", QVariant::fromValue(&photo)));
    EXPECT_EQ(card->item(), QVariant::fromValue(&photo));
    // The declaration is chosen by the type name the link gives, not by the value, and that name
    // has to match exactly.
    EXPECT_FALSE(Navigation::present(&cardLink, "PhotoCard", QVariant::fromValue(&photo)));
    EXPECT_FALSE(Navigation::present(&cousinLink, "Card", QVariant::fromValue(&photo)));
    // The message names the link's type: the second refusal also carries a photo card but prints
    // "Card".
    const std::string line
        = "A PresentationLink is presenting a value of type “PhotoCard” but there is no matching "
          "presentationDestination declaration visible from the location of the link. The link "
          "cannot be activated\n";
    EXPECT_EQ(console.take(),
        line
            + "A PresentationLink is presenting a value of type “Card” but there is no "
              "matching presentationDestination declaration visible from the location of the "
              "link. The link cannot be activated\n");
    // No value: nothing, not even the line.
    EXPECT_FALSE(Navigation::present(&cousinLink, "Card", QVariant()));
    // take() empties the capture, so this sees just what was written since the last check.
    EXPECT_EQ(console.take(), "");

    // A declaration that goes leaves the outer one in force.
    delete innerItem;
    EXPECT_EQ(PresentationDeclaration::nearest(&innerLink, "Item"), outerItem);
}

TEST(Presentation, aValueOfTheSameIdentityUpdatesTheShownView)
{
    QQuickItem scope;
    PresentationDeclaration *declaration = declare(&scope, "Item");
    QSignalSpy started(declaration, &PresentationDeclaration::presentationStarted);
    declaration->present(QVariantMap {{"id", 1}, {"name", "first"}});
    declaration->present(QVariantMap {{"id", 1}, {"name", "renamed"}});
    // The id is 1 both times, so the shown item is replaced by the renamed one without the signal
    // being sent again.
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(declaration->item().toMap().value("name"), "renamed");
    declaration->present(QVariantMap {{"id", 2}});
    EXPECT_EQ(started.count(), 2);
    // Identities of different types never match (the text "2" is a new view);
    // numbers match by value.
    declaration->present(QVariantMap {{"id", "2"}});
    EXPECT_EQ(started.count(), 3);
    // The comparison is with the value shown last, which now has the text "2" as its id, so 2.0
    // starts the fourth presentation. The integer 2 after it matches 2.0 and starts none.
    declaration->present(QVariantMap {{"id", 2.0}});
    EXPECT_EQ(started.count(), 4);
    declaration->present(QVariantMap {{"id", 2}});
    EXPECT_EQ(started.count(), 4);

    // The presented view dismisses through the environment.
    QQuickItem content;
    // The content root ties the presented items to the declaration; dismissFrom() on an item
    // inside relies on that to reach it.
    declaration->setContentRoot(&content);
    QQuickItem inside(&content);
    EXPECT_TRUE(Environment::dismissFrom(&inside));
    EXPECT_FALSE(declaration->isPresented());
    EXPECT_FALSE(Environment::dismissFrom(&scope));
}

TEST(ErrorAlerts, presentAndDismissTakeEffectOneTurnLater)
{
    AlertContext context;
    // Both calls fall in the same turn, so the second alert takes the place of the first before
    // either is shown.
    context.present([] { return Alert {"First", std::nullopt, {}}; });
    context.present([] { return Alert {"Second", QStringLiteral("Text"), {}}; });
    EXPECT_FALSE(context.isActive());
    turns(1);
    EXPECT_TRUE(context.isActive());
    Alert shown = context.currentAlert();
    EXPECT_EQ(shown.title, "Second");
    EXPECT_EQ(shown.messageText(), "Text");
    // An alert without buttons of its own still offers "OK", so it can be closed.
    EXPECT_EQ(shown.buttonTitles(), QStringList {"OK"});

    context.dismiss();
    // Dismissing is deferred as well: the alert is still active until the loop has run.
    EXPECT_TRUE(context.isActive());
    turns(1);
    EXPECT_FALSE(context.isActive());
    EXPECT_TRUE(context.hasContent()); // the last content stays

    AlertContext empty;
    // Writing through the binding acts at once, unlike present(). It can therefore activate a
    // context that never received content, which must then give an empty title and the default
    // button.
    empty.isActiveBinding().setValue(true);
    EXPECT_TRUE(empty.isActive());
    shown = empty.currentAlert();
    EXPECT_EQ(shown.title, "");
    EXPECT_FALSE(shown.hasMessage());
    EXPECT_EQ(shown.buttonTitles(), QStringList {"OK"});

    // A binding that outlives its context reads false and writes nowhere.
    auto *owned = new AlertContext;
    const ValueBinding<bool> binding = owned->isActiveBinding();
    binding.setValue(true);
    EXPECT_TRUE(binding.value());
    // The binding is kept beyond its context on purpose, so it has to notice the deletion instead
    // of using the pointer.
    delete owned;
    EXPECT_FALSE(binding.value());
    binding.setValue(true);
    EXPECT_FALSE(binding.value());
}

TEST(ErrorAlerts, errorsWithTheirOwnTextsShowThemOthersTheirDescription)
{
    Alerter alerter;
    const NetworkError network = NetworkError::unacceptableStatusCode(500);
    // The button text passed here goes unused, because a NetworkError brings its own title,
    // message and button.
    alerter.alertError(std::make_exception_ptr(network), "Ignored");
    turns(1);
    Alert shown = alerter.context->currentAlert();
    EXPECT_EQ(shown.title, network.errorTitle());
    EXPECT_EQ(shown.messageText(), network.errorMessage());
    EXPECT_EQ(shown.buttonTitles(), QStringList {network.errorButtonText()});

    alerter.alertError(std::make_exception_ptr(Error("Something broke")), "Close");
    turns(1);
    shown = alerter.context->currentAlert();
    // A plain Error has just a description, which becomes the title; the message stays empty and
    // the passed button text is used.
    EXPECT_EQ(shown.title, "Something broke");
    EXPECT_FALSE(shown.hasMessage());
    EXPECT_EQ(shown.buttonTitles(), QStringList {"Close"});
    // Answering with the first button closes the alert at once, without waiting for a turn.
    alerter.context->respond(0);
    EXPECT_FALSE(alerter.context->isActive());

    // Neither a library nor a standard error: the generic text.
    alerter.alertError(std::make_exception_ptr(42), "OK");
    turns(1);
    EXPECT_EQ(alerter.context->currentAlert().title, "The operation couldn’t be completed.");
    // A null exception pointer gives an empty text, not the generic one.
    EXPECT_EQ(ErrorAlerter::descriptionOf(nullptr), QString());
}

TEST(ErrorAlerts, tryWithErrorAlertReportsAtOnceAndAlertsLater)
{
    Alerter alerter;
    using Outcome = std::optional<Error>;
    // The outer optional tells whether the completion ran, the inner one whether it received an
    // error. A success is thus an engaged outer with an empty inner.
    std::optional<Outcome> completed;
    alerter.tryWithErrorAlert<Error>([](const auto &callback) { callback(std::nullopt); },
        [&](const Outcome &outcome) { completed = outcome; });
    ASSERT_TRUE(completed);
    EXPECT_FALSE(*completed);
    // A failure below needs two turns to show its alert, so three are enough to rule out a late
    // one.
    turns(3);
    EXPECT_FALSE(alerter.context->isActive());

    completed.reset();
    alerter.tryWithErrorAlert<Error>([](const auto &callback) { callback(Error("Failed")); },
        [&](const Outcome &outcome) { completed = outcome; });
    // The completion has already run inside the call, before any turn, while the alert is still to
    // come.
    ASSERT_TRUE(completed && *completed);
    EXPECT_EQ((*completed)->localizedDescription(), "Failed");
    EXPECT_FALSE(alerter.context->isActive());
    turns(1);
    EXPECT_FALSE(alerter.context->isActive()); // one hop more than present()
    turns(1);
    EXPECT_TRUE(alerter.context->isActive());
    EXPECT_EQ(alerter.context->currentAlert().buttonTitles(), QStringList {"OK"});

    // An operation that reports after it has returned still reaches the completion.
    std::function<void(const Outcome &)> report;
    completed.reset();
    // The callback is copied out, so it must keep working after the call that supplied it has
    // returned.
    alerter.tryWithErrorAlert<Error>([&](const auto &callback) { report = callback; },
        [&](const Outcome &outcome) { completed = outcome; });
    EXPECT_FALSE(completed);
    report(Error("Late"));
    ASSERT_TRUE(completed && *completed);
    EXPECT_EQ((*completed)->localizedDescription(), "Late");

    Alerter quiet;
    bool ran = false;
    quiet.tryWithErrorAlert([&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    });
    // The overload for tasks does not start the operation within the call, so the flag is still
    // false here and the loop has to run first.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    turns(3);
    EXPECT_FALSE(quiet.context->isActive());

    Alerter loud;
    loud.tryWithErrorAlert([]() -> QCoro::Task<> {
        // Sleeping first makes the task suspend, so the error is thrown on a later resumption and
        // still has to reach the alert.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw Error("Thrown");
    });
    EXPECT_TRUE(waitUntil([&] { return loud.context->isActive(); }));
    EXPECT_EQ(loud.context->currentAlert().title, "Thrown");
    EXPECT_EQ(loud.context->currentAlert().buttonTitles(), QStringList {"OK"});
}
