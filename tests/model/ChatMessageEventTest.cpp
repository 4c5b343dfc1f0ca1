/*
 * Turns chat events such as ratings, forms, system notices and debug entries into `ChatMessage`
 * rows, and checks identifier, direction, sender, date and receiver of the result. Events are
 * decoded from JSON into shared objects, handed to the `from...Event` functions and read back
 * through the message's `event`. The receiver comes from the user hash that the fixture stores, so
 * swapping the keychain backend changes the outcome. Later tests follow an event through the
 * direction rule, the cache form, merging, and construction from plain texts.
 */
#include "core/Iso8601.h"
#include "model/ChatMessage.h"
#include "persistence/Keychain.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Case = EventData::Case;
using Service = OriginatorServiceType;

namespace {

class EventMessageTest : public KeychainTest
{
protected:
    // The hash is stored after the base set-up has run, so a test starts with "hash-1" as the
    // receiver to expect.
    void SetUp() override
    {
        KeychainTest::SetUp();
        Keychain::set(QStringLiteral("hash-1"), Keychain::Keys::Case::userHash);
    }
};

// Decodes into a shared object, because the message factories take the event by shared pointer.
template<class T> std::shared_ptr<T> event(const char *json)
{
    return std::make_shared<T>(decode<T>(json));
}

} // namespace

TEST_F(EventMessageTest, eventMessagesAreSentRowsAddressedToTheUser)
{
    // Taken before any row is built, so it is a lower bound for the rows that have no date of
    // their own and are dated with the current time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    struct Row
    {
        const char *name;
        ChatMessage message;
        const char *mid; // nullptr: checked below
        MsgBound type;
        Service service;
        std::optional<QDateTime> date; // none: now
    };
    // The JSON carries no identifier, so the form's own `id` is compared after the table instead
    // of a fixed text in it.
    const auto form = event<FormEventData>(R"({"type":"form"})");
    const auto debug = event<DebugSocketEvent>(R"({"type":"debugMessage","eventId":"d1"})");
    // The order matters: rows[2] and rows[4] are picked out by index below as the gtm and the form
    // row, so a row inserted ahead of them shifts those checks.
    const Row rows[] = {
        {"rating",
            ChatMessage::fromRateEvent(event<RateEventData>(
                R"({"type":"rate","eventId":"r1","originator":"agent","dt":"2024-05-01T10:00:00Z"})")),
            "r1", MsgBound::outbound, Service::agent, *Iso8601::fromString(u"2024-05-01T10:00:00Z")},
        {"rating, fraction",
            ChatMessage::fromRateEvent(event<RateEventData>(
                R"({"type":"rate","eventId":"r2","originator":"bot","dt":"2024-05-01T10:00:00.5Z"})")),
            "r2", MsgBound::outbound, Service::bot, *Iso8601::fromString(u"2024-05-01T10:00:00.500Z")},
        {"gtm", ChatMessage::fromSocketEvent(event<SocketChatEvent>(R"({"type":"gtm-event","eventId":"g"})")),
            "g", MsgBound::general, Service::bot, std::nullopt},
        {"system",
            ChatMessage::fromSocketEvent(event<SocketChatEvent>(
                R"({"type":"agent-joined","mid":"s","time":"2024-05-01T12:00:00.000Z"})")),
            "s", MsgBound::general, Service::mivora, *Iso8601::fromString(u"2024-05-01T12:00:00.000Z")},
        {"form", ChatMessage::fromFormEvent(form), nullptr, MsgBound::general, Service::mivora, std::nullopt},
        {"debug", ChatMessage::fromDebugEvent(debug), "d1", MsgBound::general, Service::mivora, std::nullopt},
        {"typing finished",
            ChatMessage::fromEventData(EventData::fromEventName(QStringLiteral("typing-finished"))),
            "typing-finished", MsgBound::general, Service::mivora, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.mid) {
            EXPECT_EQ(row.message.mid, QString::fromUtf8(row.mid));
        }
        EXPECT_EQ(row.message.type, row.type);
        EXPECT_EQ(row.message.originator->service, row.service);
        EXPECT_EQ(row.message.status, MessageStatus(MessageStatus::Case::sent));
        EXPECT_EQ(row.message.receiverId, QStringLiteral("hash-1"));
        // Stops the test here, since the form's event is dereferenced after the loop.
        ASSERT_TRUE(row.message.event);
        if (row.date) {
            EXPECT_EQ(row.message.date, *row.date);
        } else {
            EXPECT_GE(row.message.date, before);
        }
    }
    EXPECT_EQ(rows[2].message.originator->isBot, true);
    // This compares pointers, so the message has to hold the very object it was given and not an
    // equal copy.
    EXPECT_EQ(rows[4].message.event->event<FormEventData>(), form) << "the event object itself";

    // Two forms are two messages, each under its event's identifier.
    const auto second = event<FormEventData>(R"({"type":"form"})");
    EXPECT_EQ(ChatMessage::fromFormEvent(form).mid, form->id);
    EXPECT_NE(ChatMessage::fromFormEvent(second).mid, ChatMessage::fromFormEvent(form).mid);

    // The new backend is empty, so there is no hash to address the row to and the receiver stays
    // absent.
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    EXPECT_EQ(ChatMessage::fromFormEvent(form).receiverId, std::nullopt);
}

TEST_F(EventMessageTest, anUnknownEventAsksItsKind)
{
    GlobalLog log;
    // An unknown type still decodes into an event. The message built from it gets a fixed mid and
    // sender, and the lookup leaves a log line.
    const ChatMessage message = ChatMessage::fromEventData(decode<EventData>(R"({"type":"zzz"})"));
    EXPECT_EQ(message.originator->service, Service::mivora);
    EXPECT_EQ(message.mid, QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("Unknown event: ")));
}

TEST_F(EventMessageTest, eventsDecideTheDirectionMergeAndSurviveTheCache)
{
    const EventData joined = decode<EventData>(R"({"type":"agent-joined","eventId":"e"})");
    // Buttons alone would make a message outbound, but the event goes before them and makes it
    // general. A receiver goes before the event: "other" is not the stored hash, so the result is
    // inbound.
    EXPECT_EQ(ChatMessage::directionOf(std::nullopt, std::nullopt, QList<ButtonInfo> {ButtonInfo {}}, joined),
        MsgBound::general);
    EXPECT_EQ(ChatMessage::directionOf(QStringLiteral("other"), std::nullopt, std::nullopt, joined),
        MsgBound::inbound);

    const auto form = event<FormEventData>(
        R"({"type":"form","comment":"c","fields":[{"name":"email","placeholder":"Email","value":"a@b.c"}]})");
    ChatMessage message = ChatMessage::fromFormEvent(form);
    // The event has to survive a trip through text: the restored object is a new one, so its
    // identifier, fields and comment are compared one by one.
    const ChatMessage cached = decode<ChatMessage>(encode(message).c_str());
    ASSERT_TRUE(cached.event);
    const auto restored = cached.event->event<FormEventData>();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->id, form->id);
    EXPECT_EQ(restored->fields, form->fields);
    EXPECT_EQ(restored->comment, QStringLiteral("c"));
    // In the cache record the event is a single string, not a nested object.
    EXPECT_TRUE(bj::parse(encode(message)).as_object().at("event").is_string());
    EXPECT_FALSE(message.description().contains(QStringLiteral("\"event\":    nil")));

    // A newer copy brings its event; one without keeps the held one.
    ChatMessage plain(ChatMessage::Parameters {.mid = message.mid, .type = MsgBound::general});
    // The two messages share a mid, as copies of one message do. The second update brings no event
    // and must not clear the one just received.
    plain.update(message);
    EXPECT_EQ(plain.event, message.event);
    plain.update(ChatMessage(ChatMessage::Parameters {.mid = message.mid, .type = MsgBound::general}));
    EXPECT_TRUE(plain.event);

    // A cache record whose event does not read keeps the rest of the message.
    bj::object record = bj::parse(encode(message)).as_object();
    // Replaces the event by a string that yields no event. Only that field is lost, and the record
    // itself still reads.
    record["event"] = "bm90IGFuIGV2ZW50";
    const ChatMessage broken = decode<ChatMessage>(bj::serialize(record).c_str());
    EXPECT_FALSE(broken.event);
    EXPECT_EQ(broken.mid, message.mid);
}

TEST_F(EventMessageTest, builtFromRawTexts)
{
    // "sideways" is no known direction, so the agent sender makes the message outbound. The event
    // name is matched without regard to case, and the missing status text becomes sent.
    const ChatMessage message(ChatMessage::RawTextParameters {
        .mid = QStringLiteral("m"),
        .text = QStringLiteral("Anna joined"),
        .originator
        = Originator::withServiceText(QStringLiteral("agent"), QStringLiteral("a1"), QStringLiteral("Anna")),
        .typeText = QStringLiteral("sideways"),
        .eventText = QStringLiteral("AGENT-JOINED"),
        .dateText = QStringLiteral("2024-05-01T12:00:00.000Z"),
    });
    EXPECT_EQ(message.status, MessageStatus(MessageStatus::Case::sent));
    EXPECT_EQ(message.type, MsgBound::outbound) << "the originator decides";
    EXPECT_EQ(message.date, *Iso8601::fromString(u"2024-05-01T12:00:00.000Z"));
    ASSERT_TRUE(message.event);
    EXPECT_EQ(message.event->kind(), Case::agentConnected);
    // The event is filled from the message's own fields: mid becomes its id, the text its title,
    // and the originator supplies the name, the agent id and the service text.
    const auto system = message.event->event<SocketChatEvent>();
    EXPECT_EQ(system->id, QStringLiteral("m"));
    EXPECT_EQ(system->title, QStringLiteral("Anna joined"));
    EXPECT_EQ(system->name, QStringLiteral("Anna"));
    EXPECT_EQ(system->agentId, QStringLiteral("a1"));
    EXPECT_EQ(system->originator, QStringLiteral("agent"));
    EXPECT_EQ(system->time, message.date);

    // Without a direction text, originator or receiver, the event named (even by no
    // text) makes the row general.
    const ChatMessage bare(
        ChatMessage::RawTextParameters {.mid = QStringLiteral("b"), .statusText = QStringLiteral("read")});
    // Unlike the first message, this one has no sender to decide the direction, and no event is
    // attached although the row is general.
    EXPECT_EQ(bare.type, MsgBound::general);
    EXPECT_FALSE(bare.event);
    EXPECT_EQ(bare.status, MessageStatus(MessageStatus::Case::read));
}
