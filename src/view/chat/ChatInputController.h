#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/ChatMessage.h"
#include "ui/MainScheduler.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace mivora {

class ChatDraft;
class ChatModel;
class KeyboardSource;

// The composer of a chat screen (ChatInputField) and what the screen does with
// it: the text being typed, the draft whose identifier the next message takes,
// sending, live typed text, and typing notices from the keyboard.
//
// - Sending (submit()): a message with the draft's identifier as upper-case
//   text, the text as typed, inbound, status sending, now. It goes to the
//   `send` closure when one is set (which may return a promise: the text is
//   cleared when it is fulfilled, and kept when it rejects or the closure
//   throws), else to the chat state: merged first, then sent,
//   then the draft is reset with the tap sound and the success haptic. The
//   text is cleared when the send returns, with whatever was typed meanwhile.
// - Every change of the text goes to ChatModel::sendTypedContent at once, so
//   the reports keep their order.
// - Keyboard shown: a typing notice (timeout 60000, originator the user hash
//   in the keychain); hidden: "typing-finished". Debounced by 100 ms on the
//   shared MainScheduler (only the last of a burst passes); each goes to
//   ChatModel::sendAction, resets the draft (no feedback) and asks for a scroll.
//
// GUI thread only. The chat state is not owned; without one, sends and reports
// go nowhere (a `send` closure still gets its message).
class MIVORA_EXPORT ChatInputController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *chatModel READ chatModelObject WRITE setChatModelObject NOTIFY chatModelChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool focused READ isFocused WRITE setFocused NOTIFY focusedChanged)
    // Focused, with text that is more than whitespace: the send button shows.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // A send closure's promise has not settled yet.
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // The screen's draft (not owned); unset or gone, one of the controller's own.
    Q_PROPERTY(mivora::ChatDraft *draft READ draft WRITE setDraft NOTIFY draftChanged)
    // The draft's identifier as upper-case text: the next message's mid.
    Q_PROPERTY(QString mid READ mid NOTIFY midChanged)
    // The attach menu is shown (the attach button toggles it).
    Q_PROPERTY(
        bool showActionSheet READ showActionSheet WRITE setShowActionSheet NOTIFY showActionSheetChanged)
    // function (message) with the message as {mid, text, type, status}; may
    // return a promise. Unset: the chat state sends.
    Q_PROPERTY(QJSValue send READ sendClosure WRITE setSendClosure NOTIFY sendClosureChanged)
    // The field's title (its accessible name): the hint's key, verbatim.
    Q_PROPERTY(QString title READ title CONSTANT)
    // The placeholder: the hint in the user's language.
    Q_PROPERTY(QString prompt READ prompt CONSTANT)

public:
    using Message = std::shared_ptr<ChatMessage>;
    static constexpr std::chrono::milliseconds typingDebounce {100};

    // Typing notices from the platform's keyboard source (makeKeyboardSource()).
    explicit ChatInputController(QObject *parent = nullptr);
    ~ChatInputController() override;

    ChatModel *chatModel() const;
    void setChatModel(ChatModel *model);
    QObject *chatModelObject() const;
    void setChatModelObject(QObject *model);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);
    bool canSend() const;
    bool isSending() const { return m_sending; }
    QString mid() const;
    ChatDraft *draft() const;
    void setDraft(ChatDraft *draft);
    bool showActionSheet() const { return m_showActionSheet; }
    void setShowActionSheet(bool show);
    QJSValue sendClosure() const { return m_sendClosure; }
    void setSendClosure(const QJSValue &closure);
    static QString title();
    static QString prompt();

    // Replaces the keyboard source (kept for the controller's life); a
    // debounced notice still waiting is dropped.
    void setKeyboardSource(std::unique_ptr<KeyboardSource> source);

    // The send button's action; nothing while the text has no content or a
    // send is still running. Gives the send closure's result (undefined
    // without one), which the button awaits.
    Q_INVOKABLE QJSValue submit();
    // The attach button: flips showActionSheet.
    Q_INVOKABLE void toggleActionSheet();

    // The chat state's send path for a built message: merge, send, reset the
    // draft with the tap sound and the success haptic.
    void deliver(const Message &message);
    // A debounced keyboard notice: to the chat state, draft reset, scroll.
    void handleKeyboardAction(const ActionData &action);

    // The message submit() sends now.
    Message makeMessage() const;

    // Called when a send settles: a sent message clears the text, a failed
    // one (the closure threw or its promise rejected) keeps it.
    void finishSend(quint64 run, bool sent);

Q_SIGNALS:
    void chatModelChanged();
    void draftChanged();
    void textChanged();
    void focusedChanged();
    void canSendChanged();
    void isSendingChanged();
    void midChanged();
    void showActionSheetChanged();
    void sendClosureChanged();
    // The user sent a message (after it was handed over).
    void sent(const QString &mid);
    // A keyboard notice asks the list to scroll to its bottom.
    void scrollRequested();

private:
    void keyboardWillShow();
    void keyboardWillHide();
    void schedule(ActionData action);
    void updateCanSend(bool before);
    void setSending(bool sending);
    void resetDraft(bool withFeedback);

    QPointer<ChatModel> m_chatModel;
    QString m_text;
    bool m_focused = false;
    bool m_sending = false;
    quint64 m_sendRun = 0;
    bool m_showActionSheet = false;
    QJSValue m_sendClosure;
    ChatDraft *m_ownDraft;
    QPointer<ChatDraft> m_draft;
    QMetaObject::Connection m_draftConnection;
    QMetaObject::Connection m_draftGoneConnection;
    std::unique_ptr<KeyboardSource> m_keyboard;
    ScheduledAction m_pendingNotice;
};

} // namespace mivora
