#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "core/di/Injected.h"
#include "model/ActionData.h"
#include "model/ChatMessage.h"
#include "model/ConnectionMessages.h"
#include "model/EventData.h"
#include "model/MessageData.h"
#include "model/Session.h"
#include "model/Typing.h"
#include "session/CachingService.h"
#include "session/MessageStore.h"
#include "session/SocketClient.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>

namespace mivora {

class ChatBindings;
class ChatSender;
class MessageCacheWriter;
class SocketQuery;

// The chat state behind one chat screen: the conversation's session record,
// its connection parameters and socket client, and the message list the screen
// draws (`chat`, a list model in date order).
//
// initialize() shows the thread's cached history, then connects; on the first
// connection it sends the pending transfer postback and asks for the history,
// and on every later one (after a lost link) it asks for the whole history
// again, so that what the server sent meanwhile is merged in.
// From then on it follows the event bus for its own thread: messages and events
// are merged into `chat` (merge()), which is saved to the message cache off the
// GUI thread, coalesced (MessageCacheWriter). Sends need a connected socket: a
// message sent while disconnected turns error ("Not Connected"), an action only
// raises isLoading; nothing is queued.
//
// The cached history is the user's own (CachingService::userScope). When the
// host switches to another user (SignedInUser), the chat ends for good: a
// pending save goes out, the socket is disconnected, the subscriptions end,
// `chat` is emptied and nothing is saved or received any more.
//
// GUI thread only. Owns its socket client; releasing the model disconnects the
// client and ends its subscriptions. The records received and not yet shown
// are then merged into the list in shares on later turns of the event loop
// (at once when the loop has ended), and the list is saved once: leaving a
// chat during a long history holds the GUI thread no longer than a share.
class MIVORA_EXPORT ChatModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(mivora::MessageStore *chat READ chatModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantMap typingEvent READ typingEventMap NOTIFY typingEventChanged)
    Q_PROPERTY(QString typedText READ typedText NOTIFY typedTextChanged)
    Q_PROPERTY(mivora::SocketClient *socketClient READ socketClient CONSTANT)

public:
    struct Parameters
    {
        QString companyId;
        QString languageCode = QStringLiteral("ru");
        QString threadId;
        std::optional<QString> sessionId = std::nullopt;
        QString userId;
        std::optional<QString> transferId = std::nullopt;
        // The session's last message: the first entry of `chat`.
        MessageData message;
        Session::Theme theme;
    };

    // Builds the query (channel "mobile"), the session record (its originator:
    // the message's, else the user as "User") and the socket client. Sends and
    // connects nothing.
    explicit ChatModel(const Parameters &parameters, QObject *parent = nullptr);
    ~ChatModel() override;

    const Session &channel() const { return m_channel; }
    const std::shared_ptr<SocketQuery> &query() const { return m_query; }
    SocketClient *socketClient() const { return m_socketClient; }
    const std::optional<QString> &transferId() const { return m_transferId; }
    MessageStore *chatModel() { return m_chat.get(); }
    const MessageStore &chat() const { return *m_chat; }
    bool isLoading() const { return m_isLoading; }
    // Whether a switch to another user ended the chat.
    bool hasEnded() const { return m_ended; }
    const std::optional<TypingEvent> &typingEvent() const { return m_typingEvent; }
    QVariantMap typingEventMap() const;
    const std::optional<SetupMessage> &setupServerEvent() const { return m_setupServerEvent; }
    QString typedText() const;
    // The sending half (its transport can be replaced, see ChatSender).
    ChatSender &sender() { return *m_sender; }

    // Starts the conversation once (a second call does nothing): loads the
    // thread's cached history into `chat` (the session's message merged in by
    // mid), subscribes to the bus, configures the socket client and connects.
    // A failed configure is logged ("Error while initializing socket: ") and
    // nothing is connected.
    QCoro::Task<> initialize();
    // Removes every cached conversation, then empties `chat`. Throws the
    // cache's error, `chat` unchanged.
    QCoro::Task<> clearCache();

    // Folds one message into `chat` (MessageStore::merge) and saves the list.
    // A new row of the user's side (the local copy of a send, a button's echo)
    // is told by ownMessageAdded().
    void merge(const std::shared_ptr<mivora::ChatMessage> &message);
    // Asks for a save of `chat` (coalesced, off the GUI thread).
    Q_INVOKABLE void cacheChat();
    // Sends the message (already merged by the screen). While disconnected the
    // message turns error ("Not Connected") and isLoading true; without an
    // acknowledgement it turns error later ("No acknowledgement: ...").
    void sendMessage(const std::shared_ptr<mivora::ChatMessage> &message);
    // Sends a client action; while disconnected only isLoading becomes true.
    void sendAction(const mivora::ActionData &action);
    // Live typing (see ChatSender::sendTypedContent).
    void sendTypedContent(const mivora::TypedContent &content);
    // Uploads a picked attachment's local file (AttachmentUpload).
    QCoro::Task<AttachData> upload(std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl> localUrl);
    // The typing row's clearing of the indicator.
    Q_INVOKABLE void clearTypingEvent();

Q_SIGNALS:
    void isLoadingChanged();
    void typingEventChanged();
    void typedTextChanged();
    void setupServerEventChanged();
    // initialize() has configured and connected (or failed); for tests and views.
    void initialized();
    // merge() added a row of the user's own (after `chat` reported it).
    void ownMessageAdded(const QString &mid);

private:
    void setupBindings();
    void followUserSwitches();
    void end();
    void didConnect();
    void didReconnect();
    void messageNotAcknowledged(const std::shared_ptr<ChatMessage> &message, const QString &reason);
    void showFailure(const std::shared_ptr<ChatMessage> &message, const QString &reason);
    void receiveSetup(const SetupMessage &message);
    void receiveInfo(const InfoMessage &message);
    void receiveTyping(const ActionData &action);
    void receiveAction(const ActionData &action);
    void receivePostback(const std::shared_ptr<Postback> &postback);
    void receiveEvent(const EventData &event);
    void receiveMessage(const std::shared_ptr<ChatMessage> &message);
    void setLoading(bool loading);
    void setTypingEvent(std::optional<TypingEvent> event);
    // A cached list with its frozen rows (MessageStore::reset).
    struct Cached
    {
        CachingService::Messages messages;
        CachingService::Messages frozen;
        // `messages` in date order with their index, made with them.
        MessageList<std::shared_ptr<ChatMessage>> indexed;
        // The mids of held entries the cache lacked, added to `messages` as
        // copies in their places (the GUI thread puts the entries themselves there).
        QSet<QString> added;
    };
    // Shared, so that the GUI thread takes the lists out of the finished
    // future: the future keeps no second reference to every row.
    QFuture<std::shared_ptr<Cached>> readCache() const;
    void showCached(Cached cached);
    void connectSocket();
    QFuture<std::exception_ptr> removeCaches() const;
    // Merges the entries held now into the cached list by mid (appending the others).
    void addHeldEntries(Cached &cached) const;
    bool placeHeldEntries(Cached &cached) const;

    Session m_channel;
    std::shared_ptr<SocketQuery> m_query;
    SocketClient *m_socketClient;
    std::optional<QString> m_transferId;
    Injected<std::shared_ptr<CachingService>> cacher {&keys::cache};
    // Held on its own: a chat left while records still wait for it hands the
    // list on to merge them (see the destructor).
    std::unique_ptr<MessageStore> m_chat = std::make_unique<MessageStore>();
    std::optional<TypingEvent> m_typingEvent;
    bool m_isLoading = false;
    std::optional<SetupMessage> m_setupServerEvent;
    bool m_started = false;
    bool m_ended = false;
    QString m_userScope;
    // After m_chat: its destructor flushes a pending save, which reads the list.
    std::unique_ptr<MessageCacheWriter> m_writer;
    ChatSender *m_sender;
    ChatBindings *m_bindings;
};

} // namespace mivora
