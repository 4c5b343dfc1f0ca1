#pragma once

#include "core/Export.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The state of an expandable card (DroppableView.qml): collapsed or expanded, and
// the text its "Copy text" item puts on the clipboard. GUI thread.
class MIVORA_EXPORT DroppableModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool show READ show NOTIFY showChanged)
    Q_PROPERTY(QString textToCopy READ textToCopy WRITE setTextToCopy NOTIFY textToCopyChanged)

public:
    using QObject::QObject;

    bool show() const { return m_show; }
    QString textToCopy() const { return m_textToCopy; }
    void setTextToCopy(const QString &text);

    // Collapsed to expanded and back.
    Q_INVOKABLE void toggle();
    // Puts textToCopy on the clipboard, an empty text too.
    Q_INVOKABLE void copyText() const;

Q_SIGNALS:
    void showChanged();
    void textToCopyChanged();

private:
    bool m_show = false;
    QString m_textToCopy;
};

} // namespace mivora
