#pragma once

#include "core/Export.h"
#include "view/chat/bubble/AttachmentRowState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;

namespace mivora {

class OpenUrlAction;

// The logic of one product entry (ProductRow.qml): a card with the message's
// text, the product's picture, name and price, a button to its page, and for the
// user's own messages the time with the status mark. GUI thread.
class MIVORA_EXPORT ProductRowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::AttachmentRef attachment READ attachmentRef WRITE setAttachment NOTIFY changed)
    // The message's row state (its message).
    Q_PROPERTY(mivora::AttachmentRowState *rowState READ rowState WRITE setRowState NOTIFY changed)
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    // The message's text as escaped rich text of its inline Markdown; empty for none.
    Q_PROPERTY(QString messageHtml READ messageHtml NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // As received.
    Q_PROPERTY(QString price READ price NOTIFY changed)
    // The picture's address when it is an http(s) URL; else empty (the placeholder stays).
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY changed)
    // The time and the mark, for the user's own messages only.
    Q_PROPERTY(bool showsCaption READ showsCaption NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    // The mark's status ("sending", "sent", "read", "error"); empty for none.
    Q_PROPERTY(QString flagStatus READ flagStatus NOTIFY changed)
    // "Подробнее" through the host's translators.
    Q_PROPERTY(QString detailsTitle READ detailsTitle CONSTANT)

public:
    explicit ProductRowModel(QObject *parent = nullptr);

    AttachmentRef attachmentRef() const { return m_attachment; }
    void setAttachment(const AttachmentRef &attachment);
    AttachmentRowState *rowState() const { return m_state; }
    void setRowState(AttachmentRowState *state);

    // The entry's attachment; null when it holds another kind or none.
    std::shared_ptr<ProductAttachment> attachment() const;
    // The row state's message; null without one.
    std::shared_ptr<ChatMessage> message() const;
    bool isShown() const { return attachment() != nullptr; }
    QString messageHtml() const;
    QString name() const;
    QString price() const;
    QUrl imageSource() const;
    bool showsCaption() const;
    QString time() const;
    QString flagStatus() const;
    QString detailsTitle() const;
    // The product's page; invalid when its address is no URL.
    QUrl productUrl() const;

    // Hands the page to `open` (nothing when it is no URL). True when it was
    // handled or opened.
    bool openProductPage(const OpenUrlAction &open) const;
    // The same through the environment's openUrl as `from` sees it.
    Q_INVOKABLE bool openProductPage(QQuickItem *from) const;
    // The appearance line on the global logger.
    Q_INVOKABLE void appeared() const;
    Q_INVOKABLE void refresh() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    AttachmentRef m_attachment;
    QPointer<AttachmentRowState> m_state;
};

} // namespace mivora
