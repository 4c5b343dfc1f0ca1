/*
 * Builds a manager and its socket-thread half, then forwards requests to that half as queued
 * calls. create works out the connect URL, moves a new ManagerCore to the socket thread and routes
 * its deliver signal to the callback thread. Sockets are made once per namespace and kept in
 * m_sockets, which m_mutex guards together with the handshake.
 */
#include "platform/socketio/SocketManager.h"

#include "platform/socketio/ManagerCore_p.h"
#include "platform/socketio/SocketActor.h"

namespace mivora::socketio {

namespace {

QUrl buildConnectURL(const QUrl &socketURL, const SocketOptions &options)
{
    const QString scheme = socketURL.scheme().toLower();
    // The option can only add encryption: an https or wss URL stays secure when it is false.
    const bool secure
        = options.secure || scheme == QStringLiteral("https") || scheme == QStringLiteral("wss");
    // The path ends up with a slash at both ends: "io" becomes "/io/".
    QString path = options.path.isEmpty() ? QStringLiteral("/socket.io/") : options.path;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));

    // Every key and value fully percent-encoded: a '+' or '&' in a value must
    // reach the server as itself.
    QByteArray query = "EIO=4&transport=websocket";
    for (const auto &[key, value] : options.connectParams) {
        // Both are already fixed in the query above, so a caller's value would only repeat the
        // key.
        if (key == QStringLiteral("EIO") || key == QStringLiteral("transport"))
            continue;
        query += '&' + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url;
    url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(socketURL.host());
    // Without an explicit port this passes -1, which leaves the port unset and the scheme's
    // default in force.
    url.setPort(socketURL.port());
    url.setPath(path);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

} // namespace

// buildConnectURL reads the two members before it, so they must stay declared ahead of
// m_connectURL.
SocketManager::SocketManager(const QUrl &socketURL, SocketOptions options)
    : m_socketURL(socketURL)
    , m_options(std::move(options))
    , m_connectURL(buildConnectURL(m_socketURL, m_options))
{ }

// The core and the default socket need a weak reference to the manager, which exists only once a
// shared_ptr owns it; hence a factory and not constructor work.
std::shared_ptr<SocketManager> SocketManager::create(const QUrl &socketURL, SocketOptions options)
{
    std::shared_ptr<SocketManager> manager(new SocketManager(socketURL, std::move(options)));
    SocketActor &actor = SocketActor::shared();
    auto *core = new detail::ManagerCore(manager, manager->m_connectURL, manager->m_options);
    QObject *target
        = manager->m_options.callbackContext ? manager->m_options.callbackContext : actor.context();
    QObject::connect(
        core, &detail::ManagerCore::deliver, target, [](const std::function<void()> &work) { work(); },
        Qt::QueuedConnection);
    // Qt moves only an object without a parent, and a parent must live on the same thread, so
    // setParent is queued to run after the move.
    core->moveToThread(actor.thread());
    // Owned by the socket thread's context too, so it goes when that thread stops.
    QMetaObject::invokeMethod(
        core, [core, context = actor.context()] { core->setParent(context); }, Qt::QueuedConnection);
    manager->m_core = core;
    // The manager owns its sockets and they refer back weakly, so no ownership cycle keeps it
    // alive.
    manager->m_defaultSocket = std::shared_ptr<Socket>(new Socket(manager, QStringLiteral("/")));
    manager->m_sockets.emplace(QStringLiteral("/"), manager->m_defaultSocket);
    return manager;
}

SocketManager::~SocketManager()
{
    // The core lives on the socket thread, so its deletion is left to that thread's event loop.
    if (m_core)
        m_core->deleteLater();
}

std::shared_ptr<Socket> SocketManager::socket(const QString &nsp)
{
    QString name = nsp.isEmpty() ? QStringLiteral("/") : nsp;
    if (!name.startsWith(QLatin1Char('/')))
        name.prepend(QLatin1Char('/'));
    std::lock_guard lock(m_mutex);
    // A new name inserts a null pointer, filled in below under the same lock, so concurrent
    // callers get one socket. "chat" and "/chat" share an entry.
    std::shared_ptr<Socket> &socket = m_sockets[name];
    if (!socket)
        socket = std::shared_ptr<Socket>(new Socket(weak_from_this(), name));
    return socket;
}

std::optional<EngineHandshake> SocketManager::handshake() const
{
    std::lock_guard lock(m_mutex);
    return m_handshake;
}

template<typename F> void SocketManager::post(F &&work)
{
    detail::ManagerCore *core = m_core.data();
    if (!core)
        return;
    QMetaObject::invokeMethod(
        core, [core, work = std::forward<F>(work)]() mutable { work(*core); }, Qt::QueuedConnection);
}

void SocketManager::disconnect()
{
    post([](detail::ManagerCore &core) { core.disconnectAll(QStringLiteral("io client disconnect")); });
}

void SocketManager::reconnect()
{
    post([](detail::ManagerCore &core) { core.reconnect(); });
}

void SocketManager::didDisconnect(const QString &reason)
{
    post([reason](detail::ManagerCore &core) { core.disconnectAll(reason); });
}

} // namespace mivora::socketio
