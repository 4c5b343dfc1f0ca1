#include "session/ChatModel.h"

#include "logging/SUILoggerService.h"
#include "model/ActionDataSubject.h"
#include "network/ClientError.h"
#include "session/AttachmentUpload.h"
#include "session/ChatBindings.h"
#include "session/ChatRecords_p.h"
#include "session/ChatSender.h"
#include "session/MessageCacheWriter.h"
#include "session/MessageSnapshot.h"
#include "session/SignedInUser.h"
#include "session/SocketClient.h"
#include "session/SocketQuery.h"
#include "json/JSON.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace mivora {

namespace {

ChatLogger &globalLog()
{
    return *sharedLoggerService().global;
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

// Whether the application's event loop has ended (its aboutToQuit was sent):
// no later turn of it is to be counted on. Follows the application from the
// first call on.
bool eventLoopEnded()
{
    static QPointer<QCoreApplication> followed;
    static QPointer<QCoreApplication> ended;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return true;
    if (followed != app) {
        followed = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [app] { ended = app; });
    }
    return ended == app;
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
    , m_userScope(CachingService::userScope(parameters.userId))
    , m_writer(std::make_unique<MessageCacheWriter>(
          cacher.wrappedValue(), parameters.threadId, m_userScope, [this] { return m_chat->snapshot(); }))
    , m_sender(new ChatSender(*m_socketClient, this))
    , m_bindings(new ChatBindings(m_socketClient->route(), this))
{
    m_chat->reset({std::make_shared<ChatMessage>(parameters.message)});
    connect(m_sender, &ChatSender::typedTextChanged, this, &ChatModel::typedTextChanged);
    connect(m_sender, &ChatSender::notAcknowledged, this, &ChatModel::messageNotAcknowledged);
    connect(m_writer.get(), &MessageCacheWriter::writeFinished, this, [this] {
        if (!m_writer->isScheduled() && !m_writer->isWriting())
            setLoading(false);
    });
    followUserSwitches();
    // Its destructor asks whether the event loop has ended: followed from now on.
    eventLoopEnded();
}

void ChatModel::followUserSwitches()
{
    connect(&SignedInUser::shared(), &SignedInUser::switched, this, [this] {
        if (SignedInUser::shared().isSwitchedAwayFrom(m_query->userId))
            end();
    });
}

void ChatModel::end()
{
    if (std::exchange(m_ended, true))
        return;
    globalLog().info(QStringLiteral("Chat ended: the signed-in user changed"));
    // What this user's chat still had to save goes to its own cache now.
    m_writer->flush();
    m_bindings->unsubscribe();
    m_socketClient->close();
    m_chat->reset({});
    setTypingEvent(std::nullopt);
}

namespace {

// A chat that was left: the records it had received and not yet merged are
// merged into its list in shares on later turns (ChatBindings::drain), then the
// list is saved once and the object goes. When the event loop ends first, or
// the object is deleted before, the rest is merged and saved at once.
class LeftChat : public QObject
{
public:
    LeftChat(std::unique_ptr<MessageStore> list, ChatBindings *bindings, QList<Originator> originators,
        std::unique_ptr<MessageCacheWriter> writer, bool saveDue)
        : QObject(QCoreApplication::instance())
        , m_list(std::move(list))
        , m_bindings(bindings)
        , m_originators(std::move(originators))
        , m_writer(std::move(writer))
        , m_saveDue(saveDue)
    {
        m_bindings->setParent(this);
        connect(m_bindings, &ChatBindings::messageReceived, this,
            [this](const std::shared_ptr<ChatMessage> &message) {
                m_saveDue = chatrecords::applyMessage(*m_list, message) || m_saveDue;
            });
        connect(m_bindings, &ChatBindings::eventReceived, this, [this](const EventData &event) {
            m_saveDue = chatrecords::applyEvent(*m_list, event, m_originators).save || m_saveDue;
        });
    }
    ~LeftChat() override
    {
        disconnect(m_bindings, &ChatBindings::drained, this, nullptr);
        m_bindings->finish();
        save();
    }

    // Starts the merging on later turns.
    void drain()
    {
        connect(m_bindings, &ChatBindings::drained, this, [this] {
            save();
            // A long list is freed on a worker, not on the GUI thread.
            (void)QtConcurrent::run([](auto) {}, m_list->takeAll());
            deleteLater();
        });
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
        m_bindings->drain();
    }

private:
    void save()
    {
        if (!std::exchange(m_saveDue, false))
            return;
        m_writer->request();
        m_writer->flush();
    }

    std::unique_ptr<MessageStore> m_list;
    ChatBindings *m_bindings;
    QList<Originator> m_originators;
    // Reads the list: it goes first.
    std::unique_ptr<MessageCacheWriter> m_writer;
    bool m_saveDue;
};

} // namespace

ChatModel::~ChatModel()
{
    // After a user switch nothing is merged or saved any more.
    if (m_ended)
        return;
    // The records received and still waiting go into the list, which is saved
    // then (see LeftChat); a save due now is made then too.
    const bool saveDue = m_writer->isScheduled();
    m_writer->cancel();
    disconnect(m_bindings, nullptr, this, nullptr);
    // A list of its own, sharing the rows: what the host connected to this
    // chat's list goes with it, as before.
    auto list = std::make_unique<MessageStore>();
    list->reset(m_chat->messages(), m_chat->snapshot());
    auto writer = std::make_unique<MessageCacheWriter>(cacher.wrappedValue(), m_channel.threadId, m_userScope,
        [list = list.get()] { return list->snapshot(); });
    // A clear after the chat was left removes what it still merges and saves;
    // one under way (clearCache) removes what it had before as well.
    writer->keepClearedSince(m_writer->clearedSince().value_or(cacher.wrappedValue()->clears()));
    auto *left = new LeftChat(std::move(list), m_bindings, m_channel.originators, std::move(writer), saveDue);
    if (eventLoopEnded())
        delete left;
    else
        left->drain();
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
    const QString user = m_userScope;
    // Copies of the entries held before the history (the session's message): those
    // the cache lacks take their places in the list here, not on the GUI thread.
    const CachingService::Messages held = valueCopies(m_chat->messages().items());
    return QtConcurrent::run([cache, threadId, user, held] {
        auto cached = std::make_shared<Cached>();
        cached->messages = cache->preload(threadId, user);
        if (!cached->messages.isEmpty()) {
            for (const std::shared_ptr<ChatMessage> &entry : held) {
                const bool known = std::any_of(cached->messages.cbegin(), cached->messages.cend(),
                    [&](const std::shared_ptr<ChatMessage> &message) { return message->mid == entry->mid; });
                if (!known) {
                    cached->messages.append(entry);
                    cached->added.insert(entry->mid);
                }
            }
        }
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
    if (std::exchange(m_started, true) || m_ended)
        co_return;
    const QPointer<ChatModel> self(this);
    QFuture<std::shared_ptr<Cached>> reading = readCache();
    const std::shared_ptr<Cached> cached = co_await reading;
    if (!self || m_ended)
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
    if (!self || m_ended)
        co_return;
    if (failure)
        globalLog().error(
            QStringLiteral("Error while initializing socket: ") + describeError(failure), failure);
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
        if (placeHeldEntries(cached)) {
            m_chat->reset(std::move(cached.indexed), std::move(cached.frozen));
        } else {
            // Entries held since the cache was read: merged here, the list sorted and indexed anew.
            addHeldEntries(cached);
            m_chat->reset(std::move(cached.messages), std::move(cached.frozen));
        }
    }
    if (key)
        globalLog().debug(QStringLiteral("Preloaded chat: ") + QString::number(m_chat->count())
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

// The held entries into the list the worker made, by its index: each one the
// cache lacked replaces its copy, each one it had is merged into its entry.
// False, with nothing changed, when an entry is held that the worker did not see.
bool ChatModel::placeHeldEntries(Cached &cached) const
{
    using Entry = std::shared_ptr<ChatMessage>;
    const MessageList<Entry> &held = m_chat->messages();
    for (const Entry &entry : held) {
        if (!cached.indexed.contains(entry->mid))
            return false;
    }
    // The index's list alone: changing it copies nothing.
    cached.messages = {};
    for (const Entry &entry : held) {
        const QList<qsizetype> rows = cached.indexed.indexesOf(entry->mid);
        if (cached.added.contains(entry->mid)) {
            cached.indexed.update(entry, [](Entry &, const Entry &placed) { return placed; });
        } else {
            for (const qsizetype row : rows)
                cached.indexed.at(row)->update(*entry);
        }
        for (const qsizetype row : rows)
            cached.frozen[row] = valueCopy(*cached.indexed.at(row));
    }
    return true;
}

void ChatModel::addHeldEntries(Cached &cached) const
{
    // Few entries are held before the history (the session's message): a scan per entry.
    for (const std::shared_ptr<ChatMessage> &held : m_chat->messages()) {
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
    // Until the list is reset, it is the list from before the removal: a save
    // that starts once the removal is over must not write it back.
    m_writer->keepClearedSince(cacher.wrappedValue()->clears());
    QFuture<std::exception_ptr> removing = removeCaches();
    const std::exception_ptr failure = co_await removing;
    if (self)
        m_writer->keepClearedSince(std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
    if (self)
        m_chat->reset({});
}

void ChatModel::merge(const std::shared_ptr<ChatMessage> &message)
{
    const MessageStore::Merged merged = m_chat->merge(message);
    if (merged == MessageStore::Merged::dropped)
        return;
    cacheChat();
    if (merged == MessageStore::Merged::inserted && message->type == MsgBound::inbound)
        Q_EMIT ownMessageAdded(message->mid);
}

void ChatModel::cacheChat()
{
    if (m_ended)
        return;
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
    if (m_chat->messages().contains(message->mid)) {
        m_chat->changed(message->mid);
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
