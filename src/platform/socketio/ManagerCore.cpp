/*
 * Runs one WebSocket that several Socket.IO namespaces share, and keeps it open while at least one
 * of them is wanted. Incoming text goes from onText through the engine packet type to onOpen,
 * onPing or onPacket; outgoing packets are wrapped as engine messages and pass through send. The
 * engine state (closed, opening, open, lost) decides what may be sent and which signals still
 * count. A lost connection ends in connectionLost, which fails the pending acknowledgements and
 * then either schedules a new attempt or makes the namespaces leave. User callbacks are handed to
 * post by raise and finish.
 */
#include "platform/socketio/ManagerCore_p.h"

#include "core/LoggingCategories.h"
#include "platform/socketio/Backoff.h"
#include "platform/socketio/EnginePacket.h"
#include "platform/socketio/SocketManager.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QWebSocket>

#include <boost/json/string.hpp>

#include <exception>

namespace mivora::socketio::detail {

namespace {

using namespace std::chrono_literals;

const QString kConnect = QStringLiteral("connect");
const QString kDisconnect = QStringLiteral("disconnect");
const QString kError = QStringLiteral("error");
const QString kPing = QStringLiteral("ping");
const QString kPong = QStringLiteral("pong");
const QString kReconnect = QStringLiteral("reconnect");
const QString kReconnectAttempt = QStringLiteral("reconnectAttempt");
const QString kStatusChange = QStringLiteral("statusChange");

// Names the Socket.IO protocol keeps for itself; the peer would misread them.
bool isReserved(const QString &event)
{
    // The comparison is case-sensitive, and names such as "error" or "ping" are not in the list,
    // so they can be emitted.
    static const QStringList reserved {QStringLiteral("connect"), QStringLiteral("connect_error"),
        QStringLiteral("disconnect"), QStringLiteral("disconnecting"), QStringLiteral("newListener"),
        QStringLiteral("removeListener")};
    return reserved.contains(event);
}

boost::json::value jsonText(const QString &value)
{
    // The byte array must live until the JSON string has copied the bytes out of the view.
    const QByteArray utf8 = value.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// What failed, named as the HTTP client names it ("Connection refused",
// "Host example.org not found", the TLS error); empty for no error and for
// the peer's close of an open WebSocket.
QString socketFailure(const QWebSocket &ws)
{
    // The same socket error means different things by state: a peer that closes during the
    // handshake has failed it, while a close after that is ordinary and yields no text.
    const bool handshaking = ws.state() == QAbstractSocket::ConnectingState;
    switch (ws.error()) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host %1 not found").arg(ws.requestUrl().host());
    case QAbstractSocket::RemoteHostClosedError:
        return handshaking ? QStringLiteral("Connection closed during the WebSocket handshake") : QString();
    case QAbstractSocket::UnknownSocketError: {
        // A refused upgrade: "<class>::<function>: Unhandled http status code: 404 (Not Found)."
        if (!handshaking)
            return QString();
        // Strips the leading function name, so "Foo::bar: Unhandled status" is reported as
        // "WebSocket handshake failed: Unhandled status".
        static const QRegularExpression origin(QStringLiteral("^\\w+::\\w+: "));
        const QString text = ws.errorString().remove(origin);
        return text.isEmpty() ? QString() : QStringLiteral("WebSocket handshake failed: ") + text;
    }
    default:
        return ws.errorString();
    }
}

// What went wrong with a closed WebSocket: an abnormal close code with its
// reason, and the socket's error; empty for a clean close.
QString transportFailure(const QWebSocket &ws)
{
    QStringList parts;
    const QWebSocketProtocol::CloseCode code = ws.closeCode();
    // Codes 1000 and 1001 count as clean. Code 1006 without a reason gives "close code 1006"; with
    // a reason, the reason follows after a colon.
    if (code != QWebSocketProtocol::CloseCodeNormal && code != QWebSocketProtocol::CloseCodeGoingAway) {
        parts.append(ws.closeReason().isEmpty()
                ? QStringLiteral("close code %1").arg(int(code))
                : QStringLiteral("close code %1: %2").arg(int(code)).arg(ws.closeReason()));
    }
    const QString failure = socketFailure(ws);
    // The socket's error is left out when the close reason already contains it, so the same text
    // is not reported twice.
    if (!failure.isEmpty() && !parts.join(QString()).contains(failure))
        parts.append(failure);
    return parts.join(QStringLiteral("; "));
}

// The view borrows the array's memory, so the array must stay alive and unchanged while the view
// is in use.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// QTimer takes an int of milliseconds.
std::chrono::milliseconds timerSpan(std::chrono::milliseconds span)
{
    // Negative spans become 0, and longer ones are cut to 2147483647 ms, about 24.8 days. A caller
    // that needs a longer wait has to start the timer again when it fires.
    return std::clamp(
        span, std::chrono::milliseconds(0), std::chrono::milliseconds(std::numeric_limits<int>::max()));
}

// Runs a user callback and logs what it throws, so that the exception does not travel on into the
// event loop and later handlers still run.
template<typename F> void guarded(F &&call)
{
    try {
        call();
    } catch (const std::exception &e) {
        qCWarning(lcSocketIO) << "socket callback threw:" << e.what();
    } catch (...) {
        qCWarning(lcSocketIO) << "socket callback threw";
    }
}

} // namespace

ManagerCore::ManagerCore(std::weak_ptr<SocketManager> owner, QUrl connectURL, SocketOptions options)
    : m_owner(std::move(owner))
    , m_connectURL(std::move(connectURL))
    , m_options(std::move(options))
    , m_connectTimer(this)
    , m_pingTimer(this)
    , m_reconnectTimer(this)
    , m_random(std::random_device {}())
    , m_ackTimer(this)
{
    // All four timers are single-shot: each expiry is handled once, and the code that needs
    // another one starts the timer again.
    for (QTimer *timer : {&m_connectTimer, &m_pingTimer, &m_reconnectTimer, &m_ackTimer})
        timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a ping time-out or an
    // acknowledgement's limit must never pass before its time.
    m_ackTimer.setTimerType(Qt::PreciseTimer);
    m_pingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // The error is raised before the loss is handled, so handlers get it ahead of the
        // reconnect or disconnect event that connectionLost brings.
        raiseOnAll(kError, Items {jsonText(QStringLiteral("connect timeout"))});
        connectionLost(QStringLiteral("connect timeout"));
    });
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { connectionLost(QStringLiteral("ping timeout")); });
    connect(&m_reconnectTimer, &QTimer::timeout, this, &ManagerCore::attempt);
    connect(&m_ackTimer, &QTimer::timeout, this, &ManagerCore::onAckTimer);
}

ManagerCore::~ManagerCore()
{
    if (m_ws) {
        // The signals are cut first, because abort can emit disconnected, which would call back
        // into a manager that is being destroyed.
        m_ws->disconnect(this);
        m_ws->abort();
    }
    // Every pending request completes, also now.
    for (auto &[nsp, ns] : m_namespaces) {
        failAcks(ns, QStringLiteral("the manager was released"));
        ns.socket->setSid(QString());
        // The status is stored directly and not through setStatus, so no statusChange event is
        // raised here. A socket that was never connected keeps its notConnected status.
        if (ns.socket->status() != SocketStatus::notConnected)
            ns.socket->m_status.store(SocketStatus::disconnected);
    }
}

// --- requests from the API ----------------------------------------------------

ManagerCore::Namespace &ManagerCore::entry(const std::shared_ptr<Socket> &socket)
{
    // The first use of a namespace creates its entry, and the first socket given for it stays.
    // m_deadlines keeps pointers to these entries, so an entry must not be erased or moved while a
    // deadline refers to it.
    Namespace &ns = m_namespaces[socket->nsp()];
    if (!ns.socket)
        ns.socket = socket;
    return ns;
}

bool ManagerCore::anyWanted() const
{
    return std::any_of(
        m_namespaces.begin(), m_namespaces.end(), [](const auto &item) { return item.second.wanted; });
}

void ManagerCore::connectSocket(const std::shared_ptr<Socket> &socket)
{
    Namespace &ns = entry(socket);
    if (ns.wanted)
        return; // connected, or on its way
    // Set before anything is sent or opened, because onOpen sends CONNECT just to the namespaces
    // that are wanted. When the engine is opening or a reconnection is running, this flag is all
    // the later join depends on.
    ns.wanted = true;
    setStatus(ns, SocketStatus::connecting);
    if (m_engine == Engine::open)
        sendConnect(ns);
    else if (m_engine == Engine::closed && !m_reconnecting)
        openEngine();
    // Otherwise the namespace joins when the connection opens.
}

void ManagerCore::disconnectSocket(const std::shared_ptr<Socket> &socket)
{
    Namespace &ns = entry(socket);
    if (!ns.wanted)
        return;
    // The order matters: sendDisconnect looks at the wanted flag and the status, which leave then
    // clears, and closeIfUnused must see the cleared flag to close the connection.
    sendDisconnect(ns);
    leave(ns, QStringLiteral("io client disconnect"));
    closeIfUnused();
}

void ManagerCore::emitEvent(const std::shared_ptr<Socket> &socket, const QString &event, Items items,
    Completion completion, bool wantsAck, std::chrono::milliseconds timeout, AckCallback callback)
{
    Namespace &ns = entry(socket);
    // A refusal is reported three ways: in the log, as an error event on the namespace, and
    // through whichever callback the caller gave. The acknowledgement callback is used when an
    // answer was wanted, the completion otherwise.
    auto refuse = [&](const QString &why) {
        warn(QStringLiteral("not sending \"%1\": %2").arg(event, why));
        raise(ns, kError, Items {jsonText(why)});
        if (wantsAck)
            finish(std::move(callback), AckResult::withoutAnswer(AckStatus::failed, why));
        else
            finish(std::move(completion), why);
    };
    if (isReserved(event))
        return refuse(QStringLiteral("\"%1\" is a reserved event name").arg(event));
    if (ns.socket->status() != SocketStatus::connected || m_engine != Engine::open)
        return refuse(QStringLiteral("Tried emitting when not connected"));

    SocketPacket packet;
    packet.type = PacketType::event;
    packet.nsp = ns.socket->nsp();
    // The event name travels as the first array item: "chat" with the item "hi" is sent as
    // ["chat","hi"].
    items.insert(items.begin(), jsonText(event));
    packet.data = boost::json::value(std::move(items));
    if (wantsAck)
        packet.id = ns.nextAckId;
    const std::string frame = EnginePacket::encode(EnginePacketType::message, packet.encode());
    // The limit is compared with the whole frame in bytes, the engine type digit included: with a
    // limit of 1000000, a frame of 1000001 bytes is refused.
    if (qint64(frame.size()) > m_maxPayload)
        return refuse(QStringLiteral("payload too large (%1 bytes, the server takes %2)")
                          .arg(frame.size())
                          .arg(m_maxPayload));
    // The id is used up only after the size check, so a refused event leaves no gap in the
    // numbering.
    if (wantsAck)
        ++ns.nextAckId;

    if (wantsAck) {
        PendingAck pending {std::move(callback), std::nullopt};
        // A timeout of zero or less sets no deadline; the request then waits until an answer comes
        // or failAcks ends it.
        if (timeout > 0ms) {
            // A year is as good as forever, and keeps the clock arithmetic in range.
            const auto span = std::min<std::chrono::milliseconds>(timeout, std::chrono::hours(24 * 365));
            // The sequence number keeps keys unique when two deadlines fall on the same clock
            // tick. Without it the second emplace would be ignored and that request would never
            // time out.
            const auto key = std::make_pair(Clock::now() + span, m_deadlineSeq++);
            m_deadlines.emplace(key, std::make_pair(&ns, *packet.id));
            pending.deadline = key;
        }
        // The request is recorded before the frame is sent, so it is already there to be found by
        // its id when the answer arrives.
        ns.pending.emplace(*packet.id, std::move(pending));
        armAckTimer();
    }
    if (m_options.log)
        debug(QStringLiteral("%1 emit \"%2\" (%3 bytes)").arg(ns.socket->nsp(), event).arg(frame.size()));
    send(frame);
    // The completion reports that the frame was handed to the WebSocket, not that the server has
    // received it.
    finish(std::move(completion), std::nullopt);
}

void ManagerCore::sendAck(const std::shared_ptr<Socket> &socket, quint64 id, Items items)
{
    Namespace &ns = entry(socket);
    // An answer that comes too late is only logged; the handler that sent it is not told.
    if (ns.socket->status() != SocketStatus::connected || m_engine != Engine::open) {
        warn(QStringLiteral("acknowledgement %1 dropped: not connected").arg(id));
        return;
    }
    SocketPacket packet;
    packet.type = PacketType::ack;
    packet.nsp = ns.socket->nsp();
    packet.id = id;
    packet.data = boost::json::value(std::move(items));
    send(EnginePacket::encode(EnginePacketType::message, packet.encode()));
}

void ManagerCore::disconnectAll(const QString &reason)
{
    for (auto &[nsp, ns] : m_namespaces) {
        // A namespace that is neither wanted nor connected has nothing to end, so it gets no
        // DISCONNECT and no event.
        if (!ns.wanted && ns.socket->status() != SocketStatus::connected)
            continue;
        sendDisconnect(ns);
        leave(ns, reason);
    }
    closeIfUnused();
}

void ManagerCore::reconnect()
{
    if (m_reconnecting) {
        debug(QStringLiteral("reconnect: already reconnecting"));
        return;
    }
    if (!anyWanted()) {
        debug(QStringLiteral("reconnect: no socket wants a connection"));
        return;
    }
    // Dropping the transport cuts its signals, so the end of the old socket does not come back as
    // a second loss. The state is set to closed by hand because connectionLost is bypassed here;
    // the pending requests are failed for the same reason.
    dropTransport();
    m_engine = Engine::closed;
    const QString reason = QStringLiteral("manual reconnect");
    for (auto &[nsp, ns] : m_namespaces)
        failAcks(ns, reason);
    startReconnecting(reason, true);
}

// --- transport -------------------------------------------------------------------

void ManagerCore::openEngine()
{
    // Whatever transport is left from an earlier attempt goes first, so that signals from just one
    // WebSocket reach the manager.
    dropTransport();
    m_engine = Engine::opening;
    setEngineStatus(SocketStatus::connecting);
    // The limit of the previous connection no longer holds; onOpen replaces this default with the
    // value from the new handshake.
    m_maxPayload = 1000000;
    m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_ws->setMaxAllowedIncomingFrameSize(maxIncomingMessage);
    m_ws->setMaxAllowedIncomingMessageSize(maxIncomingMessage);
    connect(m_ws, &QWebSocket::textMessageReceived, this, &ManagerCore::onText);
    connect(m_ws, &QWebSocket::binaryMessageReceived, this, &ManagerCore::onBinary);
    connect(m_ws, &QWebSocket::disconnected, this, &ManagerCore::onTransportDisconnected);
    // QWebSocket has both a getter and a signal named error, so the overload must be picked by its
    // argument type.
    connect(m_ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        &ManagerCore::onTransportClosed);
    // The errors are only logged. As ignoreSslErrors is not called, Qt then ends the TLS
    // handshake, and the failure arrives through the error or disconnected signal.
    connect(m_ws, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            warn(QStringLiteral("TLS: ") + error.errorString());
    });
    m_connectTimer.start(timerSpan(m_options.connectTimeout));
    // The query and the user info may carry credentials, so both are kept out of the log.
    debug(QStringLiteral("opening ") + m_connectURL.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    m_ws->open(QNetworkRequest(m_connectURL));
}

// Takes the WebSocket away from the manager: its timers stop, its signals no longer arrive, and
// send does nothing until a new one is opened. The caller must dispose of the returned socket,
// which is null when there was none.
QWebSocket *ManagerCore::detachTransport()
{
    m_connectTimer.stop();
    m_pingTimer.stop();
    // Attachments still owed by this connection will not arrive on the next one; a leftover count
    // would swallow binary frames there.
    m_skipBinary = 0;
    QWebSocket *ws = m_ws;
    m_ws = nullptr;
    if (ws)
        ws->disconnect(this);
    return ws;
}

void ManagerCore::dropTransport()
{
    QWebSocket *ws = detachTransport();
    if (!ws)
        return;
    // Not inside the socket's own signal: it may still be emitting.
    QMetaObject::invokeMethod(
        ws,
        [ws] {
            ws->abort();
            ws->deleteLater();
        },
        Qt::QueuedConnection);
}

void ManagerCore::closeTransport()
{
    // This must be read while m_engine still holds the old state, so closeIfUnused sets it to
    // closed only after this call.
    const bool open = m_engine == Engine::open;
    QWebSocket *ws = detachTransport();
    if (!ws)
        return;
    // It outlives this manager (released right after a disconnect) until the
    // connection is closed.
    ws->setParent(parent());
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    if (open) {
        // The server closes an open engine on its close packet, after it has
        // read everything sent before it. Closing from this side while its
        // last packets are still arriving would reset the connection, and
        // the server could lose what it had not read yet (a DISCONNECT).
        ws->sendTextMessage(QString(QChar(u'0' + int(EnginePacketType::close))));
    } else {
        // Without an open engine there is no session to end with a close packet, so the WebSocket
        // itself is closed, from the event loop and not inside a signal it may be emitting.
        QMetaObject::invokeMethod(
            ws, [ws] { ws->close(); }, Qt::QueuedConnection);
    }
    // A peer that never closes does not keep it alive.
    QTimer::singleShot(2000, ws, [ws] {
        ws->abort();
        ws->deleteLater();
    });
}

void ManagerCore::send(const std::string &frame)
{
    if (m_ws)
        m_ws->sendTextMessage(QString::fromUtf8(frame.data(), qsizetype(frame.size())));
}

void ManagerCore::onTransportDisconnected()
{
    // When the close code or the error already tells what failed, the loss is handled at once;
    // only a close that looks clean has to wait.
    if (!m_ws || !transportFailure(*m_ws).isEmpty())
        return onTransportClosed();
    // A secure socket that fails (a refused connection, say) is disconnected
    // before its error is set, and the error signal follows. The transport is
    // gone now: nothing more is written to it and emits are refused; what
    // failed is judged once the socket's signals of the moment have run.
    const bool beforeOpen = m_engine == Engine::opening;
    // beforeOpen has to be taken before the state changes to lost, since a clean close counts as a
    // failure only if the open packet never came.
    QWebSocket *ws = detachTransport();
    m_engine = Engine::lost;
    m_lostWs = ws;
    QMetaObject::invokeMethod(
        this,
        [this, ws = QPointer<QWebSocket>(ws), beforeOpen] {
            if (!ws)
                return;
            // In the meantime the user may have disconnected or a new connection may have been
            // started. The state or m_lostWs then no longer matches, and the old socket is merely
            // disposed of.
            if (m_engine == Engine::lost && m_lostWs == ws)
                transportGone(*ws, beforeOpen);
            ws->abort();
            ws->deleteLater();
        },
        Qt::QueuedConnection);
}

void ManagerCore::onTransportClosed()
{
    // A failing socket can emit both error and disconnected. The first one handled clears m_ws
    // through connectionLost, so the second finds nothing to do.
    if (m_ws)
        transportGone(*m_ws, m_engine == Engine::opening);
}

void ManagerCore::transportGone(const QWebSocket &ws, bool beforeOpen)
{
    // With "Connection refused", handlers get an error event with that text, and the reason passed
    // on is "transport error: Connection refused". A clean close after the open packet raises no
    // error and gives "transport close".
    QString failure = transportFailure(ws);
    if (failure.isEmpty() && beforeOpen)
        failure = QStringLiteral("connection closed before the open packet");
    if (failure.isEmpty())
        return connectionLost(QStringLiteral("transport close"));
    warn(QStringLiteral("transport error: ") + failure);
    raiseOnAll(kError, Items {jsonText(failure)});
    connectionLost(QStringLiteral("transport error: ") + failure);
}

void ManagerCore::onText(const QString &message)
{
    // The size is measured in UTF-8 bytes, not in QString units, so "é" counts as 2. The parsed
    // packet holds views into this array, which therefore has to live until the handlers below
    // return.
    const QByteArray utf8 = message.toUtf8();
    if (utf8.size() > m_options.maxIncomingPayload) {
        const QString what = QStringLiteral("payload too large (%1 bytes, limit %2)")
                                 .arg(utf8.size())
                                 .arg(m_options.maxIncomingPayload);
        badInput(what);
        // An oversized message may be the answer to a pending request. Its header is still read,
        // after cutting off the digit '4', so that the request fails now and does not wait for its
        // deadline.
        if (utf8.startsWith('4') && m_engine == Engine::open)
            failAnswered(view(utf8).substr(1), what);
        return;
    }
    QString error;
    const std::optional<EnginePacket> packet = EnginePacket::parse(view(utf8), &error);
    if (!packet)
        return badInput(error);
    switch (packet->type) {
    case EnginePacketType::open:
        return onOpen(packet->data);
    case EnginePacketType::close:
        return connectionLost(QStringLiteral("transport close"));
    case EnginePacketType::ping:
        return onPing(packet->data);
    case EnginePacketType::message:
        if (m_engine != Engine::open)
            return badInput(QStringLiteral("message before the open packet"));
        return onPacket(packet->data);
    case EnginePacketType::pong:
    case EnginePacketType::upgrade:
    case EnginePacketType::noop:
        debug(QStringLiteral("ignored engine packet ") + QString::number(int(packet->type)));
        return;
    }
}

void ManagerCore::onBinary(const QByteArray &message)
{
    // After a refused packet with 2 attachments, the next two binary frames are dropped silently
    // and a third is reported as bad input.
    if (m_skipBinary > 0) {
        --m_skipBinary; // an attachment of a refused binary packet
        return;
    }
    badInput(QStringLiteral("unexpected binary frame (%1 bytes)").arg(message.size()));
}

void ManagerCore::onOpen(std::string_view data)
{
    if (m_engine != Engine::opening)
        return badInput(QStringLiteral("unexpected open packet"));
    QString error;
    const std::optional<EngineHandshake> handshake = EngineHandshake::parse(data, &error);
    if (!handshake) {
        badInput(error);
        return connectionLost(QStringLiteral("invalid handshake"));
    }
    m_connectTimer.stop();
    m_engine = Engine::open;
    m_maxPayload = handshake->maxPayload;
    // The server must ping within the interval plus the time-out: 25000 ms and 20000 ms allow
    // 45000 ms of silence before the connection counts as lost.
    m_pingTimer.start(handshake->pingInterval + handshake->pingTimeout);
    // An open packet ends the series of attempts, so the next loss raises a new reconnect event
    // and its delays start again from the shortest.
    m_reconnecting = false;
    m_attempt = 0;
    setHandshake(handshake);
    setEngineStatus(SocketStatus::connected);
    debug(QStringLiteral("open: ping every %1 ms, time-out %2 ms, max payload %3")
              .arg(handshake->pingInterval.count())
              .arg(handshake->pingTimeout.count())
              .arg(handshake->maxPayload));
    // Each wanted namespace joins again on the new connection, both those that were connected
    // before the loss and those requested while the engine was opening.
    for (auto &[nsp, ns] : m_namespaces) {
        if (ns.wanted)
            sendConnect(ns);
    }
}

void ManagerCore::onPing(std::string_view data)
{
    if (m_engine != Engine::open)
        return badInput(QStringLiteral("ping before the open packet"));
    // Starting without an argument restarts the timer with the span set in onOpen, so each ping
    // moves the limit forward.
    m_pingTimer.start();
    for (auto &[nsp, ns] : m_namespaces) {
        if (ns.socket->status() == SocketStatus::connected)
            raise(ns, kPing);
    }
    // The pong carries the ping's data back unchanged. The pong event below tells handlers that
    // this reply was sent, not that one was received.
    send(EnginePacket::encode(EnginePacketType::pong, data));
    for (auto &[nsp, ns] : m_namespaces) {
        if (ns.socket->status() == SocketStatus::connected)
            raise(ns, kPong);
    }
}

void ManagerCore::onPacket(std::string_view text)
{
    QString error;
    std::optional<SocketPacket> packet = SocketPacket::parse(text, &error);
    if (!packet) {
        badInput(error);
        return failAnswered(text, error);
    }
    auto found = m_namespaces.find(packet->nsp);
    Namespace *ns = found == m_namespaces.end() ? nullptr : &found->second;

    // This comes before the check for an unknown namespace, because the attachments follow as
    // binary frames in either case and have to be counted to be skipped.
    if (packet->type == PacketType::binaryEvent || packet->type == PacketType::binaryAck) {
        m_skipBinary += packet->attachments;
        const QString what = QStringLiteral("binary packets are not supported");
        badInput(what);
        return failAnswered(text, what);
    }
    if (!ns) {
        debug(QStringLiteral("packet for unknown namespace %1 dropped").arg(packet->nsp));
        return;
    }
    const SocketStatus status = ns->socket->status();
    switch (packet->type) {
    case PacketType::connect: {
        // A CONNECT can still arrive after the user has disconnected, as the answer to an earlier
        // request; taking it would revive a namespace nobody wants.
        if (!ns->wanted) {
            debug(QStringLiteral("unrequested CONNECT for %1 dropped").arg(packet->nsp));
            return;
        }
        QString sid;
        if (const boost::json::value *value
            = packet->data ? packet->data->get_object().if_contains("sid") : nullptr;
            value && value->is_string())
            sid = QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
        ns->socket->setSid(sid);
        // A repeated CONNECT refreshes the session id but raises no second connect event.
        if (status == SocketStatus::connected)
            return;
        setStatus(*ns, SocketStatus::connected);
        raise(*ns, kConnect, Items {jsonText(ns->socket->nsp())});
        return;
    }
    case PacketType::disconnect:
        // A namespace that is not wanted has already left, so the server's DISCONNECT changes
        // nothing.
        if (!ns->wanted)
            return;
        leave(*ns, QStringLiteral("io server disconnect"));
        return closeIfUnused();
    case PacketType::event: {
        if (status != SocketStatus::connected) {
            debug(QStringLiteral("event for a namespace not connected dropped"));
            return;
        }
        const QString name = packet->eventName();
        boost::json::array &items = packet->data->get_array();
        // The name has been read from the first item, which is now removed so that handlers get
        // just the arguments: ["chat","hi"] gives "chat" and ["hi"].
        items.erase(items.begin());
        if (m_options.log)
            debug(QStringLiteral("%1 received \"%2\"%3")
                      .arg(packet->nsp, name, packet->id ? QStringLiteral(" (ack asked)") : QString()));
        // Without an id the emitter is an empty one: its expected() is false and sending through
        // it does nothing.
        const AckEmitter ack = packet->id ? AckEmitter(ns->socket, *packet->id) : AckEmitter();
        raise(*ns, name, std::move(items), ack);
        return;
    }
    case PacketType::ack:
        // The status is not checked here: the id alone decides, and an answer without a pending
        // request is dropped in completeAck.
        return completeAck(
            *ns, *packet->id, AckResult {AckStatus::answered, std::move(packet->data->get_array()), {}});
    case PacketType::connectError:
        if (!ns->wanted)
            return;
        warn(QStringLiteral("%1 refused by the server").arg(packet->nsp));
        // Clearing the flag keeps a refused namespace from being joined again at the next
        // reconnection. leave is not used, so handlers get a status change and the server's error,
        // but no disconnect event.
        ns->wanted = false;
        failAcks(*ns, QStringLiteral("namespace refused by the server"));
        setStatus(*ns, SocketStatus::disconnected);
        raise(*ns, kError, Items {std::move(*packet->data)});
        return closeIfUnused();
    // Both were refused above; the cases are listed so that the switch names each packet type.
    case PacketType::binaryEvent:
    case PacketType::binaryAck:
        return;
    }
}

// Reports input that was dropped, as an error event on each namespace since it may not belong to a
// known one. The connection stays up unless the caller ends it.
void ManagerCore::badInput(const QString &what)
{
    warn(QStringLiteral("bad input dropped: ") + what);
    raiseOnAll(kError, Items {jsonText(what)});
}

void ManagerCore::failAnswered(std::string_view text, const QString &why)
{
    // Only the header is parsed, so the request can be found even when the body is too large or
    // malformed. Packets that are not acknowledgements are left alone.
    const std::optional<SocketPacket> header = SocketPacket::parseHeader(text);
    if (!header || !header->id || (header->type != PacketType::ack && header->type != PacketType::binaryAck))
        return;
    if (const auto found = m_namespaces.find(header->nsp); found != m_namespaces.end())
        completeAck(found->second, *header->id,
            AckResult::withoutAnswer(AckStatus::failed, QStringLiteral("answer refused: ") + why));
}

// --- connection life -----------------------------------------------------------------

void ManagerCore::connectionLost(const QString &reason)
{
    // Several signals can report the same loss; after the first one the engine is closed and the
    // rest are ignored.
    if (m_engine == Engine::closed)
        return;
    debug(QStringLiteral("connection lost: ") + reason);
    dropTransport();
    m_engine = Engine::closed;
    setHandshake(std::nullopt);
    // Answers belong to the connection the request went out on, so pending requests fail even when
    // a reconnection follows.
    for (auto &[nsp, ns] : m_namespaces)
        failAcks(ns, reason);
    if (!anyWanted()) {
        setEngineStatus(SocketStatus::disconnected);
        return;
    }
    if (!m_options.reconnects) {
        for (auto &[nsp, ns] : m_namespaces) {
            if (ns.wanted)
                leave(ns, reason);
        }
        setEngineStatus(SocketStatus::disconnected);
        return;
    }
    // A loss during a running series counts as a failed attempt and keeps m_attempt, so the next
    // delay grows; otherwise a new series begins.
    if (m_reconnecting)
        return scheduleAttempt(false); // an attempt failed
    startReconnecting(reason, false);
}

void ManagerCore::startReconnecting(const QString &reason, bool immediately)
{
    m_reconnecting = true;
    m_attempt = 0;
    setEngineStatus(SocketStatus::connecting);
    for (auto &[nsp, ns] : m_namespaces) {
        if (!ns.wanted)
            continue;
        ns.socket->setSid(QString());
        setStatus(ns, SocketStatus::connecting);
        // The reconnect event is raised once at the start of a series; the single attempts are
        // announced by attempt.
        raise(ns, kReconnect, Items {jsonText(reason)});
    }
    scheduleAttempt(immediately);
}

void ManagerCore::scheduleAttempt(bool immediately)
{
    // A negative limit means no end, and 0 means no attempt at all, even an immediate one. With a
    // limit of 3, attempts are scheduled while m_attempt is 0, 1 and 2; at 3 the wanted namespaces
    // leave.
    if (m_options.reconnectAttempts >= 0 && m_attempt >= m_options.reconnectAttempts) {
        m_reconnecting = false;
        for (auto &[nsp, ns] : m_namespaces) {
            if (ns.wanted)
                leave(ns, QStringLiteral("reconnect failed"));
        }
        setEngineStatus(SocketStatus::disconnected);
        return;
    }
    const double random01 = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    // m_attempt counts the attempts already made, so the first delay is the undoubled wait. With a
    // wait of 1000 ms, a maximum of 5000 ms and a factor of 0.5, m_attempt 2 gives 4000 ms, and a
    // random value of 0.25 turns that into 3000 ms.
    const auto delay = immediately ? 0ms
                                   : Backoff::delay(m_attempt, m_options.reconnectWait,
                                       m_options.reconnectWaitMax, m_options.randomizationFactor, random01);
    debug(QStringLiteral("reconnect attempt %1 in %2 ms").arg(m_attempt + 1).arg(delay.count()));
    m_reconnectTimer.start(timerSpan(delay));
}

void ManagerCore::attempt()
{
    // The series may have been ended before the timer's call got here; no connection must be
    // opened then.
    if (!m_reconnecting)
        return;
    ++m_attempt;
    // Handlers get the number of attempts left after this one: with a limit of 5 the first attempt
    // reports 4, and -1 stands for no limit.
    const qint64 left
        = m_options.reconnectAttempts < 0 ? -1 : qint64(m_options.reconnectAttempts) - m_attempt;
    for (auto &[nsp, ns] : m_namespaces) {
        if (ns.wanted)
            raise(ns, kReconnectAttempt, Items {left});
    }
    openEngine();
}

void ManagerCore::closeIfUnused()
{
    if (anyWanted())
        return;
    // A waiting attempt would otherwise reopen the connection after the last namespace has left.
    m_reconnectTimer.stop();
    m_reconnecting = false;
    if (m_engine != Engine::closed)
        debug(QStringLiteral("closing the connection"));
    // This has to run before the state is set to closed, because closeTransport chooses between a
    // close packet and a plain close by that state.
    closeTransport();
    m_engine = Engine::closed;
    setHandshake(std::nullopt);
    setEngineStatus(SocketStatus::disconnected);
}

void ManagerCore::leave(Namespace &ns, const QString &reason)
{
    ns.wanted = false;
    failAcks(ns, reason);
    ns.socket->setSid(QString());
    const SocketStatus before = ns.socket->status();
    // A namespace that was never connected or has already left raises nothing, so calling this
    // twice gives one disconnect event. The flag, the requests and the session id are cleared all
    // the same.
    if (before == SocketStatus::disconnected || before == SocketStatus::notConnected)
        return;
    setStatus(ns, SocketStatus::disconnected);
    raise(ns, kDisconnect, Items {jsonText(reason)});
}

void ManagerCore::sendDisconnect(Namespace &ns)
{
    // Also while the server's answer to our CONNECT is still on its way: it
    // reads the packets in order, so it does not keep the namespace open.
    const SocketStatus status = ns.socket->status();
    // The status and the flag must still be those from before leave, so callers send first and
    // leave afterwards.
    if (m_engine != Engine::open
        || !(status == SocketStatus::connected || (ns.wanted && status == SocketStatus::connecting)))
        return;
    SocketPacket packet;
    packet.type = PacketType::disconnect;
    packet.nsp = ns.socket->nsp();
    send(EnginePacket::encode(EnginePacketType::message, packet.encode()));
}

// Asks the server to join a namespace; its status stays connecting until onPacket receives the
// server's CONNECT or its refusal.
void ManagerCore::sendConnect(Namespace &ns)
{
    SocketPacket packet;
    packet.type = PacketType::connect;
    packet.nsp = ns.socket->nsp();
    send(EnginePacket::encode(EnginePacketType::message, packet.encode()));
}

// --- acknowledgements --------------------------------------------------------------------

void ManagerCore::completeAck(Namespace &ns, quint64 id, AckResult result)
{
    const auto found = ns.pending.find(id);
    if (found == ns.pending.end()) {
        debug(QStringLiteral("acknowledgement %1 matches no request").arg(id));
        return;
    }
    // The callback is moved out before the entry that holds it is erased. The timer is left
    // running: if it fires with nothing due, onAckTimer just sets it for the next deadline.
    AckCallback callback = std::move(found->second.callback);
    if (found->second.deadline)
        m_deadlines.erase(*found->second.deadline);
    ns.pending.erase(found);
    finish(std::move(callback), std::move(result));
}

void ManagerCore::failAcks(Namespace &ns, const QString &reason)
{
    for (auto &[id, pending] : ns.pending) {
        // A deadline must go together with its request. nextAckId is not reset, so a late answer
        // to one of these ids cannot complete a newer request.
        if (pending.deadline)
            m_deadlines.erase(*pending.deadline);
        finish(std::move(pending.callback), AckResult::withoutAnswer(AckStatus::failed, reason));
    }
    ns.pending.clear();
}

void ManagerCore::finish(AckCallback callback, AckResult result)
{
    // The posted call owns the callback and the result, so it does not depend on the pending
    // entry, which is erased around the same time. An empty callback posts nothing.
    if (callback)
        post([callback = std::move(callback), result = std::move(result)] {
            guarded([&] { callback(result); });
        });
}

void ManagerCore::finish(Completion completion, std::optional<QString> error)
{
    if (completion)
        post([completion = std::move(completion), error = std::move(error)] {
            guarded([&] { completion(error); });
        });
}

void ManagerCore::onAckTimer()
{
    const auto now = Clock::now();
    // The map is ordered by time, so the loop can stop at the first deadline that is still ahead.
    while (!m_deadlines.empty() && m_deadlines.begin()->first.first <= now) {
        // The pair is copied, not bound by reference, because the next line erases the element it
        // comes from.
        const auto [ns, id] = m_deadlines.begin()->second;
        m_deadlines.erase(m_deadlines.begin());
        const auto found = ns->pending.find(id);
        if (found == ns->pending.end())
            continue;
        AckCallback callback = std::move(found->second.callback);
        ns->pending.erase(found);
        debug(QStringLiteral("acknowledgement %1 timed out").arg(id));
        finish(std::move(callback), AckResult::withoutAnswer(AckStatus::timedOut));
    }
    armAckTimer();
}

void ManagerCore::armAckTimer()
{
    if (m_deadlines.empty()) {
        m_ackTimer.stop();
        return;
    }
    const Clock::time_point next = m_deadlines.begin()->first.first;
    // An earlier expiry costs only one extra run of onAckTimer, which is cheaper than restarting
    // the timer for each request.
    if (m_ackTimer.isActive() && m_ackTimerDue <= next)
        return; // fires in time; later deadlines are picked up then
    m_ackTimerDue = next;
    // Rounding up keeps the timer from firing early: with 0.4 ms left it waits 1 ms, where
    // rounding down would give 0 and fire repeatedly until the moment comes. A wait longer than
    // the timer can hold is cut by timerSpan, and onAckTimer then arms it again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    m_ackTimer.start(timerSpan(wait));
}

// --- events and state -----------------------------------------------------------------------

void ManagerCore::raise(Namespace &ns, const QString &event, Items items, const AckEmitter &ack)
{
    // The handlers are taken now, not when the posted call runs, so one that is added in between
    // does not receive this event.
    Socket::Dispatch dispatch = ns.socket->take(event);
    if (dispatch.handlers.empty() && dispatch.anyHandlers.empty())
        return;
    post([dispatch = std::move(dispatch), event, items = std::move(items), ack] {
        // Each handler is guarded on its own, so one that throws does not keep the next from
        // running. Handlers for any event get the name but no emitter, so they cannot answer.
        for (const Socket::Handler &handler : dispatch.handlers)
            guarded([&] { handler(items, ack); });
        for (const AnyHandler &handler : dispatch.anyHandlers)
            guarded([&] { handler(event, items); });
    });
}

void ManagerCore::raiseOnAll(const QString &event, const Items &items)
{
    for (auto &[nsp, ns] : m_namespaces)
        raise(ns, event, items);
}

void ManagerCore::setStatus(Namespace &ns, SocketStatus status)
{
    // exchange stores the new status and returns the old one in a single step; setting the same
    // status again raises no event.
    if (ns.socket->m_status.exchange(status) == status)
        return;
    raise(ns, kStatusChange, Items {jsonText(toString(status))});
}

void ManagerCore::setEngineStatus(SocketStatus status)
{
    // The manager object may already have been released while this core still runs; the status is
    // then not recorded anywhere.
    if (const std::shared_ptr<SocketManager> owner = m_owner.lock())
        owner->m_status.store(status);
}

void ManagerCore::setHandshake(const std::optional<EngineHandshake> &handshake)
{
    if (const std::shared_ptr<SocketManager> owner = m_owner.lock()) {
        // The handshake is a compound value, so it is replaced under the owner's mutex; the status
        // above is a single store and does without it.
        std::lock_guard lock(owner->m_mutex);
        owner->m_handshake = handshake;
    }
}

void ManagerCore::debug(const QString &text) const
{
    // The text is already built when this is called, which is why the code that runs for each
    // event checks the log option before calling.
    if (m_options.log)
        qCDebug(lcSocketIO).noquote() << text;
}

void ManagerCore::warn(const QString &text) const
{
    if (m_options.log)
        qCWarning(lcSocketIO).noquote() << text;
}

} // namespace mivora::socketio::detail

#include "moc_ManagerCore_p.cpp"
