#pragma once

#include "core/Export.h"
#include "model/ButtonInfo.h"
#include "model/Postback.h"
#include "ui/OpenUrlAction.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQuickItem;

namespace mivora {

// The logic of one server button (RowButton.qml). A "url" button whose value is a
// URL is a link labelled with its caption and "  ↗︎"; it only opens its address.
// Any other button (an absent type counts as template) is a chip labelled with its
// caption whose tap builds the postback, keeps its caption (ButtonCaptions), sends
// it on the action bus at once and then opens the URL target, if it is a URL.
// URLs go only through the environment's openUrl. GUI thread.
class MIVORA_EXPORT RowButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A text, or undefined for a button without type.
    Q_PROPERTY(QVariant type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    // A text, or undefined.
    Q_PROPERTY(QVariant caption READ caption WRITE setCaption NOTIFY changed)
    Q_PROPERTY(QVariant urlTarget READ urlTarget WRITE setUrlTarget NOTIFY changed)
    Q_PROPERTY(bool isLink READ isLink NOTIFY changed)
    Q_PROPERTY(QUrl linkUrl READ linkUrl NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit RowButtonModel(QObject *parent = nullptr);

    void setButton(const ButtonInfo &button);
    const ButtonInfo &button() const { return m_button; }
    // The preset postback; every tap replaces it.
    void setPostback(std::shared_ptr<Postback> postback) { m_postback = std::move(postback); }
    const std::shared_ptr<Postback> &postback() const { return m_postback; }

    QVariant type() const;
    void setType(const QVariant &type);
    QString value() const { return m_button.value; }
    void setValue(const QString &value);
    QVariant caption() const;
    void setCaption(const QVariant &caption);
    QVariant urlTarget() const;
    void setUrlTarget(const QVariant &target);

    bool isLink() const;
    QUrl linkUrl() const;
    QString label() const;

    // A press: the link opens its address; a button runs its tap action. `open` is
    // the environment's way to open a URL.
    void press(const OpenUrlAction &open);
    // The same with the environment `from` sees.
    Q_INVOKABLE void press(QQuickItem *from);

    // A text that reads as a URL: not empty, valid in strict mode.
    static std::optional<QUrl> parsedUrl(const QString &text);

Q_SIGNALS:
    void changed();

private:
    ButtonInfo m_button;
    std::shared_ptr<Postback> m_postback;
};

} // namespace mivora
