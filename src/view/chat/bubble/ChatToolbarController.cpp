/*
 * Feeds the toolbar from a session and a socket, and hands the debug actions to the main actor.
 * setModel() takes both from a chat model and wraps its cache clear in a function, so the actions
 * need just that function and the thread id; without a model, the setters supply the same parts. A
 * failed cache clear ends up in the log and is not reported to the caller.
 */
#include "view/chat/bubble/ChatToolbarController.h"

#include "core/Bundle.h"
#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "model/ActionDataSubject.h"
#include "network/ClientError.h"
#include "persistence/Keychain.h"
#include "session/ChatModel.h"
#include "session/EventHandlers.h"
#include "session/SocketClient.h"

namespace mivora {

namespace {

ChatLogger &toolbarLog()
{
    return *sharedLoggerService().global;
}

// The cache clear; a failure without a chat state to clear.
QCoro::Task<> clearOrFail(std::function<QCoro::Task<>()> clear)
{
    if (!clear)
        throw ClientError(QStringLiteral("No chat: nothing was cleared"));
    // The function is a by-value parameter, so the coroutine frame keeps it and its captures alive
    // until the awaited clear has ended.
    co_await clear();
}

} // namespace

ChatToolbarController::ChatToolbarController(QObject *parent)
    : QObject(parent)
{ }

void ChatToolbarController::setModel(ChatModel *model)
{
    if (model == m_model)
        return;
    m_model = model;
    if (!model)
        return;
    // The stored function may outlive the model, so it holds a guarded pointer and turns a
    // vanished model into an error instead of calling into it.
    QPointer<ChatModel> guarded = model;
    m_clearCache = [guarded]() -> QCoro::Task<> {
        if (!guarded)
            throw ClientError(QStringLiteral("The chat is gone: nothing was cleared"));
        co_await guarded->clearCache();
    };
    setSocketClient(model->socketClient());
    setSession(model->channel());
}

void ChatToolbarController::setSession(const Session &session)
{
    m_session = session;
    Q_EMIT sessionChanged();
}

void ChatToolbarController::setSocketClient(SocketClient *client)
{
    // Without this, the previous client would go on triggering statusChanged after a switch.
    QObject::disconnect(m_statusConnection);
    m_socket = client;
    if (client)
        m_statusConnection
            = connect(client, &SocketClient::statusChanged, this, &ChatToolbarController::statusChanged);
    Q_EMIT statusChanged();
}

QString ChatToolbarController::symbolName() const
{
    return m_session.theme.symbol().name();
}

QString ChatToolbarController::statusLine(const QString &status)
{
    const QString key = EventHandlers::capitalized(status);
    return Bundle::framework().localizedString(key, key);
}

QString ChatToolbarController::statusText() const
{
    return m_socket ? statusLine(m_socket->statusText()) : QString();
}

void ChatToolbarController::returnToStartState() const
{
    runOnMainActor([] { actionDataSubject().send(ActionData(std::make_shared<Postback>(Postback::withValue()))); });
}

void ChatToolbarController::clearChatCache() const
{
    // The function is copied when the action starts, so a model set later does not change which
    // cache this run clears.
    asyncOnMainActor([clear = m_clearCache]() -> QCoro::Task<> {
        try {
            co_await clearOrFail(clear);
            toolbarLog().success(QStringLiteral("Cache cleared!"));
        } catch (...) {
            toolbarLog().error(QStringLiteral("Failed to clear cache"), std::current_exception());
        }
    });
}

// Only this thread's connection parameters go: the item "socketQuery." + thread id.
void ChatToolbarController::clearConnectionSettings() const
{
    runOnMainActor([threadId = m_session.threadId] {
        Keychain::sharedKeychainWrapper().removeObject(Keychain::Keys::socketQuery(threadId).rawValue());
        toolbarLog().success(QStringLiteral("Keychain cleared!"));
    });
}

void ChatToolbarController::cleanAll() const
{
    asyncOnMainActor([clear = m_clearCache]() -> QCoro::Task<> {
        try {
            // The cache goes first and a failure ends the run, so without a chat state no keychain
            // item is removed.
            co_await clearOrFail(clear);
        } catch (...) {
            toolbarLog().error(QStringLiteral("Failed to clear data"), std::current_exception());
            co_return;
        }
        Keychain::sharedKeychainWrapper().removeAllKeys();
        toolbarLog().success(QStringLiteral("All Data cleared!"));
    });
}

} // namespace mivora

#include "moc_ChatToolbarController.cpp"
