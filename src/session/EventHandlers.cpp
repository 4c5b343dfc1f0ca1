/*
 * Turns the raw events of a socket into typed records and puts them on the EventBus under the
 * connection's route. install registers the listeners; handle sends each known event to its own
 * step, while setup is decoded by a dedicated listener and unknown names are only logged. A record
 * that cannot be decoded is logged and goes no further. The Context copied into the listeners
 * carries the socket, route, thread id and heartbeat they share. Besides publishing, connect
 * starts the heartbeat, disconnect informs the manager and setup updates the stored user hash.
 */
#include "session/EventHandlers.h"

#include "core/Capitalization.h"
#include "core/Strings.h"
#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "model/ChatMessage.h"
#include "model/EventData.h"
#include "model/SocketError.h"
#include "persistence/Keychain.h"
#include "platform/socketio/SocketManager.h"
#include "session/ConnectionSettings.h"
#include "session/EventBus.h"
#include "session/Glyphs_p.h"
#include "session/Heartbeat.h"
#include "session/LogMasking_p.h"
#include "session/SocketQuery.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"
#include "json/Reflection.h"
#include "json/ValueDescription.h"

namespace mivora {

namespace {

ChatLogger &handlerLog()
{
    return *sharedLoggerService().socket;
}

// Null when there are no items or the first is not an object; further items are ignored. The
// pointer leads into the caller's items and is valid only as long as they are.
const boost::json::object *firstObject(const socketio::Items &items)
{
    return !items.empty() && items.front().is_object() ? &items.front().get_object() : nullptr;
}

// Items reach us as parsed JSON only (binary events are refused by the
// client), so there is never a byte buffer to show.
QString parsingFailure()
{
    return QStringLiteral("Error Parsing:  NONE");
}

// Throws when the object does not fit the record, so callers decode inside a try block.
template<class Record> Record decodeRecord(const boost::json::object &object)
{
    return JSONDecoder().decode<Record>(JSON(boost::json::value(object)));
}

// The item's pretty JSON text with the chat's secrets masked, for log lines.
std::optional<QString> loggedJSON(const boost::json::object &object)
{
    return JSON(logmask::maskedValue(object)).rawString();
}

QString ackDescription(const socketio::AckEmitter &ack)
{
    const std::optional<quint64> id = ack.id();
    return QStringLiteral("AckEmitter(id: %1)").arg(id ? QString::number(*id) : QStringLiteral("nil"));
}

// A bare body that only echoes a postback the user sent (no text, no
// attachments, a caption stored for its value) stands for the acceptance of
// that postback.
bool isPostbackEcho(const ChatMessage &message)
{
    // A missing text and an empty one count the same. The Keychain is asked last, only for a body
    // that otherwise fits; without a stored caption the message is treated as an ordinary one.
    return message.text.value_or(QString()).isEmpty() && message.attachments.isEmpty() && message.postback
        && Keychain::key(Keychain::Keys::caption(message.postback->value)).has_value();
}

} // namespace

QString EventHandlers::payloadDescription(const socketio::Items &items)
{
    return valueDebugDescription(boost::json::value(items));
}

// Uses the C locale so that the result does not change with the user's language, as it could with
// the Turkish dotted i.
QString EventHandlers::capitalized(const QString &text)
{
    return strings::capitalized(text, QLocale::c());
}

// The returned ids cover the listeners added in the loop. The setup listener and the onAny one are
// not among them, so a caller that removes listeners by these ids leaves those two in place.
QList<socketio::HandlerId> EventHandlers::install(
    const std::shared_ptr<socketio::Socket> &socket, Context context)
{
    QList<socketio::HandlerId> ids;
    for (const ServerEvent event : allServerEvents()) {
        // Each listener keeps its own copy of the context. The context has to be locked to reach
        // the socket, so listeners stored in the socket do not keep that socket alive in a cycle.
        ids.append(socket->on(
            toString(event), [event, context](const socketio::Items &items, const socketio::AckEmitter &ack) {
                handle(event, items, ack, context);
            }));
    }
    socket->on(
        QStringLiteral("setup"), [context](const socketio::Items &items, const socketio::AckEmitter &) {
            // handleSetup has already published the setup on the bus when storeSetup runs.
            // storeSetup is also called after a failed decode, then with an empty optional, and
            // must accept that.
            const std::optional<SetupMessage> setup = handleSetup(items, context);
            if (context.storeSetup)
                context.storeSetup(setup);
        });
    // Runs for known events as well; handleAny filters those out.
    socket->onAny([](const QString &event, const socketio::Items &items) { handleAny(event, items); });
    return ids;
}

void EventHandlers::handle(
    ServerEvent event, const socketio::Items &items, const socketio::AckEmitter &ack, const Context &context)
{
    // The socket may be gone by the time an event is handled. Then both pointers are null, and the
    // cases that need them test for it; the records are still decoded and published, as that takes
    // only the route.
    const std::shared_ptr<socketio::Socket> socket = context.socket.lock();
    const std::shared_ptr<socketio::SocketManager> manager = socket ? socket->manager() : nullptr;
    // There is no default case, so a compiler that checks enum switches can point out a
    // ServerEvent value added later and not handled here.
    switch (event) {
    case ServerEvent::connect:
        handlerLog().info(glyphs::connected() + QStringLiteral(" Connected ") + glyphs::link() + u' '
            + payloadDescription(items));
        // The interval is read at each connect, so changed settings take effect with the next
        // connection, not for a heartbeat already running.
        if (socket && context.heartbeat)
            context.heartbeat->start(socket, ConnectionSettings::current().heartbeatInterval);
        return;
    case ServerEvent::reconnect:
        handlerLog().warning(glyphs::reconnect() + QStringLiteral(" Reconnect ") + payloadDescription(items));
        // The client raises "reconnect" as it starts re-opening by itself; only
        // a connection that gave up needs to be told.
        if (manager && manager->status() == socketio::SocketStatus::disconnected)
            manager->reconnect();
        return;
    case ServerEvent::error:
        handlerLog().fault(glyphs::wsError() + QStringLiteral(" MivoraWSError ") + payloadDescription(items));
        return;
    case ServerEvent::message:
        return handleMessage(items, context);
    case ServerEvent::event:
        return handleEvent(items, context);
    case ServerEvent::modifyOrDelete:
        return handleModifyOrDelete(items, ack, context);
    case ServerEvent::info:
        return handleInfo(items, context);
    case ServerEvent::disconnect:
        handlerLog().info(glyphs::disconnected() + QStringLiteral(" Disconnected ") + glyphs::link() + u' '
            + payloadDescription(items));
        // The manager gets the rendered payload as the reason for the disconnect.
        if (manager)
            manager->didDisconnect(payloadDescription(items));
        return;
    case ServerEvent::setup: // the dedicated listener does the work
    case ServerEvent::ping:
    case ServerEvent::pong:
        return;
    }
}

// Returns from inside the try block once the message or its acceptance is published. An item that
// is not an object and one that fails to decode both fall through to the single error line at the
// end.
void EventHandlers::handleMessage(const socketio::Items &items, const Context &context)
{
    std::exception_ptr failure;
    if (firstObject(items)) {
        const JSON item(items.front());
        try {
            const std::shared_ptr<ChatMessage> message = ChatMessage::fromReceivedItem(item);
            // The texts are made when the log is read. Nothing changes the message
            // once it is sent on: a chat shows a copy of it (MessageStore::Holding::frozen).
            const std::shared_ptr<const ChatMessage> logged = message;
            // A bare body is logged as masked JSON and may be a postback echo; any other item is
            // logged with its mid and hash and is not checked for an echo.
            if (ChatMessage::isBareBody(item)) {
                handlerLog().logLazily(LogLevel::trace, [logged] {
                    return glyphs::chatMessage() + QStringLiteral(" New Chat MSG: \n ")
                        + strings::trimmed(logmask::maskedPrettyJSON(logged->toMsg()));
                });
                // The echo is published as an acceptance with its own mid and time, which
                // applyEvent uses to mark the row as sent. The return keeps it from also going out
                // as a message.
                if (isPostbackEcho(*message)) {
                    const auto accepted = std::make_shared<MessageAccepted>(message->mid, message->time());
                    Q_EMIT EventBus::shared().eventDataSubject(
                        context.route, EventData::fromEvent(std::shared_ptr<ChatEvent>(accepted)));
                    return;
                }
            } else {
                // The description is plain text, not JSON, so the receiver id is taken out of it
                // by its value.
                handlerLog().logLazily(LogLevel::trace, [logged] {
                    return glyphs::chatMessage() + QStringLiteral(" Chat Message ") + logged->mid
                        + QStringLiteral(": hash: ") + QString::number(logged->hashValue())
                        + QStringLiteral(" \n ")
                        + logmask::withoutSecret(logged->description(), logged->receiverId);
                });
            }
            Q_EMIT EventBus::shared().chatMessageSubject(context.route, message);
            return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Masks all the items, not just the first, and uses the same rendering in the log line and in
    // the error attached to it; items with no text form show as "nil".
    const QString rendering = strings::trimmed(
        JSON(logmask::maskedValue(boost::json::value(items))).rawString().value_or(QStringLiteral("nil")));
    handlerLog().error(QStringLiteral("Error Parsing Message: \n ") + rendering + u' ',
        std::make_exception_ptr(SocketError::invalidResponse(rendering)));
}

void EventHandlers::handleEvent(const socketio::Items &items, const Context &context)
{
    const boost::json::object *object = firstObject(items);
    if (!object)
        return handlerLog().error(parsingFailure());
    try {
        // The received JSON is logged before decoding, so a record that then fails to decode can
        // still be read in the log.
        const std::optional<QString> text = loggedJSON(*object);
        // Taken here and passed on explicitly, so the log entry names this function as its source.
        const std::source_location where = std::source_location::current();
        sharedLoggerService().global->log(LogLevel::debug,
            QStringLiteral("Event JSONSerialization ")
                + (text ? *text : QStringLiteral("FAILED ") + payloadDescription({*object})),
            {}, {}, ChatLogger::sourceFileIdentifier(where), where.line());
        const EventData event = decodeRecord<EventData>(*object);
        Q_EMIT EventBus::shared().eventDataSubject(context.route, event);
    } catch (...) {
        handlerLog().error(QStringLiteral("Error Parsing EVENT:___") + describeError(std::current_exception()),
            std::current_exception());
    }
}

void EventHandlers::handleModifyOrDelete(
    const socketio::Items &items, const socketio::AckEmitter &ack, const Context &context)
{
    // Logged before the first item is checked, so a malformed payload shows up too. The as_array
    // call relies on masking leaving an array an array. The acknowledgement is only described
    // here, not answered.
    handlerLog().trace(glyphs::modifyOrDelete() + QStringLiteral(" MODIFY OR DELETE**: \n ◉")
        + payloadDescription(logmask::maskedValue(boost::json::value(items)).as_array())
        + QStringLiteral(",\n ◉ ") + ackDescription(ack));
    const boost::json::object *object = firstObject(items);
    if (!object)
        return handlerLog().error(parsingFailure());
    try {
        handlerLog().debug(QStringLiteral("ModifyOrDelete Event JSON String(describing: ")
            + loggedJSON(*object).value_or(QStringLiteral("EMPTY")));
        auto event = std::make_shared<ModifyOrDeleteEvent>(decodeRecord<ModifyOrDeleteEvent>(*object));
        // Has to come before the publishing step, which moves the event away and leaves this
        // pointer null.
        handlerLog().debug(QStringLiteral("Decoded ModifyOrDelete Event ") + logmask::maskedPrettyJSON(*event));
        Q_EMIT EventBus::shared().eventDataSubject(
            context.route, EventData::fromEvent(std::shared_ptr<ChatEvent>(std::move(event))));
    } catch (...) {
        handlerLog().error(describeError(std::current_exception()), std::current_exception());
    }
}

// Publishes the info first; the session checks after that only choose what is logged. An info
// without a session id therefore still reaches the chats, which answer it with a read action.
void EventHandlers::handleInfo(const socketio::Items &items, const Context &context)
{
    const boost::json::object *object = firstObject(items);
    if (!object)
        return handlerLog().error(parsingFailure());
    // Declared outside the try block because it is used after it; a failed decode returns from the
    // catch, so the empty record is never published.
    InfoMessage info;
    try {
        info = decodeRecord<InfoMessage>(*object);
    } catch (...) {
        return handlerLog().error(describeError(std::current_exception()), std::current_exception());
    }
    handlerLog().trace(glyphs::info() + QStringLiteral("INFO: \n ") + prettyPrintedJSONString(info));
    Q_EMIT EventBus::shared().infoMessageSubject(context.route, info);
    if (!info.sessionId)
        return handlerLog().error(QStringLiteral("Responce NOT contains SessionID"));

    const std::optional<SocketQuery> stored = Keychain::query<SocketQuery>(context.threadId);
    // Needs a stored session id to compare: with "A" stored for the thread and "B" received, the
    // difference is logged and the step ends. With nothing stored it goes on to the socket's own
    // id.
    if (stored && stored->sessionId && *stored->sessionId != *info.sessionId) {
        return handlerLog().info(QStringLiteral("Messages Session ID: ") + *info.sessionId
            + QStringLiteral(" ≠ Keychain.query(for: threadId)?.sessionId ") + *stored->sessionId);
    }
    const std::shared_ptr<socketio::Socket> socket = context.socket.lock();
    // A socket that is gone gives an empty sid, which is not compared, so the session id is logged
    // in that case.
    const QString sid = socket ? socket->sid() : QString();
    if (!sid.isEmpty() && sid == *info.sessionId)
        return;
    handlerLog().info(QStringLiteral("SessionID : ") + *info.sessionId);
}

// Gives an empty optional when there is no object or it does not decode; in both cases nothing is
// published and the stored user hash stays as it was.
std::optional<SetupMessage> EventHandlers::handleSetup(const socketio::Items &items, const Context &context)
{
    const boost::json::object *object = firstObject(items);
    if (!object) {
        handlerLog().error(parsingFailure());
        return std::nullopt;
    }
    SetupMessage setup;
    try {
        setup = decodeRecord<SetupMessage>(*object);
    } catch (...) {
        handlerLog().error(QStringLiteral("Error Parsing:  ") + describeError(std::current_exception()),
            std::current_exception());
        return std::nullopt;
    }
    handlerLog().info(glyphs::setup() + QStringLiteral(" SETUP:  ")
        + dictionaryDescription(logmask::maskedObject(dictionary(setup))));

    // A setup without a user hash leaves the Keychain alone. With one, both branches below store
    // the same value, the server's, and differ in what they log.
    if (setup.userHash) {
        const std::shared_ptr<socketio::Socket> socket = context.socket.lock();
        const std::shared_ptr<socketio::SocketManager> manager = socket ? socket->manager() : nullptr;
        const std::optional<QString> parameter
            = manager ? manager->options().connectParam(QStringLiteral("userHash")) : std::nullopt;
        // With "a1" as connect parameter, a setup of "a1" confirms it, while "b2" replaces it with
        // a warning. A missing socket, manager or parameter also takes the second branch.
        if (parameter && *parameter == *setup.userHash) {
            // Read before the write below, so the log shows what was stored until now.
            const std::optional<QString> current = Keychain::key(Keychain::Keys::Case::userHash);
            handlerLog().info(QStringLiteral("UserHash ") + logmask::masked(*parameter)
                + QStringLiteral(" stored correctly \n Keychain.key(.userHash) == ")
                + describeValue(current ? std::optional(logmask::masked(*current)) : std::nullopt));
            Keychain::set(*parameter, Keychain::Keys::Case::userHash);
        } else {
            Keychain::set(*setup.userHash, Keychain::Keys::Case::userHash);
            handlerLog().warning(QStringLiteral("UserHash upd ") + logmask::masked(*setup.userHash));
        }
    }
    // Published after the Keychain write, so a receiver that reads the user hash finds the new
    // one.
    Q_EMIT EventBus::shared().setupMessageSubject(context.route, setup);
    return setup;
}

void EventHandlers::handleAny(const QString &event, const socketio::Items &items)
{
    // Known names have their own listeners from install, so only the others are logged here, and
    // nothing of them is published.
    if (serverEventFromString(event))
        return;
    handlerLog().info(QStringLiteral("Unhandled Event ") + capitalized(event) + QStringLiteral(": ")
        + payloadDescription(items));
}

} // namespace mivora
