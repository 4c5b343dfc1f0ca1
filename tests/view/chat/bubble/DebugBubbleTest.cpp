// The debug event card's logic: title, dump and the console dump on each appearance.
#include "core/LocaleString.h"
#include "support/ConsoleCapture.h"
#include "view/chat/bubble/DebugBubbleModel.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLocale>

using namespace mivora;

namespace {

// Feeds a DebugBubbleModel one event as a map and checks the title, the short dump and the text
// printed by appeared(). The event mixes strings, numbers, booleans, null, lists and nested
// objects, so one printout covers how each is written. A second event, with no type, shows the
// model left empty by a failed decode.
QVariantMap debugEventJson()
{
    return QJsonDocument::fromJson(R"({"type": "debugMessage", "eventId": "dbg-1", "nodeType": "condition",
        "inputData": {"input1": "in-text", "imput222": "second"}, "success": false, "errorText": "oops",
        "internalLogic": {"condition": "a > b", "logicData": true}, "outputData": {"number": 42, "string": "out"},
        "time": "2024-01-01T00:00:00Z", "nextNodeId": "n2", "nodeId": "n1",
        "result": {"deep": [1, {"deeper": "x"}]}, "contextChanges": null, "actionData": ["a"]})")
        .toVariant()
        .toMap();
}

} // namespace

TEST(DebugBubble, titleDumpAndConsoleDumpPerAppearance)
{
    DebugBubbleModel model;
    model.setEventJson(debugEventJson());
    ASSERT_TRUE(model.debugEvent());
    EXPECT_EQ(model.title(), QLocale().toUpper(localized(LocaleString::debug)));
    EXPECT_EQ(model.title(), model.title().toUpper());
    // The event's own JSON form: its kind and identifier.
    EXPECT_EQ(model.dump(), QVariantMap({{"type", "debugMessage"}, {"id", "dbg-1"}}));

    // Capturing starts after the event is set, so only what appeared() prints is compared.
    test::ConsoleCapture console;
    model.appeared();
    const std::string first = console.take();
    // Looks for fragments, so the order of the entries is free. Nested keys are indented by two
    // spaces, null prints as nil, and strings are quoted while the kind is not.
    for (const char *part : {"- eventId: \"dbg-1\"", "- nodeType: \"condition\"", "  - imput222: \"second\"",
             "- success: false", "  - logicData: true", "  - number: 42", "- contextChanges: nil", "deeper",
             "- actionData: ", "- type: debugMessage", "- id: \"dbg-1\""})
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
    model.appeared();
    EXPECT_EQ(console.take(), first);
}

TEST(DebugBubble, anUndecodableEventShowsAndPrintsNothing)
{
    DebugBubbleModel model;
    model.setEventJson({{"nodeId", "no kind"}});
    EXPECT_FALSE(model.debugEvent());
    EXPECT_TRUE(model.title().isEmpty());
    EXPECT_TRUE(model.dump().isEmpty());
    test::ConsoleCapture console;
    model.appeared();
    EXPECT_TRUE(console.take().empty());
}
