#pragma once

#include "core/Export.h"
#include "logging/LogEvent.h"
#include "ui/MainScheduler.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace mivora {

// The state behind LogPopup: the shown event (none: the popup draws nothing
// and schedules nothing) and the card built for it. A card is built when an
// event with another id is set; its texts are taken then (the relative date
// too, once). The card's one dismissal timer starts when the card appears and
// clears the event 4.2 s later; it belongs to that card, so it is cancelled
// when the card goes (event cleared or replaced) or the controller is
// destroyed, and an old timer never clears a later event. GUI thread only.
class MIVORA_EXPORT LogPopupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant event READ eventValue WRITE setEventValue NOTIFY eventChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY eventChanged)
    Q_PROPERTY(int level READ level NOTIFY eventChanged)
    Q_PROPERTY(QString levelDescription READ levelDescription NOTIFY eventChanged)
    Q_PROPERTY(QString levelEmoji READ levelEmoji NOTIFY eventChanged)
    Q_PROPERTY(QColor levelColor READ levelColor NOTIFY eventChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY eventChanged)
    Q_PROPERTY(QString relativeDate READ relativeDate NOTIFY eventChanged)
    Q_PROPERTY(QString messageHtml READ messageHtml NOTIFY eventChanged)

public:
    static constexpr std::chrono::milliseconds dismissDelay {4200};

    explicit LogPopupController(QObject *parent = nullptr);
    ~LogPopupController() override;

    std::optional<LogEvent> event() const { return m_event; }
    // Setting an event with the shown id keeps its card (and timer).
    void setEvent(std::optional<LogEvent> event);

    bool isShown() const { return m_event.has_value(); }
    int level() const;
    QString levelDescription() const;
    QString levelEmoji() const;
    QColor levelColor() const;
    bool hasError() const { return m_event && m_event->hasError(); }
    QString relativeDate() const { return m_relativeDate; }
    // The message looked up in the library's string tables (else itself),
    // its inline Markdown as escaped rich text.
    QString messageHtml() const { return m_messageHtml; }

    // The card came on screen: starts its timer (once per card).
    Q_INVOKABLE void cardAppeared();
    // Whether the shown card's timer is waiting.
    bool isTimerPending() const { return m_timer.isPending(); }

signals:
    void eventChanged();

private:
    QVariant eventValue() const;
    void setEventValue(const QVariant &value);
    void dropCard();

    std::optional<LogEvent> m_event;
    QString m_relativeDate;
    QString m_messageHtml;
    ScheduledAction m_timer;
    bool m_timerStarted = false;
};

} // namespace mivora
