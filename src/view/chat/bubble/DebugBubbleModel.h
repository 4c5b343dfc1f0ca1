#pragma once

#include "core/Export.h"
#include "model/DebugSocketEvent.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// The logic of a debug event's card (DebugBubble.qml): its title (the kind's caption
// key from the library's tables, the key itself when missing, upper-cased by the
// locale), the event's JSON form for the dump view, and the full dump of every field
// the card writes to the console ("mivora.console") each time it appears. GUI thread.
class MIVORA_EXPORT DebugBubbleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The event's JSON object as the server sends it; decoded into the event (a
    // value that does not decode leaves no event).
    Q_PROPERTY(QVariantMap event READ eventJson WRITE setEventJson NOTIFY eventChanged)
    Q_PROPERTY(QString title READ title NOTIFY eventChanged)
    // The event's encoded dictionary; empty when it cannot be encoded.
    Q_PROPERTY(QVariantMap dump READ dump NOTIFY eventChanged)

public:
    using QObject::QObject;

    void setEvent(std::shared_ptr<const DebugSocketEvent> event);
    const std::shared_ptr<const DebugSocketEvent> &debugEvent() const { return m_event; }
    QVariantMap eventJson() const { return m_json; }
    void setEventJson(const QVariantMap &json);

    QString title() const;
    QVariantMap dump() const;

    // Writes the full dump to the console.
    Q_INVOKABLE void appeared() const;

    // Every field of the event, nested ones too, one per line, in declaration order.
    static QString fullDump(const DebugSocketEvent &event);

Q_SIGNALS:
    void eventChanged();

private:
    std::shared_ptr<const DebugSocketEvent> m_event;
    QVariantMap m_json;
};

} // namespace mivora
