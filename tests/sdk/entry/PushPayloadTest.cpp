// The push payload reader, the category check and the small push values.
#include "sdk/ChatClient.h"
#include "sdk/ChatPushNotificationInfo.h"
#include "sdk/ChatRemoteNotificationHandler.h"
#include "sdk/NotificationsHandler_p.h"
#include "sdk/PushDevice.h"
#include "json/Coding.h"

#include "support/Wait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace mivora;

namespace {

// Passing QVariant() leaves the "mivora" key out altogether instead of storing a null under it,
// which is how a row asks for a payload without the chat part. "aps" goes in regardless, so the
// user info is never empty.
NotificationContent contentWith(
    const QVariant &mivora, const QString &category = QStringLiteral("mivora.chat"))
{
    NotificationContent content;
    content.categoryIdentifier = category;
    if (mivora.isValid())
        content.userInfo.insert(QStringLiteral("mivora"), mivora);
    content.userInfo.insert(QStringLiteral("aps"), QVariantMap {{"alert", "hi"}});
    return content;
}

using Texts = QMap<QString, QString>;

// Each value becomes a QString variant, so the map meets the reader's string-to-string demand. A
// test that needs another value type inserts it afterwards.
QVariantMap payload(const Texts &texts)
{
    QVariantMap map;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

TEST(PushPayload, readsTheChatPartOrSaysWhatIsMissing)
{
    struct Case
    {
        QVariant mivora;
        // Empty means the payload must read and the fields below are compared. When set,
        // construction must throw this reason and those fields stay unused.
        std::optional<QString> error;
        QString threadId = {}, messageId = {}, type = {};
        Texts custom = {};
    };
    // All the required keys are present, so the integer is the only thing that can reject this
    // payload: one value that is not text refuses the whole dictionary.
    QVariantMap numeric = payload({{"type", "message.new"}, {"id", "m"}, {"threadId", "t"}});
    numeric.insert("count", 3);
    // "id" wins over "messageId", which serves only when "id" is absent. Either way "messageId"
    // stays in the custom part: the second row gives message id "m2" and custom {"messageId":
    // "m2"}. The row holding just "id" lacks both type and threadId, and its error names the type,
    // so that check comes first.
    const Case cases[] = {
        {payload({{"type", "message.new"}, {"id", "m1"}, {"threadId", "t1"}, {"foo", "bar"}}), {}, "t1", "m1",
            "message.new", {{"foo", "bar"}}},
        {payload({{"type", "x"}, {"messageId", "m2"}, {"threadId", "t2"}}), {}, "t2", "m2", "x",
            {{"messageId", "m2"}}},
        {payload({{"type", "x"}, {"id", "a"}, {"messageId", "b"}, {"threadId", "t"}}), {}, "t", "a", "x",
            {{"messageId", "b"}}},
        {numeric, "missing mivora key or not a [string:string] dict"},
        {QVariant(), "missing mivora key or not a [string:string] dict"},
        {QVariant("text"), "missing mivora key or not a [string:string] dict"},
        {payload({{"id", "m"}}), "missing mivora.type key"},
        {payload({{"type", "x"}, {"threadId", "t"}}), "missing mivora.id or mivora.messageId key"},
        {payload({{"type", "x"}, {"id", "m"}}), "missing mivora.threadId key"},
    };
    for (const Case &c : cases) {
        try {
            const ChatPushNotificationInfo info(contentWith(c.mivora));
            // Reached only when the constructor did not throw, so a row that expects an error
            // fails here. ASSERT leaves the whole test, and the rows after it do not run.
            ASSERT_FALSE(c.error) << c.error->toStdString();
            EXPECT_EQ(info.threadId(), c.threadId);
            EXPECT_EQ(info.messageId(), c.messageId);
            EXPECT_EQ(info.eventType(), ChatEventType(c.type));
            EXPECT_EQ(info.custom(), c.custom);
        } catch (const ChatPushNotificationError &error) {
            // Guards the dereference on the next line when a row that should read throws instead.
            ASSERT_TRUE(c.error) << error.reason().toStdString();
            EXPECT_EQ(error.reason(), *c.error);
        }
    }
}

TEST(PushPayload, chatCategoriesAnswerOnceOthersNever)
{
    auto client
        = std::make_shared<ChatClient>(ChatClientConfig::fromStrings("k", std::nullopt, "u", std::nullopt));
    const QVariantMap newMessage = payload({{"type", "message.new"}, {"id", "m1"}, {"threadId", "t1"}});
    struct Case
    {
        QString category;
        QVariantMap mivora;
        bool handled;
    };
    // The category decides, not the payload: the same message is handled under "mivora.chat" and
    // refused under "other". "MESSAGE_NEW" is accepted even with the type "message.updated".
    for (const Case &c :
        {Case {"MESSAGE_NEW", payload({{"type", "message.updated"}, {"id", "m"}, {"threadId", "t"}}), true},
            Case {"mivora.chat", newMessage, true}, Case {"other", newMessage, false},
            Case {"mivora.chat", payload({{"type", "message.new"}, {"messageId", "m1"}, {"threadId", "t1"}}),
                true}}) {
        const NotificationContent content = contentWith(c.mivora, c.category);
        ChatRemoteNotificationHandler handler(client, content);
        // Checked right after handleNotification returns, so a handled notification must be
        // answered before the call ends, not later from the event loop.
        int calls = 0;
        std::optional<ChatPushNotificationContent> answer;
        EXPECT_EQ(handler.handleNotification([&](const ChatPushNotificationContent &a) {
            ++calls;
            answer = a;
        }),
            c.handled);
        EXPECT_EQ(calls, c.handled ? 1 : 0) << c.category.toStdString();
        // Stays empty for the refused category, which has no content to compare.
        if (answer) {
            // No session of the client names the message: unknown, with the content as received.
            ASSERT_TRUE(std::holds_alternative<UnknownNotificationContent>(*answer));
            EXPECT_EQ(std::get<UnknownNotificationContent>(*answer).content, content);
        }
    }
}

TEST(PushPayload, deviceValuesAndErrorTexts)
{
    // The two bytes 0x0a and 0xff become lowercase hex, and the leading zero of the first is kept.
    EXPECT_EQ(PushDevice::apn(QByteArray::fromHex("0aff")).deviceId(), "0aff");
    EXPECT_EQ(PushDevice::apn(QByteArray::fromHex("0aff")).pushProvider(), "apn");
    EXPECT_EQ(PushDevice::apn({}, "fcm").providerName(), "fcm");

    // A missing date is left out of the JSON, not written as null, and its absence reads back as
    // an empty optional.
    const Device bare {"d1", std::nullopt};
    EXPECT_EQ(JSONEncoder().encode(bare), R"({"id":"d1"})");
    EXPECT_EQ(JSONDecoder().decode<Device>(JSONEncoder().encode(bare)), bare);
    // Encoder and decoder each carry their own date strategy, so both must be set alike for the
    // date to survive. The time is in UTC with whole seconds, so a form without fractions loses
    // nothing.
    JSONEncoder iso;
    iso.dateEncodingStrategy = DateCodingStrategy::iso8601;
    JSONDecoder isoDecoder;
    isoDecoder.dateDecodingStrategy = DateCodingStrategy::iso8601;
    const Device dated {"d2", QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc())};
    EXPECT_EQ(isoDecoder.decode<Device>(iso.encode(dated)), dated);

    EXPECT_EQ(UnknownChannelEvent(ChatEventType::messageNew()).localizedDescription(),
        R"(Event with ChatEventType(rawValue: "message.new") cannot be decoded as system event.)");
    EXPECT_EQ(UnknownUserEvent(ChatEventType("x")).localizedDescription(),
        R"(Event with ChatEventType(rawValue: "x") cannot be decoded as system event.)");
    EXPECT_EQ(ChatEventType::notificationChannelDeleted().rawValue(), "notification.channel_deleted");
}

TEST(PushPayload, eventTypesTravelAsTheirRawValue)
{
    // Any text reads, names outside the catalogue too; written back unchanged.
    const QByteArray json = R"(["message.new","custom.kind",""])";
    const auto types = JSONDecoder().decode<QList<ChatEventType>>(json);
    EXPECT_EQ(types,
        (QList<ChatEventType> {
            ChatEventType::messageNew(), ChatEventType("custom.kind"), ChatEventType("")}));
    EXPECT_EQ(JSONEncoder().encode(types), json);
    // As a map value, too, the type is a bare string and not an object with a rawValue member.
    EXPECT_EQ(JSONEncoder().encode(QMap<QString, ChatEventType> {{"t", ChatEventType::userStartTyping()}}),
        R"({"t":"typing.start"})");

    // Anything but a text does not read.
    const std::pair<const char *, DecodingError::Kind> rejected[] = {
        {"[5]", DecodingError::Kind::typeMismatch},
        {R"([{"rawValue":"message.new"}])", DecodingError::Kind::typeMismatch},
        {"[null]", DecodingError::Kind::valueNotFound},
    };
    // A null is reported as a missing value, while a number or an object is a type mismatch.
    for (const auto &[text, kind] : rejected) {
        try {
            JSONDecoder().decode<QList<ChatEventType>>(QByteArray(text));
            // Records the failure without leaving the test, so the remaining rows are still tried.
            ADD_FAILURE() << text << " read";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

// The system waits for the completion handler: it runs once, whatever the
// response's handling does.
TEST(NotificationResponse, completionHandlerRunsOnceOnEveryPath)
{
    // The timer lives in the coroutine's frame across the suspension, and the task can finish only
    // once the event loop has run.
    const auto later = []() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
    };
    const std::pair<const char *, std::function<QCoro::Task<>()>> rows[] = {
        {"handled", later},
        {"no handler", {}},
        {"throws at once", []() -> QCoro::Task<> {
             throw std::runtime_error("handler failed");
             // Never reached, but it makes the lambda a coroutine: the exception is then kept in
             // the returned task instead of leaving the call itself.
             co_return;
         }},
        {"throws later", [later]() -> QCoro::Task<> {
             // Waiting first puts the throw after a suspension, when the call that started the
             // task has already returned.
             co_await later();
             throw std::runtime_error("handler failed");
         }},
    };
    for (const auto &[name, handle] : rows) {
        SCOPED_TRACE(name);
        int completed = 0;
        auto answer = detail::handleThenComplete(handle, [&completed] { ++completed; });
        // A task ended by an exception is ready as well, and it is not awaited here, so nothing is
        // rethrown into the test. The wait also keeps `completed` alive until the callback is done
        // with it.
        ASSERT_TRUE(test::waitUntil([&] { return answer.isReady(); }));
        EXPECT_EQ(completed, 1);
    }
}
