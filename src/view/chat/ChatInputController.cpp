/*
 * Runs the composer: it holds the typed text and the focus, sends the message and posts typing
 * notices. submit() builds a message under the current draft's id and gives it to the script
 * closure or, without one, to the chat model through deliver(); finishSend() then clears the text
 * on success and keeps it on failure. Keyboard show and hide events pass through schedule(), which
 * lets only the last of a quick series reach the chat model. The draft is one set from outside or
 * else the controller's own.
 */
#include "view/chat/ChatInputController.h"

#include "core/LocaleString.h"
#include "core/LoggingCategories.h"
#include "core/Strings.h"
#include "media/Feedback.h"
#include "media/HapticStyle.h"
#include "model/Typing.h"
#include "persistence/Keychain.h"
#include "session/ChatModel.h"
#include "session/KeyboardState.h"
#include "ui/ScriptCallback.h"
#include "view/chat/ChatDraft.h"

#include <QJSEngine>
#include <QVariantMap>

namespace mivora {

ChatInputController::ChatInputController(QObject *parent)
    : QObject(parent)
    , m_ownDraft(new ChatDraft(this))
{
    setDraft(nullptr);
    setKeyboardSource(makeKeyboardSource());
}

ChatInputController::~ChatInputController()
{
    // The waiting action captures `this`, so it must not fire once destruction has begun.
    m_pendingNotice.cancel();
}

ChatModel *ChatInputController::chatModel() const
{
    return m_chatModel;
}

void ChatInputController::setChatModel(ChatModel *model)
{
    if (m_chatModel == model)
        return;
    m_chatModel = model;
    Q_EMIT chatModelChanged();
}

QObject *ChatInputController::chatModelObject() const
{
    return m_chatModel.data();
}

void ChatInputController::setChatModelObject(QObject *model)
{
    // An object of another class casts to null, which clears the model.
    setChatModel(qobject_cast<ChatModel *>(model));
}

void ChatInputController::setText(const QString &text)
{
    if (m_text == text)
        return;
    // Read before the change so that updateCanSend() can tell a flip: in a focused field, going
    // from no text to "a" signals, going from "a" to "ab" does not.
    const bool before = canSend();
    m_text = text;
    Q_EMIT textChanged();
    updateCanSend(before);
    // At once, in the order of the changes (ChatModel posts in call order).
    if (m_chatModel)
        m_chatModel->sendTypedContent(TypedContent {.alreadyTypedText = m_text, .mid = mid()});
}

void ChatInputController::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    const bool before = canSend();
    m_focused = focused;
    Q_EMIT focusedChanged();
    updateCanSend(before);
}

bool ChatInputController::canSend() const
{
    return m_focused && strings::hasTrimmedContent(m_text);
}

void ChatInputController::updateCanSend(bool before)
{
    if (canSend() != before)
        Q_EMIT canSendChanged();
}

ChatDraft *ChatInputController::draft() const
{
    return m_draft;
}

void ChatInputController::setDraft(ChatDraft *draft)
{
    ChatDraft *effective = draft ? draft : m_ownDraft;
    if (m_draft == effective)
        return;
    const QString before = m_draft ? mid() : QString();
    disconnect(m_draftConnection);
    // Without this, the end of a draft no longer in use would switch the current one away.
    disconnect(m_draftGoneConnection);
    m_draft = effective;
    m_draftConnection = connect(effective, &ChatDraft::idChanged, this, &ChatInputController::midChanged);
    // A draft from outside may be destroyed before the controller, which then returns to its own
    // draft. That one is the controller's child and the fallback itself, so it is not watched.
    if (effective != m_ownDraft)
        m_draftGoneConnection = connect(effective, &QObject::destroyed, this, [this] { setDraft(nullptr); });
    Q_EMIT draftChanged();
    if (mid() != before)
        Q_EMIT midChanged();
}

QString ChatInputController::mid() const
{
    return m_draft ? m_draft->idText() : QString();
}

void ChatInputController::setShowActionSheet(bool show)
{
    if (m_showActionSheet == show)
        return;
    m_showActionSheet = show;
    Q_EMIT showActionSheetChanged();
}

void ChatInputController::toggleActionSheet()
{
    setShowActionSheet(!m_showActionSheet);
}

void ChatInputController::setSendClosure(const QJSValue &closure)
{
    m_sendClosure = closure;
    Q_EMIT sendClosureChanged();
}

QString ChatInputController::title()
{
    return toString(LocaleString::chatTypeHint);
}

QString ChatInputController::prompt()
{
    return localized(LocaleString::chatTypeHint);
}

void ChatInputController::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT isSendingChanged();
}

ChatInputController::Message ChatInputController::makeMessage() const
{
    return std::make_shared<ChatMessage>(ChatMessage::UserMessage {.mid = mid(),
        .text = m_text,
        .type = MsgBound::inbound,
        .status = MessageStatus(MessageStatus::Case::sending)});
}

QJSValue ChatInputController::submit()
{
    // Refused while a send is running, so the same text is not submitted twice. Focus is not
    // tested here, unlike in canSend().
    if (!strings::hasTrimmedContent(m_text) || m_sending)
        return QJSValue();
    const Message message = makeMessage();
    // Numbers this send. finishSend() ignores any number but the latest, so a late answer to an
    // earlier send cannot clear text typed for a newer one.
    const quint64 run = ++m_sendRun;

    QJSEngine *engine = qjsEngine(this);
    // Without a callable closure or a script engine for this object, the message goes straight to
    // the model and the send finishes within this call; the sending flag is not raised.
    if (!m_sendClosure.isCallable() || !engine) {
        deliver(message);
        Q_EMIT sent(message->mid);
        finishSend(run, true);
        return QJSValue();
    }

    QVariantMap form {{QStringLiteral("mid"), message->mid},
        {QStringLiteral("text"), message->text.value_or(QString())},
        {QStringLiteral("type"), toString(MsgBound::inbound)},
        {QStringLiteral("status"), message->status->rawValue()}};
    // Raised before the call, so a submit() made from inside the closure is refused.
    setSending(true);
    const QJSValue result = m_sendClosure.call({engine->toScriptValue(form)});
    Q_EMIT sent(message->mid);
    // A script exception comes back as an error value, not as a C++ exception. The run finishes as
    // failed and the text stays in the field.
    if (result.isError()) {
        qCWarning(lcCore) << "Composer send failed:" << result.toString();
        finishSend(run, false);
        return QJSValue();
    }
    if (result.isObject() && result.property(QStringLiteral("then")).isCallable()) {
        // The promise may settle after the controller has been destroyed, hence the guarded
        // pointer instead of a bare `this`.
        const SettleCallbacks settled = settleCallbacks(engine, [self = QPointer(this), run](bool fulfilled) {
            if (self)
                self->finishSend(run, fulfilled);
        });
        // `then` is called with the promise as its `this`, which a detached function value would
        // lack.
        result.property(QStringLiteral("then"))
            .callWithInstance(result, {settled.fulfilled, settled.rejected});
        return result;
    }
    // A closure that returned no promise counts as having sent the message at once.
    finishSend(run, true);
    return result;
}

void ChatInputController::finishSend(quint64 run, bool sent)
{
    if (run != m_sendRun)
        return;
    // Sent: also what was typed while the send ran goes. Failed: all of it stays.
    if (sent)
        setText(QString());
    setSending(false);
}

void ChatInputController::deliver(const Message &message)
{
    if (m_chatModel) {
        // The local copy first: merged later, it could overwrite the server's answer.
        m_chatModel->merge(message);
        m_chatModel->sendMessage(message);
    }
    // The draft id is renewed even without a model. submit() therefore reports message->mid, fixed
    // when the message was made, and not mid().
    resetDraft(true);
}

void ChatInputController::resetDraft(bool withFeedback)
{
    const auto reset = [this] {
        if (m_draft)
            m_draft->reset();
    };
    if (withFeedback)
        mivora::withFeedback(AnyFeedback::tap().combined(
                                 AnyFeedback::haptic(HapticStyle::notification(NotificationStyle::success))),
            reset);
    else
        reset();
}

void ChatInputController::setKeyboardSource(std::unique_ptr<KeyboardSource> source)
{
    // A notice still waiting came from the old source. The assignment below destroys that source,
    // and its signal connections go with it.
    m_pendingNotice.cancel();
    m_keyboard = std::move(source);
    if (!m_keyboard)
        return;
    connect(m_keyboard.get(), &KeyboardSource::willShow, this, &ChatInputController::keyboardWillShow);
    connect(m_keyboard.get(), &KeyboardSource::willHide, this, &ChatInputController::keyboardWillHide);
}

void ChatInputController::keyboardWillShow()
{
    const auto typing
        = std::make_shared<TypingEvent>(TypingEvent::withId(std::nullopt, QDateTime::currentDateTimeUtc(),
            TypingEvent::defaultTimeout, Keychain::key(KeychainKeys::Case::userHash)));
    schedule(ActionData(typing));
}

void ChatInputController::keyboardWillHide()
{
    schedule(ActionData(ActionData::typingFinishedText()));
}

void ChatInputController::schedule(ActionData action)
{
    // Restarts the wait with each event: a show followed by a hide within typingDebounce posts
    // only the finished text.
    m_pendingNotice.cancel();
    m_pendingNotice = MainScheduler::shared().schedule(
        typingDebounce, [this, action = std::move(action)] { handleKeyboardAction(action); }, this);
}

void ChatInputController::handleKeyboardAction(const ActionData &action)
{
    if (m_chatModel)
        m_chatModel->sendAction(action);
    // Each notice that fires also renews the draft id, without feedback and whether or not a model
    // is set.
    resetDraft(false);
    Q_EMIT scrollRequested();
}

} // namespace mivora

#include "moc_ChatInputController.cpp"
