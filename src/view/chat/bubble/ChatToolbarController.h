#pragma once

#include "core/Export.h"
#include "model/Session.h"
#include "session/ChatModel.h"
#include "session/SocketClient.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace mivora {

// The logic of a chat screen's toolbar (ChatToolbarHeader.qml, ChatDebugMenu.qml):
// the session's symbol, title and thread, the connection status as its capitalised
// key through the library's tables, and the four debug menu actions. Each action
// starts its work on the GUI thread and returns at once; results go to the global
// logger only. The menu is there for every user. GUI thread.
class MIVORA_EXPORT ChatToolbarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The chat screen's state: its session, socket and cache.
    Q_PROPERTY(mivora::ChatModel *model READ model WRITE setModel NOTIFY sessionChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY sessionChanged)
    Q_PROPERTY(QString title READ title NOTIFY sessionChanged)
    Q_PROPERTY(QString threadId READ threadId NOTIFY sessionChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)

public:
    explicit ChatToolbarController(QObject *parent = nullptr);

    ChatModel *model() const { return m_model; }
    void setModel(ChatModel *model);
    // Without a model (tests): the session, the socket whose status shows, and the
    // cache clear the menu runs.
    void setSession(const Session &session);
    void setSocketClient(SocketClient *client);
    void setClearCache(std::function<QCoro::Task<>()> clearCache) { m_clearCache = std::move(clearCache); }

    QString symbolName() const;
    QString title() const { return m_session.theme.header; }
    QString threadId() const { return m_session.threadId; }
    QString statusText() const;
    // The status line of a Socket.IO status text ("notConnected" → "Notconnected",
    // through the library's tables).
    static QString statusLine(const QString &status);

    // The menu, in order.
    Q_INVOKABLE void returnToStartState() const;
    Q_INVOKABLE void clearChatCache() const;
    Q_INVOKABLE void clearConnectionSettings() const;
    Q_INVOKABLE void cleanAll() const;

Q_SIGNALS:
    void sessionChanged();
    void statusChanged();

private:
    QPointer<ChatModel> m_model;
    QPointer<SocketClient> m_socket;
    QMetaObject::Connection m_statusConnection;
    Session m_session;
    std::function<QCoro::Task<>()> m_clearCache;
};

} // namespace mivora
