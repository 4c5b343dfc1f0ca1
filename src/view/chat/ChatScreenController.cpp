/*
 * Holds what one chat screen needs: the chat state, the row models over it, the draft, the
 * connection state and the file shown in quick preview. The chat state is made once, when both the
 * value and the content controller are there, and adopt() then builds the rows on it and connects
 * its signals. Appearing and adopting may come in either order, and whichever is second starts the
 * initialization. Changes of the message count are gathered into one settle() per turn, which
 * plays feedback and asks the list to scroll. The preview lives in scene storage as a path with a
 * title.
 */
#include "view/chat/ChatScreenController.h"

#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "persistence/SceneStorage.h"
#include "ui/Environment.h"
#include "ui/OrientationManager.h"
#include "ui/UiHelpers.h"
#include "view/chat/MivoraContentController.h"

#include <QFileInfo>
#include <QQmlEngine>

namespace mivora {

namespace {

// The slot holds a local path as plain text, and blank text means no preview.
const QString quickPreviewStorageKey = QStringLiteral("quickPreview");
// The name the row that wrote the slot shows for the file, written with it.
const QString quickPreviewTitleStorageKey = QStringLiteral("quickPreviewTitle");

void quickPreviewMissing()
{
    sharedLoggerService().global->error(QStringLiteral("QuickPreview is not available"));
}

} // namespace

ChatScreenController::ChatScreenController(QObject *parent)
    : ChatScreenController(std::make_shared<SceneStorage>(), parent)
{ }

ChatScreenController::ChatScreenController(std::shared_ptr<SceneStorage> storage, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
{
    // Both belong to this controller, so the QML engine must not take them for objects it may
    // collect once a binding has touched them.
    QQmlEngine::setObjectOwnership(&m_bubbleState, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_draft.get(), QQmlEngine::CppOwnership);
    connect(m_draft.get(), &ChatDraft::idChanged, this, &ChatScreenController::draftChanged);
    // The signal covers every storage place, hence the comparison. m_storage is read when the
    // signal arrives, so this still works after setSceneStorage(). Only the path is watched, so a
    // title has to be stored before its path.
    connect(&SceneStorageChanges::shared(), &SceneStorageChanges::changed, this, [this](const QString &place) {
        if (place == m_storage->place(quickPreviewStorageKey))
            Q_EMIT quickPreviewChanged();
    });
}

ChatScreenController::~ChatScreenController()
{
    // The rows go before the list they watch.
    m_newestFirst.reset();
    m_rows.reset();
    m_model.reset();
}

void ChatScreenController::setValue(const QVariant &value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
    makeChatModel();
}

// The controller and the value may be set in either order: the setter that completes the pair
// makes the chat state.
void ChatScreenController::setContentController(MivoraContentController *controller)
{
    if (controller == m_contentController)
        return;
    m_contentController = controller;
    Q_EMIT valueChanged();
    makeChatModel();
}

void ChatScreenController::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    m_page = page;
    if (page) {
        // The page keeps these closures and may call them after this controller is gone; reading
        // then gives no file and writing does nothing.
        const QPointer<ChatScreenController> self(this);
        Environment::setQuickPreview(page,
            Environment::QuickPreviewBinding(
                [self]() -> std::optional<QUrl> { return self ? self->quickPreview() : std::nullopt; },
                [self](const std::optional<QUrl> &url) {
                    if (self)
                        self->setQuickPreview(url);
                }));
    }
    Q_EMIT pageChanged();
}

ChatModel *ChatScreenController::chatModel()
{
    return m_model.get();
}

// Made as soon as the value and the content controller are there, not when a
// binding first reads the model (its change signal would come from inside that read).
void ChatScreenController::makeChatModel()
{
    if (!m_model && m_contentController && m_value.isValid()) {
        // Made once: the page keeps this chat state whatever its value becomes.
        std::unique_ptr<QObject> made(m_contentController->makeChatModel(m_value, nullptr));
        // An object of another type is deleted by `made`, and m_model stays empty, so a later
        // setter call tries again. Ownership is released before it is handed on, so that two
        // pointers never own the same object.
        if (auto *model = qobject_cast<ChatModel *>(made.get())) {
            made.release();
            adopt(std::unique_ptr<ChatModel>(model));
        }
    }
}

// Accepted only while there is no chat state; a model passed later is destroyed with the argument.
void ChatScreenController::setChatModel(std::unique_ptr<ChatModel> model)
{
    if (!m_model && model)
        adopt(std::move(model));
}

// Builds everything that rests on the chat state, from the bottom up. chatModelChanged goes out
// only when the rows and the connection state are ready, because listeners read them at once.
void ChatScreenController::adopt(std::unique_ptr<ChatModel> model)
{
    // A parent would delete the model a second time, beside the smart pointer that owns it from
    // here.
    model->setParent(nullptr);
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    m_model = std::move(model);
    m_draft->setSharedModel(m_model);
    m_rows = std::make_unique<ChatRowsModel>(m_model->chatModel());
    QQmlEngine::setObjectOwnership(m_rows.get(), QQmlEngine::CppOwnership);
    // Each layer watches the one below it, the reversed rows m_rows and m_rows the message list,
    // which is why the destructor takes them down in the opposite order.
    m_newestFirst = std::make_unique<ReversedRows>(m_rows.get());
    QQmlEngine::setObjectOwnership(m_newestFirst.get(), QQmlEngine::CppOwnership);
    connect(m_model->chatModel(), &MessageStore::countChanged, this, &ChatScreenController::countChanged);
    // Every send of the user's own brings the list to its end, wherever it was read.
    connect(m_model.get(), &ChatModel::ownMessageAdded, this, [this] { requestScroll(true); });
    connect(m_model->socketClient(), &SocketClient::statusChanged, this, &ChatScreenController::updateConnected);
    // statusChanged tells only of later changes, so a socket that is already connected has to be
    // read here.
    updateConnected();
    Q_EMIT chatModelChanged();
    // Starts the chat if appear() came before the model; otherwise appear() will do it.
    initializeOnce();
}

ChatRowsModel *ChatScreenController::rows()
{
    chatModel();
    return m_rows.get();
}

QString ChatScreenController::draftId() const
{
    return m_draft->idText();
}

void ChatScreenController::resetDraft()
{
    m_draft->reset();
}

// From here on updateConnected() ignores the socket's status, so the given state holds until the
// next call of this method.
void ChatScreenController::setConnectionStandIn(bool connected)
{
    m_standIn = true;
    setConnected(connected);
}

// Runs at every appearance: the scroll is requested each time, the initialization starts once.
// m_appeared has to be set first, as initializeOnce() tests it.
void ChatScreenController::appear()
{
    m_appeared = true;
    initializeOnce();
    requestScroll(true);
}

// On the first appearance, or when the chat state is made after it (the page
// shows before its value arrives).
void ChatScreenController::initializeOnce()
{
    // The order of the tests matters: the flag is set only when the other two pass. Tested first,
    // it would be used up by an appearance without a chat state, and the chat would never start.
    if (!m_appeared || !m_model || std::exchange(m_initializeStarted, true))
        return;
    const QPointer<ChatScreenController> self(this);
    const QPointer<ChatModel> guarded(m_model.get());
    // Started a turn later: a connection stand-in set meanwhile keeps it unconnected.
    asyncOnMainActor([self, guarded]() -> QCoro::Task<> {
        // Checked again because either object may have gone before this turn came.
        if (self && guarded && !self->m_standIn) {
            auto initialize = guarded->initialize();
            co_await std::move(initialize);
        }
    });
}

void ChatScreenController::disappear()
{
    // The title goes first, as the path's change is the one that is listened to.
    m_storage->setText(quickPreviewTitleStorageKey, QString());
    m_storage->setText(quickPreviewStorageKey, QString());
}

// An appearance and a message of the user's own pass true; a settled count change passes false.
void ChatScreenController::requestScroll(bool follow)
{
    Q_EMIT scrollRequested(follow);
}

// For a message altered in place, which the list cannot notice by itself: its rows are refreshed
// and the chat is cached again.
void ChatScreenController::messageChanged(const QString &mid)
{
    if (!m_model)
        return;
    m_model->chatModel()->changed(mid);
    m_model->cacheChat();
}

void ChatScreenController::layOutRow(QQuickItem *row) const
{
    ui::layOutNow(row);
}

qreal ChatScreenController::notchPadding(int orientation, bool leading) const
{
    const auto type = static_cast<DeviceOrientation>(orientation);
    if (type != DeviceOrientation::landscapeLeft && type != DeviceOrientation::landscapeRight)
        return 0;
    // Only the side with the notch is padded: if notchSide() gives leading, the leading edge gets
    // 32 and the trailing edge 0.
    return notchSide(type) == (leading ? Edge::leading : Edge::trailing) ? 32 : 0;
}

std::optional<QUrl> ChatScreenController::quickPreview() const
{
    const QString stored = m_storage->text(quickPreviewStorageKey).value_or(QString());
    if (stored.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url = QUrl::fromLocalFile(stored);
    // Checked at every read, since the file may have been deleted after its path was stored. The
    // slot keeps the path; only the answer is empty.
    if (!QFileInfo::exists(url.toLocalFile())) {
        quickPreviewMissing();
        return std::nullopt;
    }
    return url;
}

void ChatScreenController::setQuickPreview(const std::optional<QUrl> &url)
{
    if (!url) {
        m_storage->setText(quickPreviewTitleStorageKey, QString());
        m_storage->setText(quickPreviewStorageKey, QString());
        return;
    }
    // A refused url leaves the slot untouched, so an earlier preview stays.
    if (!url->isLocalFile() || !QFileInfo::exists(url->toLocalFile())) {
        quickPreviewMissing();
        return;
    }
    // A file given without a name: titled by its file name.
    m_storage->setText(quickPreviewTitleStorageKey, QString());
    m_storage->setText(quickPreviewStorageKey, url->toLocalFile());
}

// An empty url stands for no file, as QML cannot pass a std::optional.
void ChatScreenController::setQuickPreviewUrl(const QUrl &url)
{
    setQuickPreview(url.isEmpty() ? std::nullopt : std::optional<QUrl>(url));
}

// A title counts only while a path is stored with it; an empty result beside a path means that no
// name was given.
QString ChatScreenController::quickPreviewTitle() const
{
    if (m_storage->text(quickPreviewStorageKey).value_or(QString()).isEmpty())
        return {};
    return m_storage->text(quickPreviewTitleStorageKey).value_or(QString());
}

// The new storage may hold another file, so the change is announced without comparing. It must not
// be null, as the other methods use it unchecked.
void ChatScreenController::setSceneStorage(std::shared_ptr<SceneStorage> storage)
{
    m_storage = std::move(storage);
    Q_EMIT quickPreviewChanged();
}

void ChatScreenController::updateConnected()
{
    if (m_standIn)
        return;
    const bool connected = m_model && m_model->socketClient()->status() == socketio::SocketStatus::connected;
    setConnected(connected);
}

// Feedback plays on the first connection only; after a reconnect the flag is already set.
void ChatScreenController::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged();
    // The list's first showing plays the last message's feedback.
    if (connected && !std::exchange(m_feedbackPlayed, true))
        playFeedbackForLastMessage();
}

void ChatScreenController::countChanged()
{
    // Twenty messages added in one turn give one feedback and one scroll request, not twenty.
    if (std::exchange(m_settlePending, true))
        return;
    // Once per event-loop turn, after every change already queued.
    QMetaObject::invokeMethod(this, &ChatScreenController::settle, Qt::QueuedConnection);
}

void ChatScreenController::settle()
{
    // Cleared before anything is emitted, so that a count change set off by a listener queues
    // another run.
    m_settlePending = false;
    if (!m_model)
        return;
    if (m_connected) {
        m_feedbackPlayed = true;
        playFeedbackForLastMessage();
    }
    // The count goes out before the scroll request, so directly connected listeners know it by the
    // time they are asked to scroll.
    Q_EMIT countSettled(m_model->chat().count());
    requestScroll(false);
}

void ChatScreenController::playFeedbackForLastMessage()
{
    const MessageStore::Message last = m_model ? m_model->chat().last() : nullptr;
    if (!last)
        return;
    switch (last->type) {
    case MsgBound::outbound:
        m_feedbacks->performNewMessage();
        break;
    // Directions are seen from the other side: a message the user sends is inbound and so plays
    // the sending feedback, while an outbound one is new to the user.
    case MsgBound::inbound:
        m_feedbacks->performOnSend();
        break;
    case MsgBound::general:
        break;
    }
}

} // namespace mivora

#include "moc_ChatScreenController.cpp"
