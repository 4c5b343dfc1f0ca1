/*
 * Follows an EventData through its ways in and out: received JSON, event names, event objects, the
 * written socket form and the cache text. Decoding picks a case by the type member and falls back
 * to some when the payload does not fit, or to an edit when no type can be read. The written form
 * has one member keyed by channel and can lose detail, whereas the cache text keeps the payload.
 * Equality compares that content, not just identifiers.
 */
#include "model/EventData.h"
#include "persistence/Keychain.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Case = EventData::Case;
using Kind = SEvent::Case;

TEST(EventData, aReceivedPayloadIsReadAsItsKindsCase)
{
    struct Row
    {
        const char *json;
        Case kind;
        const char *name;
    };
    // The type alone does not decide the case, since the payload must also read as that kind.
    // "typing" with a timeout becomes typing, but without one it becomes some. "rate" is more
    // tolerant: a numeric eventId does not push it out of its case.
    const Row rows[] = {
        {R"({"type":"agent-joined","eventId":"e"})", Case::agentConnected, "agent-joined"},
        {R"({"type":"agent-disconnected"})", Case::agentDisconnected, "agent-disconnected"},
        {R"({"type":"ga-event"})", Case::gaEvent, "ga-event"},
        {R"({"type":"gtm-event"})", Case::gtmEvent, "gtm-event"},
        {R"({"type":"block-user"})", Case::block, "block-user"},
        {R"({"type":"read","mid":"m"})", Case::read, "read"},
        {R"({"type":"rate","eventId":"r"})", Case::rate, "rate"},
        {R"({"type":"rate","eventId":5})", Case::rate, "rate"},
        {R"({"type":"typing","timeout":1})", Case::typing, "typing"},
        {R"({"type":"typed-content","alreadyTypedText":"t","mid":"m"})", Case::typedContent, "typed-content"},
        {R"({"type":"form","fields":[]})", Case::form, "form"},
        {R"({"type":"postback","value":"v","caption":"c"})", Case::postback, "postback"},
        {R"({"type":"debugMessage"})", Case::debug, "debugMessage"},
        {R"({"type":"message-accepted","mid":"m"})", Case::messageAccepted, "message-accepted"},
        {R"({"type":"modifyOrDelete","mId":"m"})", Case::modifyOrDelete, "modifyOrDelete"},
        {R"({"type":"loadHistory","sessionId":"s","offset":0})", Case::loadHistory, "loadHistory"},
        // A payload that does not read as its kind's becomes some, as does an unknown kind.
        {R"({"type":"typing-finished"})", Case::some, "UNKNOWN"},
        {R"({"type":"typing"})", Case::some, "UNKNOWN"},
        {R"({"type":"message-accepted"})", Case::some, "UNKNOWN"},
        {R"({"type":"zzz"})", Case::some, "UNKNOWN"},
        // Without a readable type: an edit or deletion.
        {R"({"mId":"m"})", Case::modifyOrDelete, "modifyOrDelete"},
        {R"({"type":5,"mId":"m"})", Case::modifyOrDelete, "modifyOrDelete"},
    };
    for (const Row &row : rows) {
        const EventData event = decode<EventData>(row.json);
        EXPECT_EQ(event.kind(), row.kind) << row.json;
        EXPECT_EQ(event.typeName(), QString::fromUtf8(row.name)) << row.json;
        // This id is the type name, not the identifier of the event inside, so two different
        // events of one kind share it.
        EXPECT_EQ(event.id(), event.typeName());
    }
    const EventData system = decode<EventData>(R"({"type":"agent-joined","eventId":"e"})");
    // The assertion guards the pointer that event returns before the next line dereferences it.
    ASSERT_TRUE(system.event<SocketChatEvent>());
    EXPECT_EQ(system.event<SocketChatEvent>()->id, QStringLiteral("e"));
    EXPECT_EQ(system.type(), SEvent(Kind::agentConnected));
    // A rating request without eventId still reads as one, with a new identifier.
    const EventData rate = decode<EventData>(R"({"type":"rate"})");
    EXPECT_EQ(rate.kind(), Case::rate);
    EXPECT_EQ(rate.event<RateEventData>()->id.size(), 36);
}

TEST(EventData, failsOnlyForAPayloadThatIsNoObjectOrNoEdit)
{
    {
        // The inner block ends this log before the second one starts. An object with neither type
        // nor mId is tried as an edit, fails for the missing key, and does not produce the
        // EventData error line.
        GlobalLog log;
        EXPECT_EQ(decodingError<EventData>(R"({"text":"x"})").kind(), DecodingError::Kind::keyNotFound);
        EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("Error decoding EventData")));
    }
    GlobalLog log;
    // An array is not an object at all, so it fails as typeMismatch, and this failure does leave a
    // log line.
    EXPECT_EQ(decodingError<EventData>(R"(["event"])").kind(), DecodingError::Kind::typeMismatch);
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Error decoding EventData: ")));
}

TEST(EventData, anUnknownEventIsNamedByItsJSONText)
{
    const EventData unknown = decode<EventData>(R"({"type":"zzz","n":1})");
    // Started after decoding, so it holds only what the two calls below log. The title is asked
    // for first, while the log must still be empty, because type() is the call that adds a line.
    GlobalLog log;
    EXPECT_EQ(unknown.localizedTitle(), QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(log.lines().isEmpty());
    const SEvent kind = unknown.type();
    EXPECT_EQ(kind.kind(), Kind::some);
    // Both sides are parsed, so differences in spacing or member order do not matter.
    EXPECT_EQ(bj::parse(kind.rawValue().toStdString()), bj::parse(R"({"type":"zzz","n":1})"));
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("Unknown event: ") + kind.rawValue()});
}

TEST(EventData, writesOneMemberKeyedByItsCase)
{
    const RateAction rating {.eventId = QStringLiteral("r")};
    // The key is the channel: a rating goes under "action". Its unset optional members are left
    // out.
    EXPECT_EQ(encode(EventData::fromEvent(rating)), R"({"action":{"eventId":"r","type":"rate"}})");
    // This case carries only a text, so the value is a bare string instead of an object.
    EXPECT_EQ(encode(*EventData::make(Case::typingFinished, QStringLiteral("typing-finished"))),
        R"({"event":"typing-finished"})");
    EXPECT_EQ(encode(EventData::fromEvent(LoadHistory {QStringLiteral("s"), -1})),
        R"({"loadHistory":{"sessionId":"s","offset":-1}})");
    // The message identifier is read from mId but written as id, next to a type the received
    // payload did not have.
    EXPECT_EQ(encode(decode<EventData>(R"({"mId":"m"})")),
        R"({"modifyOrDelete":{"type":"modifyOrDelete","id":"m"}})");
    const EventData form = decode<EventData>(R"({"type":"form"})");
    EXPECT_EQ(bj::parse(encode(form)).as_object().begin()->key(), "action");
}

TEST(EventData, builtFromANameOrAnEvent)
{
    // The names are turned into events on an in-memory backend, so this part of the test does not
    // touch a stored keychain. The shared backend is reset below, once the last event has been
    // built from a name.
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    struct Row
    {
        const char *name;
        Case kind;
    };
    // Names must match exactly here: "Typing" becomes some, although SEvent would read it as
    // typing. Some real kinds, such as "block-user" and "postback", are not buildable from a name
    // alone and also become some.
    const Row rows[] = {
        {"agent-joined", Case::agentConnected},
        {"form", Case::form},
        {"message-accepted", Case::messageAccepted},
        {"modifyOrDelete", Case::modifyOrDelete},
        {"typing", Case::typing},
        {"typed-content", Case::typedContent},
        {"typing-finished", Case::typingFinished},
        {"loadHistory", Case::loadHistory},
        {"block-user", Case::some},
        {"debugMessage", Case::some},
        {"postback", Case::some},
        {"Typing", Case::some},
    };
    for (const Row &row : rows)
        EXPECT_EQ(EventData::fromEventName(QString::fromUtf8(row.name)).kind(), row.kind) << row.name;

    // The unknown name is not lost, since it becomes the JSON payload of the some case.
    EXPECT_EQ(std::get<JSON>(EventData::fromEventName(QStringLiteral("block-user")).payload()),
        JSON(QStringLiteral("block-user")));
    // A name carries no data, so the events get placeholders: an empty session with offset -1, the
    // name itself as eventId for a rating, and "0" as message identifier for an edit.
    EXPECT_EQ(std::get<LoadHistory>(EventData::fromEventName(QStringLiteral("loadHistory")).payload()),
        (LoadHistory {QString(), -1}));
    EXPECT_EQ(EventData::fromEventName(QStringLiteral("rate")).event<RateEventData>()->eventId,
        QStringLiteral("rate"));
    EXPECT_EQ(EventData::fromEventName(QStringLiteral("modifyOrDelete")).event<ModifyOrDeleteEvent>()->mId,
        QStringLiteral("0"));
    KeychainBackend::setShared(nullptr);

    const auto read = std::make_shared<SocketChatEvent>(Kind::read, SocketChatEvent::Parameters {});
    const EventData fromRead = EventData::fromEvent(read);
    EXPECT_EQ(fromRead.kind(), Case::read);
    // Compares pointers, not contents: the EventData shares the object it was given, so a change
    // made through one is visible through the other.
    EXPECT_EQ(fromRead.event<SocketChatEvent>(), read) << "the object itself";
    EXPECT_EQ(
        EventData::fromEvent(std::make_shared<SocketChatEvent>(Kind::gaEvent, SocketChatEvent::Parameters {}))
            .kind(),
        Case::gaEvent);
    // A plain ChatEvent of this kind is stored as its JSON text, not as the object.
    EXPECT_EQ(EventData::fromEvent(std::make_shared<ChatEvent>(Kind::typingFinished, QStringLiteral("i")))
                  .payload(),
        EventData::Payload(QStringLiteral(R"({"type":"typing-finished","id":"i"})")));

    // A pair from rawValue comes back as the same case only for the names fromEventName knows.
    const EventData rated = EventData::fromEvent(RateAction {.eventId = QStringLiteral("r")});
    // The result is empty when the payload is not of the type that the name calls for. "rate"
    // names a rating request, so a RateAction does not fit, just as LoadHistory does not fit
    // "agent-joined" below.
    EXPECT_FALSE(EventData::fromRawValue(rated.typeName(), rated.payload()));
    // "read" is not among the names that fromEventName knows, so the pair is accepted but its case
    // is lost.
    EXPECT_EQ(EventData::fromRawValue(fromRead.typeName(), fromRead.payload())->kind(), Case::some);
    const EventData joined = decode<EventData>(R"({"type":"agent-joined"})");
    EXPECT_EQ(EventData::fromRawValue(joined.typeName(), joined.payload())->kind(), Case::agentConnected);
    EXPECT_FALSE(EventData::fromRawValue(joined.typeName(), LoadHistory {}));
}

TEST(EventData, equalWhenKindsNamesAndPayloadTextsAre)
{
    const EventData a = decode<EventData>(R"({"type":"agent-joined","eventId":"e","name":"A"})");
    const EventData b = decode<EventData>(R"({"type":"agent-joined","eventId":"e","name":"B"})");
    // The ChatEvent equality would call these equal, because type and id agree. EventData also
    // compares the payload text, where the names "A" and "B" differ.
    EXPECT_NE(a, b) << "same identifier, different JSON";
    const EventData again = decode<EventData>(R"({"type":"agent-joined","eventId":"e","name":"A"})");
    EXPECT_EQ(a, again);
    // The two were decoded separately and hold different objects, so the hash must come from
    // content and not from the pointer.
    EXPECT_EQ(qHash(a), qHash(again));
    const EventData rate = decode<EventData>(R"({"type":"rate","eventId":"r"})");
    const EventData rated = EventData::fromEvent(RateAction {.eventId = QStringLiteral("r")});
    // Both carry the eventId "r", yet a received rating request and the RateAction answering to it
    // are not interchangeable.
    EXPECT_NE(rate, rated);
}

TEST(EventData, theCacheFormKeepsEveryEvent)
{
    // The first two literals have no comma between them, so the compiler joins them into one
    // payload. A comma there would split it into two broken JSON texts.
    const char *payloads[] = {
        R"({"type":"form","button":{"show":true,"caption":"Go","triggerPostback":"p"},"comment":"c",)"
        R"("fields":[{"name":"email","value":"a@b.c"}]})",
        R"({"type":"debugMessage","eventId":"d","nodeId":"n","success":true,"result":{"x":[1]}})",
        R"({"type":"agent-joined","eventId":"e","name":"Anna","time":"2024-05-01T12:00:00.000Z"})",
        R"({"type":"conversation-ended","mid":"m2","title":"Bye"})",
        R"({"type":"rate","eventId":"r","agentId":"a","stage":"invite"})",
        R"({"type":"postback","value":"v","caption":"c"})",
        R"({"type":"message-accepted","mid":"m","time":"12:00"})",
        R"({"type":"typing","timeout":5,"date":10,"id":"t","originator":"op"})",
        R"({"mId":"m","bDelete":true})",
        R"({"type":"loadHistory","sessionId":"s","offset":3})",
        R"({"type":"zzz","n":1})",
    };
    for (const char *json : payloads) {
        const EventData event = decode<EventData>(json);
        const std::optional<EventData> cached = EventData::fromCacheText(event.cacheText());
        // Stops the test at the first payload that cannot be restored, since the lines below
        // dereference the optional.
        ASSERT_TRUE(cached) << json;
        EXPECT_EQ(cached->kind(), event.kind()) << json;
        // Not enough on its own: the written form of some events holds little more than type and
        // id, so two events that differ elsewhere could pass. The typed checks below compare the
        // members it leaves out.
        EXPECT_EQ(bj::parse(encode(*cached)), bj::parse(encode(event))) << json;
        // Each of these blocks runs only for payloads holding that event type, and is skipped when
        // event returns null.
        if (const auto form = cached->event<FormEventData>()) {
            EXPECT_EQ(form->id, event.event<FormEventData>()->id);
            EXPECT_EQ(form->fields, event.event<FormEventData>()->fields);
            EXPECT_EQ(form->button, event.event<FormEventData>()->button);
            EXPECT_EQ(form->comment, QStringLiteral("c"));
        }
        if (const auto debug = cached->event<DebugSocketEvent>()) {
            EXPECT_EQ(debug->nodeId, QStringLiteral("n"));
            EXPECT_EQ(debug->result, event.event<DebugSocketEvent>()->result);
        }
        if (const auto system = cached->event<SocketChatEvent>()) {
            EXPECT_EQ(system->id, event.event<SocketChatEvent>()->id);
            EXPECT_EQ(system->time, event.event<SocketChatEvent>()->time);
            EXPECT_EQ(system->title, event.event<SocketChatEvent>()->title);
        }
    }
    const EventData rated = EventData::fromEvent(RateAction {.eventId = QStringLiteral("r"), .score = 5});
    // The payload type must survive as well, because a restored rating request would not equal a
    // RateAction.
    EXPECT_EQ(EventData::fromCacheText(rated.cacheText()), rated);
    const EventData ending = *EventData::make(Case::typingFinished, QStringLiteral("typing-finished"));
    EXPECT_EQ(EventData::fromCacheText(ending.cacheText()), ending);
    const EventData named = EventData::fromEventName(QStringLiteral("block-user"));
    // Checks only that a name without a case of its own stays some and does not turn into block,
    // the kind its text would suggest.
    EXPECT_EQ(EventData::fromCacheText(named.cacheText())->kind(), Case::some);

    // An older cache holds the written form: the event's kind and identifier only.
    const QByteArray older = R"({"action":{"type":"form","id":"F1"}})";
    // The cache text is Base64 around JSON, so the test builds an older entry by encoding the
    // written form by hand.
    const std::optional<EventData> form = EventData::fromCacheText(QString::fromLatin1(older.toBase64()));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->event<FormEventData>()->id, QStringLiteral("F1"));
    const QByteArray olderDebug = R"({"event":{"type":"debugMessage","id":"D1"}})";
    // In the older form the identifier is stored as id, and reading must carry it over to eventId,
    // where DebugSocketEvent keeps it.
    EXPECT_EQ(EventData::fromCacheText(QString::fromLatin1(olderDebug.toBase64()))
                  ->event<DebugSocketEvent>()
                  ->eventId,
        QStringLiteral("D1"));
    // Unusable cache text gives an empty optional instead of an error. The last entry is valid
    // Base64 and valid JSON, but an object without members names no case to restore.
    for (const char *bad : {"not base64!", "", "e30=" /* {} */})
        EXPECT_FALSE(EventData::fromCacheText(QString::fromLatin1(bad))) << bad;
}
