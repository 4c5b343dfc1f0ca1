/*
 * Holds the log event shown on a popup card and dismisses it after a delay. setEvent() swaps the
 * card and prepares its texts, cardAppeared() starts the countdown, and the countdown ends by
 * setting no event. The timer, its flag and the texts belong to one event and are reset together
 * by dropCard().
 */
#include "view/log/LogPopupController.h"

#include "core/Bundle.h"
#include "core/InlineMarkdown.h"
#include "core/RelativeDateText.h"
#include "logging/LogLevel.h"

namespace mivora {

LogPopupController::LogPopupController(QObject *parent)
    : QObject(parent)
{ }

LogPopupController::~LogPopupController()
{
    // The scheduled callback captures `this`, so it must not outlive the controller.
    m_timer.cancel();
}

void LogPopupController::setEvent(std::optional<LogEvent> event)
{
    // The same id keeps the current card, its texts and its running countdown.
    if (event && m_event && event->id() == m_event->id())
        return;
    if (!event && !m_event)
        return;
    // Runs before the new event is stored, so the old countdown cannot dismiss the new card.
    dropCard();
    m_event = std::move(event);
    if (m_event) {
        // Computed once against the current time; the text does not advance while the card is up.
        m_relativeDate = RelativeDateText::named(m_event->dateCreated(), QDateTime::currentDateTime());
        m_messageHtml = InlineMarkdown::html(Bundle::framework().localizedString(m_event->message()));
    }
    Q_EMIT eventChanged();
}

void LogPopupController::dropCard()
{
    m_timer.cancel();
    m_timer = {};
    m_timerStarted = false;
    m_relativeDate.clear();
    m_messageHtml.clear();
}

QVariant LogPopupController::eventValue() const
{
    return m_event ? QVariant::fromValue(*m_event) : QVariant();
}

void LogPopupController::setEventValue(const QVariant &value)
{
    // Only an exact LogEvent is accepted; any other value, such as null from QML, clears the card.
    if (value.metaType() == QMetaType::fromType<LogEvent>())
        setEvent(value.value<LogEvent>());
    else
        setEvent(std::nullopt);
}

int LogPopupController::level() const
{
    return m_event ? static_cast<int>(m_event->level()) : 0;
}

QString LogPopupController::levelDescription() const
{
    return m_event ? logLevelDescription(m_event->level()) : QString();
}

QString LogPopupController::levelEmoji() const
{
    return m_event ? logLevelEmoji(m_event->level()) : QString();
}

QColor LogPopupController::levelColor() const
{
    return m_event ? logLevelColor(m_event->level()) : QColor(Qt::transparent);
}

void LogPopupController::cardAppeared()
{
    // A repeated call for the same card does not restart or extend the countdown.
    if (!m_event || m_timerStarted)
        return;
    m_timerStarted = true;
    m_timer = MainScheduler::shared().schedule(
        dismissDelay, [this] { setEvent(std::nullopt); }, this);
}

} // namespace mivora

#include "moc_LogPopupController.cpp"
