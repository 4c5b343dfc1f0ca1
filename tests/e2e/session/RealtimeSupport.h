#pragma once

#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ConnectionSettings.h"
#include "session/SocketClient.h"
#include "session/SocketQuery.h"
#include "support/DevServer.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace mivora::test {

// Chats against the devserver's scripted chat, on an in-memory keychain. The
// server's keep-alive runs every 250 ms, so the client raises "pong" (which
// lets a heartbeat go on) that often. One server for the process, named in
// MIVORA_SERVICE_URL before the library reads it.
class RealtimeTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (s_server)
            return;
        s_server = new DevServer;
        s_server->setExtraArguments({QStringLiteral("--pingInterval"), QStringLiteral("250"),
            QStringLiteral("--pingTimeout"), QStringLiteral("5000")});
        if (s_server->start())
            qputenv("MIVORA_SERVICE_URL", QStringLiteral("https://%1").arg(s_server->host()).toUtf8());
    }
    static DevServer &server() { return *s_server; }

private:
    // Stops the server when the tests are done.
    struct Stopper : ::testing::Environment
    {
        void TearDown() override
        {
            delete s_server;
            s_server = nullptr;
        }
    };
    static inline ::testing::Environment *const s_stopper = ::testing::AddGlobalTestEnvironment(new Stopper);

public:
    void SetUp() override
    {
        ASSERT_TRUE(server().isRunning()) << server().error().toStdString();
        KeychainBackend::setShared(keychain);
        server().control(QJsonObject {{QStringLiteral("setupUserHash"), QJsonValue::Null},
            {QStringLiteral("acceptance"), true}, {QStringLiteral("operatorDelay"), 50},
            {QStringLiteral("noAck"), QJsonArray {}}});
        m_settings = ConnectionSettings::current();
    }
    void TearDown() override
    {
        ConnectionSettings::setCurrent(m_settings);
        KeychainBackend::setShared(nullptr);
    }

    static std::shared_ptr<SocketQuery> query(const QString &threadId,
        const QString &sessionId = QStringLiteral("session-1"),
        const QString &language = QStringLiteral("en"))
    {
        return std::make_shared<SocketQuery>(SocketQuery::Fields {.companyId = QStringLiteral("company"),
            .languageCode = language,
            .threadId = threadId,
            .userId = QStringLiteral("user-hash-secret-1"),
            .sessionId = sessionId,
            .timestamp = 1700000000.5});
    }

    // Configures and connects; waits for the server to see the connection.
    static void open(SocketClient &client, std::shared_ptr<SocketQuery> chat)
    {
        const TaskOutcome<bool> outcome = awaitVoid(client.configure(std::move(chat)));
        ASSERT_TRUE(outcome.done && !outcome.error);
        client.connect();
        ASSERT_TRUE(waitUntil([&] { return client.status() == socketio::SocketStatus::connected; }));
        // The server logs the connection just after accepting it.
        const QString sid = client.manager()->defaultSocket()->sid();
        ASSERT_TRUE(waitUntil([&] { return !serverLog(QStringLiteral("connection"), sid).isEmpty(); }));
    }

    static TaskOutcome<bool> awaitVoid(QCoro::Task<> task) { return awaitTask(wrap(std::move(task))); }

    // Log events of `logger` from index `from` whose message starts with `prefix`.
    static QList<LogEvent> events(const ChatLogger &logger, const QString &prefix, qsizetype from = 0)
    {
        QList<LogEvent> found;
        const QList<LogEvent> all = logger.logs();
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all[i].message().startsWith(prefix))
                found.append(all[i]);
        }
        return found;
    }
    static bool waitForEvent(const ChatLogger &logger, const QString &prefix, qsizetype from = 0,
        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return waitUntil([&] { return !events(logger, prefix, from).isEmpty(); }, timeout);
    }

    // The server's log entries of one kind for the socket with id `sid`.
    static QList<QJsonObject> serverLog(const QString &kind, const QString &sid, const QString &event = {})
    {
        QList<QJsonObject> found;
        for (const QJsonObject &entry : server().log(kind)) {
            if (entry.value(QStringLiteral("id")).toString() == sid
                && (event.isEmpty() || entry.value(QStringLiteral("event")).toString() == event))
                found.append(entry);
        }
        return found;
    }

    static ChatLogger &socketLog() { return *sharedLoggerService().socket; }
    static ChatLogger &globalLog() { return *sharedLoggerService().global; }

    std::shared_ptr<InMemoryKeychainBackend> keychain = std::make_shared<InMemoryKeychainBackend>();

private:
    static QCoro::Task<bool> wrap(QCoro::Task<> task)
    {
        co_await std::move(task);
        co_return true;
    }
    ConnectionSettings m_settings;
    static inline DevServer *s_server = nullptr;
};

} // namespace mivora::test
