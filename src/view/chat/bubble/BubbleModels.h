#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"
#include "view/chat/bubble/BubbleStateStore.h"
#include "view/chat/bubble/ChatBubble.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// A message of the chat state as QML holds it: the shared object itself (or none).
// Value type `chatMessage`; copies share the message. GUI thread.
class MIVORA_EXPORT ChatMessageRef
{
    Q_GADGET
    QML_VALUE_TYPE(chatMessage)
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(QString mid READ mid)

public:
    ChatMessageRef() = default;
    ChatMessageRef(std::shared_ptr<ChatMessage> message) // NOLINT: implicit, a wrapper
        : m_message(std::move(message))
    { }
    const std::shared_ptr<ChatMessage> &get() const { return m_message; }
    bool isNull() const { return !m_message; }
    QString mid() const { return m_message ? m_message->mid : QString(); }
    bool operator==(const ChatMessageRef &other) const { return m_message == other.m_message; }

private:
    std::shared_ptr<ChatMessage> m_message;
};

// The logic behind ChatBubble.qml: a ChatBubble made from `message`, `pre` and
// `next`. The side is fixed by the first message set. Stored captions come from
// ButtonCaptions (read on a worker when not known yet; the text follows). Call
// refresh() after the message changed in place. GUI thread.
class MIVORA_EXPORT ChatBubbleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The screen's store: showActionButtons is view state kept there by mid, taken
    // from the first bubble of a message and kept for the bubbles made after it.
    Q_PROPERTY(mivora::BubbleStateStore *stateStore READ stateStore WRITE setStateStore NOTIFY changed)
    Q_PROPERTY(mivora::ChatMessageRef message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(mivora::ChatMessageRef pre READ pre WRITE setPre NOTIFY changed)
    Q_PROPERTY(mivora::ChatMessageRef next READ next WRITE setNext NOTIFY changed)
    Q_PROPERTY(bool showActionButtons READ showActionButtons WRITE setShowActionButtons NOTIFY changed)
    Q_PROPERTY(mivora::ChatBubbleShape::Direction direction READ direction NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool textPre READ textPre NOTIFY changed)
    Q_PROPERTY(bool textNext READ textNext NOTIFY changed)
    // 0 none, 1 full (with the time), 2 without the time.
    Q_PROPERTY(int captionKind READ captionKind NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    // Whether the message carries attachments (then the bubble shows its AttachmentRow).
    Q_PROPERTY(bool hasAttachments READ hasAttachments NOTIFY changed)

public:
    explicit ChatBubbleModel(QObject *parent = nullptr);

    ChatMessageRef message() const { return m_message; }
    void setMessage(const ChatMessageRef &message);
    ChatMessageRef pre() const { return m_pre; }
    void setPre(const ChatMessageRef &message);
    ChatMessageRef next() const { return m_next; }
    void setNext(const ChatMessageRef &message);
    bool showActionButtons() const;
    void setShowActionButtons(bool show);
    BubbleStateStore *stateStore() const { return m_store; }
    void setStateStore(BubbleStateStore *store);

    ChatBubbleShape::Direction direction() const { return m_direction; }
    bool hasText() const;
    QString text() const;
    bool textPre() const;
    bool textNext() const;
    int captionKind() const;
    QString time() const;
    bool hasAttachments() const { return m_message.get() && !m_message.get()->attachments.isEmpty(); }

    // The bubble over the current fields (null message: an empty placeholder).
    ChatBubble bubble() const;

    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> textPart() const;
    void keepState();

    QPointer<BubbleStateStore> m_store;
    ChatMessageRef m_message;
    ChatMessageRef m_pre;
    ChatMessageRef m_next;
    bool m_showActionButtons = true;
    bool m_directionFixed = false;
    ChatBubbleShape::Direction m_direction = ChatBubbleShape::Direction::inbound;
};

// The caption strip under a bubble: the sender label (outbound: the originator's
// name, else its service's name), the bullet after it when there is a time, the
// time, and the status mark of an inbound message. The support side's caption sits
// on the leading side, the others' (after a flexible space) on the trailing side.
// GUI thread.
class MIVORA_EXPORT CaptionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::ChatMessageRef message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY changed)
    Q_PROPERTY(bool isOutbound READ isOutbound NOTIFY changed)
    Q_PROPERTY(bool alignTrailing READ alignTrailing NOTIFY changed)
    Q_PROPERTY(bool hasLabel READ hasLabel NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool showBullet READ showBullet NOTIFY changed)
    // The bullet between label and time, through the host's translators.
    Q_PROPERTY(QString bullet READ bullet CONSTANT)
    // The mark's status ("sending", "sent", "read", "error"), empty for none.
    Q_PROPERTY(QString flagStatus READ flagStatus NOTIFY changed)

public:
    explicit CaptionModel(QObject *parent = nullptr);

    ChatMessageRef message() const { return m_message; }
    void setMessage(const ChatMessageRef &message);
    QString time() const { return m_time; }
    void setTime(const QString &time);

    bool isOutbound() const;
    bool alignTrailing() const;
    bool hasLabel() const;
    QString label() const;
    bool showBullet() const;
    QString bullet() const;
    QString flagStatus() const;

    Q_INVOKABLE void refresh() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    ChatMessageRef m_message;
    QString m_time;
};

// Texts of the bubbles in QML, and the log of a tapped error mark.
class MIVORA_EXPORT BubbleText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The text's inline Markdown as escaped rich text (InlineMarkdown::html).
    Q_INVOKABLE QString html(const QString &text) const;
    // Its visible text, markup gone (InlineMarkdown::plainText).
    Q_INVOKABLE QString plainText(const QString &text) const;
    // The library's image of that name ("Tick", "DoubleTick"), for Image.source.
    Q_INVOKABLE QUrl imageUrl(const QString &name) const;
    // The event of the message's error status, logged once per call on the UI
    // logger at error level; nothing for another status or none.
    Q_INVOKABLE void logStatusError(const mivora::ChatMessageRef &message) const;
};

} // namespace mivora
