#pragma once

#include "core/Export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The view state of a chat screen's bubbles, by message mid and key: a list destroys
// the delegates it scrolls away, this keeps what they must find again when they come
// back. One per screen, owned by it; GUI thread.
//     BubbleStateStore { id: bubbleState }
//     ChatBubble { stateStore: bubbleState; ... }
class MIVORA_EXPORT BubbleStateStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The value kept for the mid under `key`; invalid when none.
    Q_INVOKABLE QVariant value(const QString &mid, const QString &key) const;
    Q_INVOKABLE bool contains(const QString &mid, const QString &key) const;
    Q_INVOKABLE void setValue(const QString &mid, const QString &key, const QVariant &value);
    // Forgets everything kept for the mid; objects kept with the store as parent
    // are deleted (later).
    Q_INVOKABLE void remove(const QString &mid);

Q_SIGNALS:
    void valueChanged(const QString &mid, const QString &key);

private:
    QHash<QString, QHash<QString, QVariant>> m_values;
};

} // namespace mivora
