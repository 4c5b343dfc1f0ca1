#pragma once

#include "core/Export.h"
#include "core/di/Injected.h"
#include "media/Feedbacks.h"
#include "session/ChatModel.h"
#include "view/chat/ChatDraft.h"
#include "view/chat/ChatRowsModel.h"
#include "view/chat/ReversedRows.h"
#include "view/chat/MivoraContentController.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace mivora {

class SceneStorage;

// The logic of one chat screen (ChatView.qml). It owns, for the life of the page:
// - the chat state, made once, on first use, from the page's `value` through
//   `contentController` (ChatViewArguments); later changes of either are
//   ignored. Releasing the controller releases the chat state, which
//   disconnects it, once no pick that the page's attach flow began still
//   holds the draft (which shares the chat state);
// - its rows (ChatRowsModel, and the same newest first for the bottom-up list)
//   and the bubbles' view state (BubbleStateStore);
// - the draft the composer and the attach flow build the next message from.
// appear() starts the chat state on the first appearance only. Changes of the
// message count are taken together per event-loop turn: one feedback for the
// last message (while connected) and one scrollRequested() per batch; an
// in-place replacement gives neither. A new row of the user's own (a text,
// a picture, a file, a shot, a button's echo) asks for a scroll that follows
// (scrollRequested(true)), wherever the list was read. The environment's quick-look file of
// `page` is kept in scene storage under "quickPreview" (its title beside it,
// "quickPreviewTitle", written first); every write to that
// slot, also by the attachment rows through a storage of their own over the
// same settings, is told by quickPreviewChanged(). GUI thread.
class MIVORA_EXPORT ChatScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(mivora::MivoraContentController *contentController READ contentController WRITE
            setContentController NOTIFY valueChanged)
    // The page whose environment gets the quick-look binding.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(mivora::ChatModel *chatModel READ chatModel NOTIFY chatModelChanged)
    Q_PROPERTY(mivora::ChatRowsModel *rows READ rows NOTIFY chatModelChanged)
    Q_PROPERTY(mivora::ReversedRows *newestFirst READ newestFirst NOTIFY chatModelChanged)
    Q_PROPERTY(mivora::BubbleStateStore *bubbleState READ bubbleState CONSTANT)
    // The socket reports connected; the skeleton covers the list otherwise.
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    // The draft the composer and the attach flow build the next message from.
    Q_PROPERTY(mivora::ChatDraft *draft READ draft CONSTANT)
    // The draft's identifier as upper-case text: the mid of the next message.
    Q_PROPERTY(QString draftId READ draftId NOTIFY draftChanged)
    // The quick-look file as the binding reads it (empty for none); writing
    // an empty URL clears the slot.
    Q_PROPERTY(QUrl quickPreviewUrl READ quickPreviewUrl WRITE setQuickPreviewUrl NOTIFY quickPreviewChanged)
    // The name the attachment row that wrote the slot shows for the file, as
    // written with it; empty when none (quick look then titles it by its file
    // name).
    Q_PROPERTY(QString quickPreviewTitle READ quickPreviewTitle NOTIFY quickPreviewChanged)

public:
    explicit ChatScreenController(QObject *parent = nullptr);
    // With given scene storage (tests); the default is the application's.
    explicit ChatScreenController(std::shared_ptr<SceneStorage> storage, QObject *parent = nullptr);
    ~ChatScreenController() override;

    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    MivoraContentController *contentController() const { return m_contentController; }
    void setContentController(MivoraContentController *controller);
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);

    // Made on first use; null when the value names no chat.
    ChatModel *chatModel();
    // Hands in a chat state (tests, benchmarks): taken, with ownership, only
    // while none is held.
    void setChatModel(std::unique_ptr<ChatModel> model);
    // A stand-in for the socket's state (tests, benchmarks): from now on
    // `connected` is what is set here, and appear() starts nothing.
    void setConnectionStandIn(bool connected);
    ChatRowsModel *rows();
    ReversedRows *newestFirst() const { return m_newestFirst.get(); }
    BubbleStateStore *bubbleState() { return &m_bubbleState; }
    bool connected() const { return m_connected; }

    ChatDraft *draft() { return m_draft.get(); }
    QString draftId() const;
    // A fresh draft (new identifier, empty).
    Q_INVOKABLE void resetDraft();

    // Each appearance of the page: the first one starts the chat state
    // (ChatModel::initialize), or its making when that comes later; every one
    // asks for a scroll to the bottom.
    Q_INVOKABLE void appear();
    // The page went away: the quick-look path is cleared.
    Q_INVOKABLE void disappear();
    // Asks the list to scroll to its bottom; `follow` also when it is not
    // there (the user's own send, a keyboard action).
    Q_INVOKABLE void requestScroll(bool follow = false);
    // A row's delegate changed its message (found by mid) in place: reports
    // the change and saves the list.
    Q_INVOKABLE void messageChanged(const QString &mid);
    // Lays out a row made by the list at once (ui::layOutNow), so that the
    // list measures it at its full height and makes no more rows than show.
    Q_INVOKABLE void layOutRow(QQuickItem *row) const;
    // The rows' padding on one side (leading or not) for a device orientation
    // (DeviceOrientation): 32 on the notch's side in landscape, else 0.
    Q_INVOKABLE qreal notchPadding(int orientation, bool leading) const;

    // The quick-look binding's two halves over the stored text.
    std::optional<QUrl> quickPreview() const;
    void setQuickPreview(const std::optional<QUrl> &url);
    QUrl quickPreviewUrl() const { return quickPreview().value_or(QUrl()); }
    void setQuickPreviewUrl(const QUrl &url);
    QString quickPreviewTitle() const;
    // Keeps the quick-look slot in this storage from now on (tests).
    void setSceneStorage(std::shared_ptr<SceneStorage> storage);

Q_SIGNALS:
    void valueChanged();
    void pageChanged();
    void chatModelChanged();
    void connectedChanged();
    void draftChanged();
    // One per request, and one per batch of count changes.
    void scrollRequested(bool follow);
    // The message count settled after a batch of changes.
    void countSettled(int count);
    // The quick-look slot was written (by anyone), or the storage replaced.
    void quickPreviewChanged();

private:
    void makeChatModel();
    void adopt(std::unique_ptr<ChatModel> model);
    void initializeOnce();
    void updateConnected();
    void setConnected(bool connected);
    void countChanged();
    void settle();
    void playFeedbackForLastMessage();

    Injected<Feedbacks> m_feedbacks {&keys::feedbacks};
    std::shared_ptr<SceneStorage> m_storage;
    QVariant m_value;
    QPointer<MivoraContentController> m_contentController;
    QPointer<QQuickItem> m_page;
    BubbleStateStore m_bubbleState;
    // Shared with the draft, which keeps it while a pick still sends into it.
    std::shared_ptr<ChatDraft> m_draft = std::make_shared<ChatDraft>();
    // The rows watch the chat state's list: declared after it, they go first.
    std::shared_ptr<ChatModel> m_model;
    std::unique_ptr<ChatRowsModel> m_rows;
    std::unique_ptr<ReversedRows> m_newestFirst;
    bool m_connected = false;
    bool m_standIn = false;
    bool m_appeared = false;
    bool m_initializeStarted = false;
    bool m_settlePending = false;
    bool m_feedbackPlayed = false;
};

} // namespace mivora
