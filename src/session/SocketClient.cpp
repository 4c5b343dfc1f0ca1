/*
 * Runs one chat's Socket.IO connection: it stores the chat's parameters, builds a manager that
 * carries them, installs the event handlers and connects. configure() should finish before
 * connect(), since it replaces the manager and with it any handler put on the old socket.
 * Callbacks arrive on the socket thread, so whatever touches this object is posted to the GUI
 * thread and checked there against a guarded pointer. The heartbeat outlives each manager and is
 * shared with the handlers, so the paths that drop a connection stop it first.
 */
#include "session/SocketClient.h"

#include "core/Console.h"
#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "model/SocketError.h"
#include "network/BaseURL.h"
#include "persistence/Keychain.h"
#include "platform/socketio/SocketActor.h"
#include "session/EventHandlers.h"
#include "session/Heartbeat.h"
#include "session/LogMasking_p.h"
#include "json/ValueDescription.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/json/parse.hpp>

#include <atomic>

namespace mivora {

namespace {

QString nextRoute()
{
    // Atomic, so two clients made at once still get different numbers; the first route is
    // "connection-1", the next "connection-2".
    static std::atomic<quint64> made {0};
    return QStringLiteral("connection-") + QString::number(++made);
}

} // namespace

SocketClient::SocketClient(std::shared_ptr<SocketQuery>, QObject *parent)
    : QObject(parent)
    , keychainService(Keychain::sharedKeychainWrapper())
    , m_heartbeat(std::make_shared<Heartbeat>())
    , m_route(nextRoute())
{
    const QUrl address = BaseURL::default_().webSocketBaseURL();
    // Made already here so that status() and connect() have a default socket before the first
    // configure().
    m_manager = socketio::SocketManager::create(address, baseOptions());
    log->info(address.toString());
}

SocketClient::~SocketClient()
{
    // The handlers were given a share of the heartbeat, so releasing this one need not end it; it
    // has to be stopped explicitly.
    m_heartbeat->stop();
    if (m_manager)
        m_manager->disconnect();
}

socketio::SocketStatus SocketClient::status() const
{
    return m_manager ? m_manager->defaultSocket()->status() : socketio::SocketStatus::notConnected;
}

QString SocketClient::statusText() const
{
    return socketio::toString(status());
}

socketio::SocketOptions SocketClient::baseOptions()
{
    socketio::SocketOptions options;
    options.secure = true;
    options.log = true;
    options.path = BaseURL::default_().webSocketBaseURL().path();
    // Every callback on the socket thread: the handlers decode there.
    options.callbackContext = SocketActor::shared().context();
    return options;
}

// Stores the query's keychain copy on a worker. Outside the coroutine: GCC 12
// destroys a temporary of a co_await expression (the lambda, with its copy of
// the query) twice.
static QFuture<bool> storeOffThread(const SocketQuery &query)
{
    // The worker gets its own copy, so a change the GUI thread makes to the shared query meanwhile
    // cannot race with the encoding.
    const SocketQuery copy = query;
    return QtConcurrent::run([copy] {
        // An exception from store() becomes false, which leaves configure() a single failure
        // result to test.
        try {
            return copy.store();
        } catch (...) {
            return false; // logged by store()
        }
    });
}

QCoro::Task<> SocketClient::configure(std::shared_ptr<SocketQuery> query)
{
    // The client may be destroyed while the coroutine waits; this pointer tells afterwards whether
    // members may still be touched.
    QPointer<SocketClient> self(this);
    const std::shared_ptr<SocketQuery> previous = m_socketQuery;
    std::shared_ptr<SocketQuery> applied;
    if (previous) {
        log->debug(QStringLiteral("Local Query: \n ") + previous->loggedDescription());
        // Equality covers company, thread, user and session. With those four the same, a held
        // language of "ru" and a new one of "en" count as equal, and the connection goes on using
        // "ru".
        if (*previous == *query) {
            log->debug(QStringLiteral("Local Query == Params. No need to configure socket"));
            applied = previous;
        } else {
            log->debug(QStringLiteral("Local Query != Params. Updating: ") + query->loggedDescription()
                + QStringLiteral(" -> ") + previous->loggedDescription());
        }
    }
    if (!applied) {
        // Set before the wait, so socketQuery() already returns the new query while the worker
        // stores it.
        m_socketQuery = query;
        QFuture<bool> storing = storeOffThread(*query);
        const bool stored = co_await storing;
        if (!self)
            co_return;
        // The GUI thread runs on during the wait, so another configure() may have put its own
        // query here; the pointer test below leaves that one alone.
        if (!stored) {
            // A query whose copy is not stored is not held: the next configure
            // with it must store it again.
            if (m_socketQuery == query)
                m_socketQuery = previous;
            // The error text shows what the keychain now holds for this thread, with secret
            // members masked.
            throw SocketError::invalidQuery(storedCopyDescription(query->threadId));
        }
        applied = query;
    }
    log->success(QStringLiteral("Query: ") + query->loggedDescription() + QStringLiteral(" -> ")
        + applied->loggedDescription());

    // Reached for an equal query too: each configure() that gets this far makes a new manager and
    // drops a live connection.
    socketio::SocketOptions options = baseOptions();
    const QMap<QString, QString> parameters = applied->httpQuery();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        options.connectParams.append({it.key(), it.value()});
    replaceManager(socketio::SocketManager::create(BaseURL::default_().webSocketBaseURL(), options));
    // Must follow the swap: addEventHandlers() ties the handlers to m_manager, and work tied to
    // the old manager would be discarded.
    addEventHandlers(m_manager->defaultSocket());
}

void SocketClient::connect(std::function<void()> onFirstConnect, std::function<void()> onReconnect)
{
    const std::shared_ptr<socketio::Socket> socket = m_manager->defaultSocket();
    if (onFirstConnect || onReconnect) {
        // Handlers of one socket run one at a time on its callback thread.
        auto connects = std::make_shared<int>(0);
        socket->on(QStringLiteral("connect"),
            [self = QPointer<SocketClient>(this), onFirstConnect, onReconnect, connects](
                const socketio::Items &, const socketio::AckEmitter &) {
                // The value before the increment decides: 0 picks onFirstConnect, 1 and up pick
                // onReconnect. The count rises even when the chosen callback is empty, so a
                // missing onFirstConnect does not shift the later ones.
                const std::function<void()> &call = (*connects)++ == 0 ? onFirstConnect : onReconnect;
                if (!call)
                    return;
                // The callback is copied into the posted call, so it stays valid even if the
                // handler is gone by the time the GUI thread runs it.
                runOnMain([self, call] {
                    if (self)
                        call();
                });
            });
    }
    socket->connect();
}

void SocketClient::close()
{
    m_heartbeat->stop();
    if (m_manager)
        m_manager->disconnect();
    Q_EMIT statusChanged();
}

void SocketClient::replaceManager(std::shared_ptr<socketio::SocketManager> manager)
{
    m_heartbeat->stop();
    // The old manager is disconnected before the member changes, and the signals go out after it,
    // so a slot that reads manager() or status() sees the new one.
    if (m_manager)
        m_manager->disconnect();
    m_manager = std::move(manager);
    Q_EMIT managerChanged();
    Q_EMIT statusChanged();
    dumpManager();
}

void SocketClient::addEventHandlers(const std::shared_ptr<socketio::Socket> &socket)
{
    const QPointer<SocketClient> self(this);
    // Weak, because a strong pointer inside a handler of the manager's own socket could keep that
    // manager alive.
    const std::weak_ptr<socketio::SocketManager> manager = m_manager;
    const auto onGuiForThisManager = [self, manager](std::function<void(SocketClient &)> work) {
        runOnMain([self, manager, work = std::move(work)] {
            // Work of a replaced manager can still be queued when the swap happens; the comparison
            // drops it, so an old connection cannot overwrite newer state. The null test matters
            // because an expired weak pointer locks to null and would equal an empty m_manager.
            if (self && self->m_manager && self->m_manager == manager.lock())
                work(*self);
        });
    };
    socket->on(socketio::ClientEvent::statusChange,
        [onGuiForThisManager](const socketio::Items &, const socketio::AckEmitter &) {
            onGuiForThisManager([](SocketClient &client) { Q_EMIT client.statusChanged(); });
        });

    EventHandlers::Context context;
    context.socket = socket;
    // Copied out here, so the handlers need not read the query object that the GUI thread may
    // change.
    context.threadId = m_socketQuery ? m_socketQuery->threadId : QString();
    context.route = m_route;
    context.heartbeat = m_heartbeat;
    context.storeSetup = [onGuiForThisManager](const std::optional<SetupMessage> &setup) {
        onGuiForThisManager([setup](SocketClient &client) {
            client.m_setupPreferences = setup;
            Q_EMIT client.setupPreferencesChanged();
        });
    };
    const QList<socketio::HandlerId> ids = EventHandlers::install(socket, std::move(context));
    QStringList texts;
    for (const socketio::HandlerId &id : ids)
        texts << id.toString(QUuid::WithoutBraces).toUpper();
    log->info(QStringLiteral("Socket Event Handlers added: [") + texts.join(QStringLiteral(", ")) + u']');
}

void SocketClient::dumpManager() const
{
    const socketio::SocketOptions &options = m_manager->options();
    QStringList parameters;
    for (const auto &[name, value] : options.connectParams)
        parameters << name + QStringLiteral(": ")
                + (logmask::isSecretMember(name) ? logmask::masked(value) : value);
    console::print(QStringLiteral("SocketManager {\n  socketURL: %1\n  path: %2\n  secure: %3\n  "
                                  "connectParams: [%4]\n  status: %5\n}")
                       .arg(m_manager->socketURL().toString(), options.path,
                           options.secure ? QStringLiteral("true") : QStringLiteral("false"),
                           parameters.join(QStringLiteral(", ")), socketio::toString(m_manager->status())));
    const std::shared_ptr<socketio::Socket> socket = m_manager->defaultSocket();
    console::print(QStringLiteral("SocketIOClient {\n  nsp: %1\n  status: %2\n  sid: %3\n}")
                       .arg(socket->nsp(), socketio::toString(socket->status()), socket->sid()));
}

// Gives "nil" when nothing is stored and a fixed text when the copy is not a JSON object. The raw
// text is not shown then, because masking works by member name and needs a parsed object.
QString SocketClient::storedCopyDescription(const QString &threadId)
{
    const std::optional<QString> stored = Keychain::key(Keychain::Keys::socketQuery(threadId));
    if (!stored)
        return QStringLiteral("nil");
    boost::system::error_code error;
    // Kept in a variable because the view passed to the parser only points into these bytes.
    const QByteArray utf8 = stored->toUtf8();
    const boost::json::value value
        = boost::json::parse(boost::json::string_view(utf8.constData(), std::size_t(utf8.size())), error);
    if (error || !value.is_object())
        return QStringLiteral("Optional(<unreadable>)");
    return QStringLiteral("Optional(%1)")
        .arg(dictionaryDescription(logmask::maskedObject(value.get_object())));
}

} // namespace mivora

#include "moc_SocketClient.cpp"
