#pragma once

#include "core/Export.h"
#include "model/Rating.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace mivora {

// The logic of a rating request's bubble (RateEventBubble.qml). A tap on a star other
// than the chosen one sets the rating, plays the selection haptic and sends a
// RateAction on the action bus. The "didPostRate" notice that carries this request's
// event id thanks the user: the thank-you line replaces the stars, with the success
// haptic. Rating and thanks live in `stateStore` (when set) under the event id, so a
// delegate built again for the request finds them; once a store is set, every later
// notice is written into it by event id, also while no bubble of that request exists
// (it was scrolled away). GUI thread.
class MIVORA_EXPORT RateEventController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString eventId READ eventId WRITE setEventId NOTIFY eventChanged)
    // Texts, or undefined.
    Q_PROPERTY(QVariant agentId READ agentId WRITE setAgentId NOTIFY eventChanged)
    Q_PROPERTY(QVariant dt READ dt WRITE setDt NOTIFY eventChanged)
    Q_PROPERTY(QVariant originator READ originator WRITE setOriginator NOTIFY eventChanged)
    Q_PROPERTY(mivora::BubbleStateStore *stateStore READ stateStore WRITE setStateStore NOTIFY stateChanged)
    // Setting it (at creation) shows the thanks without a haptic.
    Q_PROPERTY(bool isSubitted READ isSubitted WRITE setIsSubitted NOTIFY stateChanged)
    // 0 until a star is chosen, then 1...5.
    Q_PROPERTY(int rating READ rating NOTIFY stateChanged)
    // Rated and waiting for the thanks.
    Q_PROPERTY(bool waiting READ waiting NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY eventChanged)
    // "Спасибо за вашу оценку! " through the library's tables.
    Q_PROPERTY(QString thanksText READ thanksText CONSTANT)

public:
    explicit RateEventController(QObject *parent = nullptr);

    void setEvent(const RateEventData &event);
    QString eventId() const { return m_eventId; }
    void setEventId(const QString &eventId);
    QVariant agentId() const;
    void setAgentId(const QVariant &agentId);
    QVariant dt() const;
    void setDt(const QVariant &dt);
    QVariant originator() const;
    void setOriginator(const QVariant &originator);
    BubbleStateStore *stateStore() const { return m_store; }
    void setStateStore(BubbleStateStore *store);

    bool isSubitted() const { return m_submitted; }
    void setIsSubitted(bool submitted);
    int rating() const { return m_rating; }
    bool waiting() const { return !m_submitted && m_rating > 0; }
    QString title() const { return title(m_originator); }
    static QString thanksText();

    // A tap on star `star` (1...5).
    Q_INVOKABLE void tap(int star);

    // The localised bot title when the originator contains "bot" in any letter case,
    // else the agent title.
    static QString title(const std::optional<QString> &originator);
    // The action a tap on `star` sends; `dt` is the event's, else now() as ISO 8601 text.
    RateAction action(int star) const;

    // The clock of the action's default date (tests).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void eventChanged();
    void stateChanged();

private:
    void restore();
    void keep();
    void thank(const QVariantMap &userInfo);

    QString m_eventId;
    std::optional<QString> m_agentId;
    std::optional<QString> m_dt;
    std::optional<QString> m_originator;
    QPointer<BubbleStateStore> m_store;
    bool m_submitted = false;
    int m_rating = 0;
    std::function<QDateTime()> m_now;
};

} // namespace mivora
