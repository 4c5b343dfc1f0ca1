#pragma once

#include "core/Bundle.h"
#include "core/Export.h"
#include "model/SEvent.h"
#include "model/SocketChatEvent.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace mivora {

// Host settings of the chat's event rows. Any thread.
struct MIVORA_EXPORT EventRowSettings
{
    // The target of the "continue in messenger" button: an absolute https URL that
    // opens the bot in an outside messenger (its start parameter in the query key
    // "start"). No default: unset, a tap still sends the button's postback and
    // opens nothing.
    std::optional<QString> messengerDeepLink;

    // The values in force (none set until a host sets them).
    static EventRowSettings current();
    static void setCurrent(EventRowSettings settings);
};

// The logic of EventBubble.qml: what the row of a message that carries a system
// event (SocketChatEvent) draws. The first event given stays, as the row's own
// state; a message without such an event draws nothing. GUI thread.
class MIVORA_EXPORT EventRowText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::ChatMessageRef message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(mivora::EventRowText::Row row READ row NOTIFY changed)
    // The status text, verbatim (no Markdown); empty for the other rows.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The button's type ("open-linker"), value (agentId, else ""), caption and target
    // (messengerDeepLink, undefined when unset).
    Q_PROPERTY(QString buttonType READ buttonType CONSTANT)
    Q_PROPERTY(QString buttonValue READ buttonValue NOTIFY changed)
    Q_PROPERTY(QString buttonCaption READ buttonCaption CONSTANT)
    Q_PROPERTY(QVariant buttonTarget READ buttonTarget NOTIFY changed)

public:
    // none: typing or no system event; joined: an operator joined or left, in
    // callout medium; other: every other kind, in footnote medium monospaced;
    // openLinker: the "continue in messenger" button.
    enum class Row { none, joined, other, openLinker };
    Q_ENUM(Row)

    explicit EventRowText(QObject *parent = nullptr);

    ChatMessageRef message() const { return m_message; }
    void setMessage(const ChatMessageRef &message);
    // Sets the event directly (the first one stays).
    void setEvent(std::shared_ptr<SocketChatEvent> event);

    Row row() const { return m_event ? row(m_event->type) : Row::none; }
    QString text() const;
    QString buttonType() const;
    QString buttonValue() const;
    QString buttonCaption() const;
    QVariant buttonTarget() const;

    static Row row(const SEvent &kind);
    // The present, non-empty texts of `name`, `originator` and (withTitle) `title`,
    // joined by one space.
    static QString label(const SocketChatEvent &event, bool withTitle);
    // The kind's text in `table` with every "%@" replaced by `label` (a missing
    // entry reads as the key); when that is empty, the kind's text with
    // `fallbackValue` for a missing entry.
    static QString eventText(
        const SEvent &kind, const QString &label, const QString &fallbackValue, const StringsTable &table);
    // The status text of an event: for joined rows the label of name and originator
    // (fallback "**label**"), for the others of name, originator and title (fallback
    // the label); empty for typing and open-linker. The table defaults to the
    // library's in the user's language.
    static QString statusText(const SocketChatEvent &event, const StringsTable &table);
    static QString statusText(const SocketChatEvent &event);

Q_SIGNALS:
    void changed();

private:
    ChatMessageRef m_message;
    std::shared_ptr<SocketChatEvent> m_event;
};

} // namespace mivora
