#include "session/ChatModel.h"

#include "core/Console.h"
#include "logging/SUILoggerService.h"
#include "model/ActionDataSubject.h"
#include "network/ClientError.h"
#include "session/AttachmentUpload.h"
#include "session/ChatBindings.h"
#include "session/ChatSender.h"
#include "session/LogMasking_p.h"
#include "session/MessageCacheWriter.h"
#include "session/MessageSnapshot.h"
#include "session/SocketClient.h"
#include "session/SocketQuery.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"
#include "json/ValueDescription.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace mivora {

namespace {

ChatLogger &globalLog()
{
    return *sharedLoggerService().global;
}

template<Encodable T> QString dictionaryText(const T &value)
{
    return dictionaryDescription(logmask::maskedObject(dictionary(value)));
}

template<Encodable T> QString debugDictionaryText(const T &value)
{
    return valueDebugDescription(boost::json::value(logmask::maskedObject(dictionary(value))));
}

Session makeChannel(const ChatModel::Parameters &parameters)
{
    Session channel;
    channel.active = true;
    channel.message = parameters.message;
    channel.originators = {parameters.message.originator.value_or(
        Originator::withServiceText(QStringLiteral("user"), parameters.userId, QStringLiteral("User")))};
    channel.theme = parameters.theme;
    channel.threadId = parameters.threadId;
    return channel;
}

// The text a typing indicator names: the last originator's name, else its service.
std::optional<QString> originatorText(const QList<Originator> &originators)
{
    if (originators.isEmpty())
        return std::nullopt;
    const Originator &last = originators.last();
    if (last.name)
        return last.name;
    if (last.service)
        return toString(*last.service);
    return std::nullopt;
}

} // namespace

ChatModel::ChatModel(const Parameters &parameters, QObject *parent)
    : QObject(parent)
    , m_channel(makeChannel(parameters))
    , m_query(std::make_shared<SocketQuery>(SocketQuery::Fields {.companyId = parameters.companyId,
          .languageCode = parameters.languageCode,
          .threadId = parameters.threadId,
          .userId = parameters.userId,
          .sessionId = parameters.sessionId,
          .timestamp = std::nullopt,
          .channel = QStringLiteral("mobile")}))
    , m_socketClient(new SocketClient(m_query, this))
    , m_transferId(parameters.transferId)
    , m_writer(std::make_unique<MessageCacheWriter>(
          cacher.wrappedValue(), parameters.threadId, [this] { return m_chat.snapshot(); }))
    , m_sender(new ChatSender(*m_socketClient, this))
    , m_bindings(new ChatBindings(parameters.threadId, this))
{
    m_chat.reset({std::make_shared<ChatMessage>(parameters.message)});
    connect(m_sender, &ChatSender::typedTextChanged, this, &ChatModel::typedTextChanged);
    connect(m_sender, &ChatSender::notAcknowledged, this, &ChatModel::messageNotAcknowledged);
    connect(m_writer.get(), &MessageCacheWriter::writeFinished, this, [this] {
        if (!m_writer->isScheduled() && !m_writer->isWriting())
            setLoading(false);
    });
}

ChatModel::~ChatModel()
{
    // The pending save goes out while the list is still here.
    m_writer.reset();
}

QString ChatModel::typedText() const
{
    return m_sender->typedText();
}

QVariantMap ChatModel::typingEventMap() const
{
    if (!m_typingEvent)
        return {};
    try {
        return JSON(JSONEncoder().encodeToValue(*m_typingEvent)).toVariant().toMap();
    } catch (...) {
        return {};
    }
}

// GCC 12 can destroy a temporary of a coroutine body twice (a lambda with its
// captures, an argument): the coroutines below call plain functions with
// named values and await named results only.

QFuture<std::shared_ptr<ChatModel::Cached>> ChatModel::readCache() const
{
    const std::shared_ptr<CachingService> cache = cacher.wrappedValue();
    const QString threadId = m_channel.threadId;
    return QtConcurrent::run([cache, threadId] {
        auto cached = std::make_shared<Cached>();
        cached->messages = cache->preload(threadId);
        // The list's frozen rows and index, made here rather than on the GUI thread.
        const auto earlier = [](const auto &a, const auto &b) { return a->date < b->date; };
        if (!std::is_sorted(cached->messages.cbegin(), cached->messages.cend(), earlier))
            std::stable_sort(cached->messages.begin(), cached->messages.end(), earlier);
        cached->frozen = valueCopies(cached->messages);
        cached->indexed = MessageList<std::shared_ptr<ChatMessage>>(cached->messages);
        return cached;
    });
}

QCoro::Task<> ChatModel::initialize()
{
    if (std::exchange(m_started, true))
        co_return;
    const QPointer<ChatModel> self(this);
    QFuture<std::shared_ptr<Cached>> reading = readCache();
    const std::shared_ptr<Cached> cached = co_await reading;
    if (!self)
        co_return;
    showCached(std::move(*cached));
    setLoading(true);
    globalLog().debug(QStringLiteral("initialize, ") + m_query->loggedDescription());
    setupBindings();

    QCoro::Task<> configuring = m_socketClient->configure(m_query);
    std::exception_ptr failure;
    try {
        co_await std::move(configuring);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        globalLog().error(QStringLiteral("Error while initializing socket: ") + errorText(failure), failure);
    else
        connectSocket();
    Q_EMIT initialized();
}

void ChatModel::showCached(Cached cached)
{
    const std::optional<QString> key = m_query->sessionId ? m_query->sessionId : m_channel.message.sessionId;
    if (key)
        globalLog().debug(QStringLiteral("Preload chat: ") + *key);
    if (!cached.messages.isEmpty()) {
        addHeldEntries(cached);
        // Held entries only merged in keep the list as indexed (a merge keeps dates).
        if (cached.indexed.size() == cached.messages.size()) {
            cached.messages = {};
            m_chat.reset(std::move(cached.indexed), std::move(cached.frozen));
        } else {
            m_chat.reset(std::move(cached.messages), std::move(cached.frozen));
        }
    }
    if (key)
        globalLog().debug(QStringLiteral("Preloaded chat: ") + QString::number(m_chat.count())
            + QStringLiteral(" messages"));
}

void ChatModel::connectSocket()
{
    if (const auto manager = m_socketClient->manager()) {
        const std::shared_ptr<socketio::Socket> socket = manager->defaultSocket();
        globalLog().debug(QStringLiteral("get socket, SocketIOClient{nsp: ") + socket->nsp()
            + QStringLiteral(", status: ") + socketio::toString(socket->status()) + u'}');
    }
    // The connect callbacks are registered before connecting, so a fast
    // connect cannot pass them by.
    const QPointer<ChatModel> self(this);
    m_socketClient->connect(
        [self] {
            if (self)
                self->didConnect();
        },
        [self] {
            if (self)
                self->didReconnect();
        });
}

void ChatModel::addHeldEntries(Cached &cached) const
{
    // Few entries are held before the history (the session's message): a scan per entry.
    for (const std::shared_ptr<ChatMessage> &held : m_chat.messages()) {
        bool found = false;
        for (qsizetype i = 0; i < cached.messages.size(); ++i) {
            const std::shared_ptr<ChatMessage> &entry = cached.messages.at(i);
            if (entry->mid == held->mid) {
                entry->update(*held);
                cached.frozen[i] = valueCopy(*entry);
                found = true;
            }
        }
        if (!found) {
            cached.messages.append(held);
            cached.frozen.append(valueCopy(*held));
        }
    }
}

QFuture<std::exception_ptr> ChatModel::removeCaches() const
{
    const std::shared_ptr<CachingService> cache = cacher.wrappedValue();
    return QtConcurrent::run([cache]() -> std::exception_ptr {
        try {
            cache->removeAll();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

QCoro::Task<> ChatModel::clearCache()
{
    const QPointer<ChatModel> self(this);
    // A save of this chat must not write its file again after the removal.
    m_writer->cancel();
    while (m_writer->isWriting()) {
        auto finished = qCoro(m_writer.get(), &MessageCacheWriter::writeFinished);
        co_await finished;
        if (!self)
            co_return;
    }
    QFuture<std::exception_ptr> removing = removeCaches();
    const std::exception_ptr failure = co_await removing;
    if (failure)
        std::rethrow_exception(failure);
    if (self)
        m_chat.reset({});
}

void ChatModel::merge(const std::shared_ptr<ChatMessage> &message)
{
    if (m_chat.merge(message) != MessageStore::Merged::dropped)
        cacheChat();
}

void ChatModel::cacheChat()
{
    setLoading(true);
    m_writer->request();
}

void ChatModel::sendMessage(const std::shared_ptr<ChatMessage> &message)
{
    if (m_sender->sendMessage(message))
        return;
    setLoading(true);
    // Nothing was sent: the message shows it.
    showFailure(message, QStringLiteral("Not Connected"));
}

void ChatModel::messageNotAcknowledged(const std::shared_ptr<ChatMessage> &message, const QString &reason)
{
    // The server's copy or acceptance may have come first: a sent message stays sent.
    if (message->status && message->status->kind() != MessageStatus::Case::sending)
        return;
    showFailure(message, reason);
}

void ChatModel::showFailure(const std::shared_ptr<ChatMessage> &message, const QString &reason)
{
    message->status = MessageStatus::error(LogEvent(LogLevel::error, reason, {}, {}));
    if (m_chat.messages().contains(message->mid)) {
        m_chat.changed(message->mid);
        cacheChat();
    }
}

void ChatModel::sendAction(const ActionData &action)
{
    if (!m_sender->sendAction(action))
        setLoading(true);
}

void ChatModel::sendTypedContent(const TypedContent &content)
{
    m_sender->sendTypedContent(content);
}

QCoro::Task<AttachData> ChatModel::upload(
    std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl)
{
    return AttachmentUpload().upload(std::move(attachment), std::move(localUrl));
}

void ChatModel::clearTypingEvent()
{
    setTypingEvent(std::nullopt);
}

void ChatModel::setupBindings()
{
    connect(m_bindings, &ChatBindings::setupReceived, this, &ChatModel::receiveSetup);
    connect(m_bindings, &ChatBindings::infoReceived, this, &ChatModel::receiveInfo);
    connect(m_socketClient, &SocketClient::statusChanged, this,
        [this] { globalLog().debug(QStringLiteral("Status: ") + m_socketClient->statusText()); });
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
    if (m_transferId) {
        const auto transfer = std::make_shared<Postback>(Postback::withValue(*m_transferId));
        m_sender->sendPostback(transfer);
    }
    if (const std::optional<QString> &sessionId = m_channel.message.sessionId) {
        const qint64 offset
            = m_setupServerEvent && m_setupServerEvent->msgCount ? *m_setupServerEvent->msgCount : -1;
        sendAction(ActionData(LoadHistory {.sessionId = *sessionId, .offset = offset}));
    }
}

void ChatModel::didReconnect()
{
    // What the server sent while the link was down comes only with the history:
    // all of it, merged by mid like the first answer.
    if (const std::optional<QString> &sessionId = m_channel.message.sessionId)
        sendAction(ActionData(LoadHistory {.sessionId = *sessionId, .offset = -1}));
}

void ChatModel::receiveSetup(const SetupMessage &message)
{
    globalLog().success(debugDictionaryText(message));
    m_setupServerEvent = message;
    Q_EMIT setupServerEventChanged();
    cacheChat();
}

void ChatModel::receiveInfo(const InfoMessage &)
{
    sendAction(ActionData(ReadAction {.date = QDateTime::currentDateTimeUtc()}));
}

void ChatModel::receiveTyping(const ActionData &action)
{
    globalLog().debug(QStringLiteral("Typing changed: ") + dictionaryText(action));
    const QString kind = action.type().rawValue();
    if (kind == SEvent(SEvent::Case::typing).rawValue()) {
        const QUuid user = QUuid::fromString(m_query->userId);
        setTypingEvent(TypingEvent::withUuid(user.isNull() ? std::nullopt : std::optional(user), 6000.0,
            QStringLiteral("👀"), QDateTime::currentDateTimeUtc()));
    } else if (kind == SEvent(SEvent::Case::typingFinished).rawValue()) {
        if (m_typingEvent && m_typingEvent->originator == m_query->userId)
            setTypingEvent(std::nullopt);
    }
    sendAction(action);
}

void ChatModel::receiveAction(const ActionData &action)
{
    globalLog().debug(QStringLiteral("Received action: ") + dictionaryText(action));
}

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

void ChatModel::receiveEvent(const EventData &event)
{
    if (const auto postback = event.event<Postback>()) {
        sharedLoggerService().socket->debug(debugDictionaryText(*postback));
        return;
    }
    if (const auto form = event.event<FormEventData>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromFormEvent(form)));
    if (const auto rate = event.event<RateEventData>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromRateEvent(rate)));
    if (const auto system = event.event<SocketChatEvent>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromSocketEvent(system)));
    if (const auto accepted = event.event<MessageAccepted>()) {
        if (m_chat.markSent(accepted->mid))
            cacheChat();
        return;
    }
    if (const auto debug = event.event<DebugSocketEvent>())
        return merge(std::make_shared<ChatMessage>(ChatMessage::fromDebugEvent(debug)));
    if (const auto typing = event.event<TypingEvent>()) {
        setTypingEvent(TypingEvent::withUuid(
            QUuid::createUuid(), typing->timeout, originatorText(m_channel.originators), typing->date));
        return;
    }
    if (const auto edit = event.event<ModifyOrDeleteEvent>()) {
        const bool known = m_chat.messages().contains(edit->mId);
        if (known) {
            const qsizetype removed = edit->toUpdate ? 0 : m_chat.messages().indexesOf(edit->mId).size();
            m_chat.applyEdit(*edit);
            if (removed > 0 && console::isEnabled())
                console::print(QStringLiteral("Removed ") + QString::number(removed)
                    + QStringLiteral(" message(s) with mid ") + edit->mId);
            cacheChat();
        } else if (edit->toUpdate) {
            merge(edit->toUpdate->toChatMessage(QDateTime::currentDateTimeUtc()));
        }
        return;
    }
    sharedLoggerService().ui->debug(dictionaryText(event));
}

void ChatModel::receiveMessage(const std::shared_ptr<ChatMessage> &message)
{
    // A button press enters the list through the local echo instead.
    const bool echo = message->postback && message->type == MsgBound::inbound;
    // A received message is never changed: a new row is a copy of it, and the
    // message itself is the row's frozen copy (shared with the socket's log line).
    const MessageStore::Merged merged
        = echo ? MessageStore::Merged::dropped : m_chat.merge(message, MessageStore::Holding::frozen);
    if (merged != MessageStore::Merged::dropped)
        cacheChat();
    // The text costs an encoding of the message: made only when the log is read.
    sharedLoggerService().ui->logLazily(
        LogLevel::info, [logged = std::shared_ptr<const ChatMessage>(message)] {
            return QStringLiteral("Received message: ") + dictionaryText(*logged);
        });
}

void ChatModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ChatModel::setTypingEvent(std::optional<TypingEvent> event)
{
    m_typingEvent = std::move(event);
    Q_EMIT typingEventChanged();
}

} // namespace mivora

#include "moc_ChatModel.cpp"
