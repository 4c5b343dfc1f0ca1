#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "media/VideoPlayer.h"
#include "view/chat/bubble/BubbleGeometry.h"
#include "view/chat/bubble/BubbleModels.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QUrl>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <source_location>

namespace mivora {

// A URL kept as text and presented by identity, as the attachment rows do:
// urlFromRawValue is the text read as a URL string (nothing when it is not
// one); urlRawValue and urlId are the URL's absolute string. Any thread.
MIVORA_EXPORT std::optional<QUrl> urlFromRawValue(const QString &text);
MIVORA_EXPORT QString urlRawValue(const QUrl &url);
MIVORA_EXPORT QString urlId(const QUrl &url);

// One attachment of a message as QML holds it: the shared object itself (or none).
// Value type `attachmentRef`; copies share the attachment. GUI thread.
class MIVORA_EXPORT AttachmentRef
{
    Q_GADGET
    QML_VALUE_TYPE(attachmentRef)
    Q_PROPERTY(bool isNull READ isNull)
    // The AttachType as a number (image 0 … product 5); -1 for none.
    Q_PROPERTY(int kind READ kind)
    // The kind's name ("image", "file", …); empty for none.
    Q_PROPERTY(QString kindName READ kindName)
    // The attachment's JSON form on one line, for log lines.
    Q_PROPERTY(QString json READ json)

public:
    AttachmentRef() = default;
    AttachmentRef(AttachData data) // NOLINT: implicit, a wrapper
        : m_data(std::move(data))
    { }
    const std::optional<AttachData> &get() const { return m_data; }
    bool isNull() const { return !m_data; }
    int kind() const { return m_data ? int(m_data->type()) : -1; }
    QString kindName() const;
    QString json() const;
    // Logs `prefix` and json() on the global logger (level info); the text is made
    // when the log is read, from a copy of the attachment as it is now.
    void logWithJson(const QString &prefix, const std::source_location &where = std::source_location::current()) const;
    bool operator==(const AttachmentRef &other) const;

private:
    std::optional<AttachData> m_data;
};

// The state of a message's attachment column that outlives its delegate: the
// message and the attachment list as first given (later rebuilds with a replaced
// message object keep these), the video player on show, the location row's text
// and flag. The list follows its message when the message's own list is
// replaced by another (an own file's upload answered: the picked copy goes, the
// server's takes its place). Kept in the screen's BubbleStateStore under the message's mid, owned by
// the store (or by whoever asked, without a store). GUI thread.
class MIVORA_EXPORT AttachmentRowState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AttachmentRowModel")
    Q_PROPERTY(mivora::ChatMessageRef message READ message CONSTANT)
    Q_PROPERTY(mivora::ChatBubbleShape::Direction direction READ direction CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY attachmentsChanged)
    // The attachments as `attachmentRef` values, for a Repeater.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY attachmentsChanged)
    // The player of the video row's popover; none when nothing plays. Owned here.
    Q_PROPERTY(mivora::VideoPlayer *player READ player NOTIFY playerChanged)
    // The message is in the error state (as of the last refreshStatus()).
    Q_PROPERTY(bool isError READ isError NOTIFY statusChanged)
    Q_PROPERTY(QString locationDescription READ locationDescription WRITE setLocationDescription NOTIFY
            locationDescriptionChanged)
    Q_PROPERTY(bool showLocationOpener READ showLocationOpener WRITE setShowLocationOpener NOTIFY
            showLocationOpenerChanged)

public:
    // The key under which a BubbleStateStore keeps it.
    static const QString storeKey;

    AttachmentRowState(std::shared_ptr<ChatMessage> message, ChatBubbleShape::Direction direction,
        QObject *parent = nullptr);
    ~AttachmentRowState() override;

    // The state kept for the message's mid in `store`, made there on first use from
    // this message and direction; without a store a new one owned by `owner`.
    static AttachmentRowState *of(BubbleStateStore *store, const std::shared_ptr<ChatMessage> &message,
        ChatBubbleShape::Direction direction, QObject *owner);

    ChatMessageRef message() const { return m_message; }
    ChatBubbleShape::Direction direction() const { return m_direction; }
    const QList<AttachData> &attachments() const { return m_attachments; }
    int count() const { return int(m_attachments.size()); }
    QVariantList entries() const;
    // Takes `attachments` when they differ from the list held.
    void follow(const QList<AttachData> &attachments);
    Q_INVOKABLE mivora::AttachmentRef attachment(int index) const;
    // The debug text of the whole list: its JSON form on one line.
    Q_INVOKABLE QString attachmentsText() const;
    // The column's appearance line on the global logger.
    Q_INVOKABLE void logAppeared() const;

    bool isError() const { return m_status == QLatin1String("error"); }
    // The status of `message` (the row's message now), changed in place or
    // given with a new object: statusChanged() when it differs.
    void refreshStatus(const ChatMessage *message);

    VideoPlayer *player() const { return m_player; }
    // Takes the player (a new one replaces and deletes the old one later); none clears.
    void setPlayer(std::unique_ptr<VideoPlayer> player);
    Q_INVOKABLE void clearPlayer() { setPlayer(nullptr); }

    QString locationDescription() const { return m_locationDescription; }
    void setLocationDescription(const QString &text);
    bool showLocationOpener() const { return m_showLocationOpener; }
    void setShowLocationOpener(bool show);

Q_SIGNALS:
    void attachmentsChanged();
    void playerChanged();
    void statusChanged();
    void locationDescriptionChanged();
    void showLocationOpenerChanged();

private:
    ChatMessageRef m_message;
    QList<AttachData> m_attachments;
    ChatBubbleShape::Direction m_direction;
    QPointer<VideoPlayer> m_player;
    QString m_status; // the raw value; empty for none
    QString m_locationDescription = QStringLiteral("No value");
    bool m_showLocationOpener = false;
};

// Finds or makes the AttachmentRowState of `message` in `stateStore` for
// AttachmentRow.qml. GUI thread.
class MIVORA_EXPORT AttachmentRowModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(mivora::BubbleStateStore *stateStore READ stateStore WRITE setStateStore NOTIFY changed)
    Q_PROPERTY(mivora::ChatMessageRef message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(mivora::ChatBubbleShape::Direction direction READ direction WRITE setDirection NOTIFY changed)
    Q_PROPERTY(mivora::AttachmentRowState *state READ state NOTIFY changed)

public:
    using QObject::QObject;

    BubbleStateStore *stateStore() const { return m_store; }
    void setStateStore(BubbleStateStore *store);
    ChatMessageRef message() const { return m_message; }
    void setMessage(const ChatMessageRef &message);
    ChatBubbleShape::Direction direction() const { return m_direction; }
    void setDirection(ChatBubbleShape::Direction direction);
    AttachmentRowState *state() const { return m_state; }
    // The message's attachments or status may have changed in place: the state follows.
    Q_INVOKABLE void refresh();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void update();

    QPointer<BubbleStateStore> m_store;
    ChatMessageRef m_message;
    ChatBubbleShape::Direction m_direction = ChatBubbleShape::Direction::inbound;
    QPointer<AttachmentRowState> m_state;
    bool m_complete = false;
};

} // namespace mivora
