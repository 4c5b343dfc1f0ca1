// The chat's answers to what the socket receives.

#include "session/ChatModel.h"

#include "core/Console.h"
#include "logging/SUILoggerService.h"
#include "session/ChatBindings.h"
#include "session/ChatRecords_p.h"
#include "session/ChatSender.h"
#include "session/LogMasking_p.h"
#include "session/SocketClient.h"
#include "session/SocketQuery.h"
#include "json/EncodableConveniences.h"
#include "json/ValueDescription.h"

#include <QUuid>

namespace mivora {
namespace {

// Masks the dictionary before it is turned into text, so what reaches the log is already without
// the chat's secrets; masking the finished text would have no keys to go by.
template<Encodable T> QString dictionaryText(const T &value)
{
    return dictionaryDescription(logmask::maskedObject(dictionary(value)));
}

template<Encodable T> QString debugDictionaryText(const T &value)
{
    return valueDebugDescription(boost::json::value(logmask::maskedObject(dictionary(value))));
}

// The text a typing indicator names: the last originator's name, else its service.
std::optional<QString> originatorText(const QList<Originator> &originators)
{
    // QList::last() must not be called on an empty list, so this check has to come first.
    if (originators.isEmpty())
        return std::nullopt;
    const Originator &last = originators.last();
    if (last.name)
        return last.name;
    // The service counts only when the last originator has no name; earlier originators are not
    // searched, so a last one with neither gives no text even if others have names.
    if (last.service)
        return toString(*last.service);
    return std::nullopt;
}

} // namespace

// Connects the signals first and calls subscribe() last, because a Qt signal raised before its
// connection exists is lost. Run it once per model: these plain connects do not check for
// duplicates, so a second run would handle each record twice.
void ChatModel::setupBindings()
{
    connect(m_bindings, &ChatBindings::setupReceived, this, &ChatModel::receiveSetup);
    connect(m_bindings, &ChatBindings::infoReceived, this, &ChatModel::receiveInfo);
    // The model is the context object of the lambda, so Qt drops the connection when the model is
    // destroyed and the captured pointer is not used after that.
    connect(m_socketClient, &SocketClient::statusChanged, this, [this] {
        sharedLoggerService().global->debug(QStringLiteral("Status: ") + m_socketClient->statusText());
    });
    connect(m_bindings, &ChatBindings::typingReceived, this, &ChatModel::receiveTyping);
    connect(m_bindings, &ChatBindings::actionReceived, this, &ChatModel::receiveAction);
    connect(m_bindings, &ChatBindings::actionToSend, this, &ChatModel::sendAction);
    connect(m_bindings, &ChatBindings::postbackSettled, this, &ChatModel::receivePostback);
    connect(m_bindings, &ChatBindings::eventReceived, this, &ChatModel::receiveEvent);
    connect(m_bindings, &ChatBindings::messageReceived, this, &ChatModel::receiveMessage);
    m_bindings->subscribe();
}

void ChatModel::didConnect()
{
    // The answer of sendPostback is not looked at, and no local echo row is made for this
    // postback, unlike a button press in receivePostback.
    if (m_transferId) {
        const auto transfer = std::make_shared<Postback>(Postback::withValue(*m_transferId));
        m_sender->sendPostback(transfer);
    }
    if (const std::optional<QString> &sessionId = m_channel.message.sessionId) {
        // The offset comes from the last setup that receiveSetup stored: a setup with a msgCount
        // of 12 asks with offset 12, while no setup, or one without a count, asks with -1, the
        // value didReconnect uses for the whole history.
        const qint64 offset
            = m_setupServerEvent && m_setupServerEvent->msgCount ? *m_setupServerEvent->msgCount : -1;
        sendAction(ActionData(LoadHistory {.sessionId = *sessionId, .offset = offset}));
    }
}

// Does not look at the stored msgCount, as didConnect does: that count dates from the last setup
// and says nothing of what was missed since. Without a session id there is no history to ask for,
// and nothing is sent.
void ChatModel::didReconnect()
{
    // What the server sent while the link was down comes only with the history:
    // all of it, merged by mid like the first answer.
    if (const std::optional<QString> &sessionId = m_channel.message.sessionId)
        sendAction(ActionData(LoadHistory {.sessionId = *sessionId, .offset = -1}));
}

// Stores the setup before the signal and the save, so that a slot reading it back gets the new
// one. didConnect later takes its history offset from the same field.
void ChatModel::receiveSetup(const SetupMessage &message)
{
    sharedLoggerService().global->success(debugDictionaryText(message));
    m_setupServerEvent = message;
    Q_EMIT setupServerEventChanged();
    cacheChat();
}

// The content of the info is not used: its arrival alone is answered with a read action dated now,
// in UTC.
void ChatModel::receiveInfo(const InfoMessage &)
{
    sendAction(ActionData(ReadAction {.date = QDateTime::currentDateTimeUtc()}));
}

// Handles a typing action of this side: it may change the indicator and is then passed on to the
// server. Typing from the server takes another path, through receiveEvent.
void ChatModel::receiveTyping(const ActionData &action)
{
    sharedLoggerService().global->debug(QStringLiteral("Typing changed: ") + dictionaryText(action));
    const QString kind = action.type().rawValue();
    if (kind == SEvent(SEvent::Case::typing).rawValue()) {
        // QUuid::fromString gives a null id for text that is not a UUID; it is turned into an
        // empty optional below, so that a null id is not taken for a real user.
        const QUuid user = QUuid::fromString(m_query->userId);
        setTypingEvent(TypingEvent::withUuid(user.isNull() ? std::nullopt : std::optional(user), 6000.0,
            QStringLiteral("👀"), QDateTime::currentDateTimeUtc()));
    } else if (kind == SEvent(SEvent::Case::typingFinished).rawValue()) {
        if (m_typingEvent && m_typingEvent->originator == m_query->userId)
            setTypingEvent(std::nullopt);
    }
    // Outside the branches, so an action of any kind is sent on, also one that leaves the
    // indicator alone.
    sendAction(action);
}

// Only logs the action. Sending hangs on the separate actionToSend signal, so a send added here
// could emit an action twice.
void ChatModel::receiveAction(const ActionData &action)
{
    sharedLoggerService().global->debug(QStringLiteral("Received action: ") + dictionaryText(action));
}

// Sends first, because the echo row's status depends on the answer. True means only that the emit
// was queued on a connected socket. The row takes the postback's id as its mid, and one clock
// reading serves both its dates, so they are equal.
void ChatModel::receivePostback(const std::shared_ptr<Postback> &postback)
{
    const bool sent = m_sender->sendPostback(postback);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The echo of the pressed button; it shows the failure when nothing was sent.
    const MessageStatus status = sent
        ? MessageStatus(MessageStatus::Case::sent)
        : MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("Not Connected"), {}, {}));
    merge(std::make_shared<ChatMessage>(ChatMessage::UserMessage {.mid = postback->id,
        .text = postback->caption,
        .type = MsgBound::inbound,
        .status = status,
        .date = now,
        .changedStatusAt = now}));
    if (!sent)
        setLoading(true);
}

namespace chatrecords {

// Both a merged message and a skipped echo are logged. The log lambda holds a shared pointer to
// the message, so the message stays alive until the log line is read, however late that is.
bool applyMessage(MessageStore &list, const std::shared_ptr<ChatMessage> &message)
{
    // A button press enters the list through the local echo instead.
    const bool echo = message->postback && message->type == MsgBound::inbound;
    // A received message is never changed: a new row is a copy of it, and the
    // message itself is the row's frozen copy (shared with the socket's log line).
    const MessageStore::Merged merged
        = echo ? MessageStore::Merged::dropped : list.merge(message, MessageStore::Holding::frozen);
    // The text costs an encoding of the message: made only when the log is read.
    sharedLoggerService().ui->logLazily(
        LogLevel::info, [logged = std::shared_ptr<const ChatMessage>(message)] {
            return QStringLiteral("Received message: ") + dictionaryText(*logged);
        });
    // An echo was set to dropped above without touching the list, so it answers false like a merge
    // that was dropped, and the caller does not save.
    return merged != MessageStore::Merged::dropped;
}

// Tries the event as one type after another and returns at the first that fits. Each branch
// decides for itself whether the list is to be saved; only the typing branch also fills the
// indicator.
EventOutcome applyEvent(MessageStore &list, const EventData &event, const QList<Originator> &originators)
{
    const auto saving = [](bool save) { return EventOutcome {save, std::nullopt}; };
    // Rows built from an event go in with the store's default holding, not the frozen one that
    // applyMessage asks for, since there the message is shared with the log.
    const auto merge = [&](const std::shared_ptr<ChatMessage> &message) {
        return saving(list.merge(message) != MessageStore::Merged::dropped);
    };
    // The list is not touched here: the row of a pressed button comes from the echo in
    // receivePostback. The chat is saved all the same.
    if (const auto postback = event.event<Postback>()) {
        sharedLoggerService().socket->debug(debugDictionaryText(*postback));
        return saving(true);
    }
    if (const auto form = event.event<FormEventData>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromFormEvent(form)));
    if (const auto rate = event.event<RateEventData>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromRateEvent(rate)));
    if (const auto system = event.event<SocketChatEvent>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromSocketEvent(system)));
    // EventHandlers raises this when the server echoes a postback; the row with that mid is
    // marked, and markSent's answer decides about the save.
    if (const auto accepted = event.event<MessageAccepted>())
        return saving(list.markSent(accepted->mid));
    if (const auto debug = event.event<DebugSocketEvent>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromDebugEvent(debug)));
    // The indicator gets a new random id for each event, and its originator text comes from the
    // channel's originators, not from the event.
    if (const auto typing = event.event<TypingEvent>()) {
        return {true,
            TypingEvent::withUuid(
                QUuid::createUuid(), typing->timeout, originatorText(originators), typing->date)};
    }
    if (const auto edit = event.event<ModifyOrDeleteEvent>()) {
        if (list.messages().contains(edit->mId)) {
            // Counted before applyEdit, since the rows cannot be counted once they are gone. An
            // edit without toUpdate is a removal: with two rows of that mid the count is 2 and the
            // console says so, while an update counts 0 and prints nothing.
            const qsizetype removed = edit->toUpdate ? 0 : list.messages().indexesOf(edit->mId).size();
            list.applyEdit(*edit);
            if (removed > 0 && console::isEnabled())
                console::print(QStringLiteral("Removed ") + QString::number(removed)
                    + QStringLiteral(" message(s) with mid ") + edit->mId);
            return saving(true);
        }
        // An update for a mid the list does not hold becomes a new row dated now; a removal of an
        // unknown mid changes nothing and needs no save.
        if (edit->toUpdate)
            return merge(edit->toUpdate->toChatMessage(QDateTime::currentDateTimeUtc()));
        return saving(false);
    }
    // Reached by an event that is none of the types above: it is logged, and the chat is saved
    // although the list did not change.
    sharedLoggerService().ui->debug(dictionaryText(event));
    return saving(true);
}

} // namespace chatrecords

// An event without a typing result leaves the shown indicator as it is instead of clearing it. The
// outcome is not const so that the indicator can be moved out; the save flag is a separate member
// and stays readable.
void ChatModel::receiveEvent(const EventData &event)
{
    chatrecords::EventOutcome outcome = chatrecords::applyEvent(*m_chat, event, m_channel.originators);
    if (outcome.typing)
        setTypingEvent(std::move(outcome.typing));
    if (outcome.save)
        cacheChat();
}

void ChatModel::receiveMessage(const std::shared_ptr<ChatMessage> &message)
{
    if (chatrecords::applyMessage(*m_chat, message))
        cacheChat();
}

} // namespace mivora
