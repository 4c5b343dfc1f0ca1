// The chat state's tests without a server: its socket never connects (the
// service base is a closed loopback port); the fixture's chats can record
// their sends through a transport of their own.
#pragma once

#include "session/ChatModel.h"

#include "SessionTestSupport.h"
#include "persistence/FileSystemError.h"
#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatBindings.h"
#include "session/ChatSender.h"
#include "session/EventBus.h"
#include "session/SocketQuery.h"
#include "support/TaskOutcome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace chatmodeltest {

using namespace mivora;
using namespace sessiontest;

// Before the library reads it: nothing here reaches a real host.
const bool serviceOnLoopback = [] {
    qputenv("MIVORA_SERVICE_URL", "https://127.0.0.1:9");
    return true;
}();

class FailingModelStorage : public Storage
{
public:
    using Storage::Storage;
    void removeAll() override { throw StorageError(StorageError::Kind::createFile); }
};

// What a recording transport was asked to emit.
struct Sent
{
    QList<boost::json::object> messages;
    // The acknowledgement callback of each message.
    QList<socketio::AckCallback> acks;
    QList<ActionData> actions;
    QStringList postbacks;
};

class ChatModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serviceOnLoopback && dir.isValid());
        KeychainBackend::setShared(keychain);
        useStore(std::make_shared<Storage>(options()));
    }
    void TearDown() override
    {
        testers.clear();
        models.clear();
        keys::cache().reset(FactoryResetOptions::registration);
        // The saves the models left go out before the folder goes.
        EXPECT_TRUE(test::waitUntil([&] { return cache.use_count() == 1; }));
        KeychainBackend::setShared(nullptr);
    }

    Storage::Options options() const
    {
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("chats");
        return options;
    }
    void useStore(std::shared_ptr<Storage> store)
    {
        cache = std::make_shared<CachingService>(std::move(store));
        keys::cache().register_([cache = cache] { return cache; });
    }

    static MessageData sessionMessage(
        const QString &mid = QStringLiteral("first"), std::optional<Originator> originator = std::nullopt)
    {
        MessageData::Parameters parameters;
        parameters.originator = originator;
        parameters.msg = Msg(Msg::Parameters {.mid = mid, .text = QStringLiteral("Welcome")});
        parameters.type = MsgBound::outbound;
        parameters.sessionId = QStringLiteral("session-1");
        parameters.time = QStringLiteral("2024-05-10T11:00:00.000Z");
        return MessageData(parameters);
    }

    // A model for `thread`, watched by the model tester; its resets are counted.
    ChatModel &model(
        const QString &thread = QStringLiteral("thread-1"), MessageData message = sessionMessage())
    {
        auto made = std::make_unique<ChatModel>(ChatModel::Parameters {.companyId = QStringLiteral("company"),
            .threadId = thread,
            .sessionId = QStringLiteral("session-1"),
            .userId = QStringLiteral("user-1"),
            .message = std::move(message),
            .theme = Session::Theme::defaultTheme(thread)});
        ChatModel &result = *made;
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            result.chatModel(), QAbstractItemModelTester::FailureReportingMode::Warning));
        QObject::connect(result.chatModel(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        models.push_back(std::move(made));
        return result;
    }
    // Started: cached history read, bus followed (the socket never connects).
    ChatModel &started(const QString &thread = QStringLiteral("thread-1"))
    {
        ChatModel &chat = model(thread);
        QSignalSpy done(&chat, &ChatModel::initialized);
        chat.initialize();
        // It may be over before initialize() returns.
        EXPECT_TRUE(!done.isEmpty() || done.wait(15000));
        return chat;
    }
    // Records sends instead of emitting; `connected` answers the connection check.
    void record(ChatModel &chat, const bool &connected)
    {
        chat.sender().setTransport(ChatSender::Transport {
            .isConnected = [&connected] { return connected; },
            .send =
                [this](const boost::json::object &m, socketio::AckCallback onAck) {
                    sent.messages.append(m);
                    sent.acks.append(std::move(onAck));
                    return true;
                },
            .post =
                [this](const ActionData &a) {
                    sent.actions.append(a);
                    return true;
                },
            .sendPostback =
                [this](const Postback &p) {
                    sent.postbacks.append(p.value);
                    return true;
                },
            .statusText = [] { return QStringLiteral("connected"); },
        });
    }

    // The cache's key of the fixture user's list of `thread`.
    static QString cacheKey(const QString &thread)
    {
        return CachingService::storeKey(thread, CachingService::userScope(QStringLiteral("user-1")));
    }
    // The connection of the first chat of `thread` made here; for a thread
    // without one, a connection that no chat has.
    QString routeOf(const QString &thread) const
    {
        for (const auto &made : models) {
            if (made->channel().threadId == thread)
                return made->socketClient()->route();
        }
        return QStringLiteral("no-chat-of-") + thread;
    }
    // What the server sends on the connection of the chat of `thread`.
    void receive(const QString &thread, const Message &message) const
    {
        Q_EMIT EventBus::shared().chatMessageSubject(routeOf(thread), message);
    }
    void receive(const QString &thread, const char *eventJson) const
    {
        Q_EMIT EventBus::shared().eventDataSubject(
            routeOf(thread), JSONDecoder().decode<EventData>(QByteArray(eventJson)));
    }
    // Runs a task to its end; its exception, if any.
    static std::exception_ptr run(QCoro::Task<> task)
    {
        const auto outcome = test::awaitTask(completion(std::move(task)));
        return outcome.error;
    }
    static QCoro::Task<bool> completion(QCoro::Task<> task)
    {
        co_await std::move(task);
        co_return true;
    }
    static QStringList rows(const ChatModel &chat) { return mids(chat.chat().messages().items()); }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryKeychainBackend> keychain = std::make_shared<InMemoryKeychainBackend>();
    std::shared_ptr<CachingService> cache;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::vector<std::unique_ptr<ChatModel>> models;
    Sent sent;
    int resets = 0;
};


} // namespace chatmodeltest
