#pragma once

#include "core/Export.h"
#include "view/chat/bubble/AttachmentRowState.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQuickItem;

namespace mivora {

class OpenUrlAction;

// The logic of one contact entry (ContactRow.qml): a card that calls its number.
// Shown only when the contact has a number. GUI thread.
class MIVORA_EXPORT ContactRowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::AttachmentRef attachment READ attachmentRef WRITE setAttachment NOTIFY changed)
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    // The name with each word capitalised; a single space without one.
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The number's digits in the mask "+X (XXX) XXX XX XX".
    Q_PROPERTY(QString maskedNumber READ maskedNumber NOTIFY changed)
    // "tel://" and the number as received (the link itself is callUrl's).
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)
    Q_PROPERTY(QUrl link READ link NOTIFY changed)
    // "Позвонить" through the host's translators.
    Q_PROPERTY(QString callTitle READ callTitle CONSTANT)

public:
    static const QString phoneMask;

    explicit ContactRowModel(QObject *parent = nullptr);

    AttachmentRef attachmentRef() const { return m_attachment; }
    void setAttachment(const AttachmentRef &attachment);

    // The entry's attachment; null when it holds another kind or none.
    std::shared_ptr<ContactAttachment> attachment() const;
    bool isShown() const { return link().isValid(); }
    QString name() const;
    QString maskedNumber() const;
    QString linkText() const;
    QUrl link() const;
    QString callTitle() const;

    // The name line of a contact: each word capitalised by `locale`, " " for none.
    static QString nameLine(const std::optional<QString> &name, const QLocale &locale = QLocale());
    static QString maskedNumber(const QString &number);
    // The link calling `number`: "tel:" and the number as received,
    // percent-encoded where a URL needs it ("+7 916" → "tel:+7%20916").
    static QUrl callUrl(const QString &number);

    // Hands the link to `open`. True when it was handled or opened.
    bool call(const OpenUrlAction &open) const;
    // The same through the environment's openUrl as `from` sees it.
    Q_INVOKABLE bool call(QQuickItem *from) const;
    // The appearance line on the global logger (nothing when not shown).
    Q_INVOKABLE void appeared() const;

Q_SIGNALS:
    void changed();

private:
    AttachmentRef m_attachment;
};

} // namespace mivora
