/*
 * Checks the wire names of server events in both directions, and the capitalising of event names
 * that have no handler.
 */
#include "session/ServerEvent.h"
#include "session/EventHandlers.h"

#include "../core/Printers.h"

#include <gtest/gtest.h>

using namespace mivora;

TEST(ServerEventTest, WireNamesInOrder)
{
    QStringList names;
    for (const ServerEvent event : allServerEvents())
        names << toString(event);
    EXPECT_EQ(names.join(u','),
        QStringLiteral(
            "connect,reconnect,message,mivoraWSError,event,modifyOrDelete,setup,info,ping,pong,disconnect"));
    // The enumerator is called error but its wire name is not, so plain "error" is rejected below.
    EXPECT_EQ(serverEventFromString(QStringLiteral("mivoraWSError")), ServerEvent::error);
    for (const char *other : {"error", "Connect", "", "statusChange"})
        EXPECT_FALSE(serverEventFromString(QString::fromLatin1(other))) << other;
}

TEST(ServerEventTest, UnhandledEventNamesAreCapitalisedWordByWord)
{
    // Letters after a word's first are lowered, so "statusChange" becomes "Statuschange"; a hyphen
    // or a space starts a new word.
    const std::pair<const char *, const char *> cases[]
        = {{"statusChange", "Statuschange"}, {"typing-finished", "Typing-Finished"},
            {"reconnectAttempt", "Reconnectattempt"}, {"a b", "A B"}, {"", ""}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(EventHandlers::capitalized(QString::fromLatin1(name)), QString::fromLatin1(expected));
}
