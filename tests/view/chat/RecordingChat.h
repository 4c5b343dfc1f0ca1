#pragma once

#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "session/ChatSender.h"
#include "support/Wait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mivora::test {

// The chat screen's tests run their chat states against a closed loopback
// port: the socket never connects. Set before the library reads the base.
inline const bool chatServiceOnLoopback = [] {
    qputenv("MIVORA_SERVICE_URL", "https://127.0.0.1:9");
    return true;
}();

// A real chat state ("thread-1", "session-1") on an in-memory keychain and a
// cache in a folder of its own, whose sends are recorded instead of going out.
class RecordingChat
{
public:
    // Makes the chat with `message` as its opening message, initialised
    // first when asked (waits for it), then records its sends.
    void start(MessageData message = MessageData(), bool initialize = false)
    {
        ASSERT_TRUE(chatServiceOnLoopback && m_dir.isValid());
        KeychainBackend::setShared(m_keychain);
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(m_dir.path());
        options.folder = QStringLiteral("chats");
        m_cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        keys::cache().register_([cache = m_cache] { return cache; });
        m_model = std::make_unique<ChatModel>(ChatModel::Parameters {.companyId = QStringLiteral("company"),
            .threadId = QStringLiteral("thread-1"),
            .sessionId = QStringLiteral("session-1"),
            .userId = QStringLiteral("user-1"),
            .message = std::move(message),
            .theme = Session::Theme::defaultTheme(QStringLiteral("thread-1"))});
        if (initialize) {
            QSignalSpy initialized(m_model.get(), &ChatModel::initialized);
            m_model->initialize();
            ASSERT_TRUE(!initialized.isEmpty() || initialized.wait(15000));
        }
        m_model->sender().setTransport(ChatSender::Transport {
            .isConnected = [] { return true; },
            .send =
                [this](const boost::json::object &m, socketio::AckCallback) {
                    if (beforeRecording)
                        beforeRecording(m);
                    messages.append(m);
                    return true;
                },
            .post =
                [this](const ActionData &a) {
                    actions.append(a);
                    return true;
                },
            .sendPostback = [](const Postback &) { return true; },
            .statusText = [] { return QStringLiteral("connected"); },
        });
    }
    // Drops the chat; its pending saves go out before the cache does.
    void stop()
    {
        m_model.reset();
        keys::cache().reset(FactoryResetOptions::registration);
        EXPECT_TRUE(waitUntil([&] { return m_cache.use_count() == 1; }));
        KeychainBackend::setShared(nullptr);
    }

    ChatModel *model() const { return m_model.get(); }

    // The "msg" "mid" of each message sent so far.
    QStringList sentMids() const
    {
        QStringList mids;
        for (const boost::json::object &m : messages)
            mids.append(QString::fromStdString(std::string(m.at("msg").at("mid").as_string())));
        return mids;
    }

    // What went out, in order.
    QList<boost::json::object> messages;
    QList<ActionData> actions;
    // Sees each message as it goes out, before it is recorded.
    std::function<void(const boost::json::object &)> beforeRecording;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<InMemoryKeychainBackend> m_keychain = std::make_shared<InMemoryKeychainBackend>();
    std::shared_ptr<CachingService> m_cache;
    std::unique_ptr<ChatModel> m_model;
};

} // namespace mivora::test
