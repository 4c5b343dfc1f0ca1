/*
 * Times the typing display with steps on the shared MainScheduler. In the first controller tick()
 * starts a run of dots and schedules the next tick; the handles of both go into m_pending, so that
 * stopping can cancel them. The second derives shown or hidden from an event map and keeps a timer
 * for the current showing. The end of that timer is merely announced, and the indicator stays
 * until its owner sets another event.
 */
#include "view/chat/TypingIndicator.h"

#include "core/Bundle.h"
#include "ui/StandardButtonType.h"

#include <algorithm>
#include <cmath>

namespace mivora {

TypingIndicatorController::TypingIndicatorController(QObject *parent)
    : QObject(parent)
{ }

void TypingIndicatorController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

QString TypingIndicatorController::dot() const
{
    return standardButton::localizedTitle(QStringLiteral("."));
}

QString TypingIndicatorController::label(const QString &text)
{
    const QString key = QStringLiteral("%@ typing");
    QString translated = Bundle::framework().localizedString(key);
    // QString::replace does not search the inserted text again.
    return translated.replace(QLatin1String("%@"), text);
}

QColor TypingIndicatorController::inverted(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(1.0f - rgb.redF(), 1.0f - rgb.greenF(), 1.0f - rgb.blueF(), rgb.alphaF());
}

void TypingIndicatorController::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    // Needed on starting too: a direct call of animateDots() may have left steps waiting.
    cancelAll();
    if (m_running)
        tick();
    Q_EMIT runningChanged();
}

void TypingIndicatorController::tick()
{
    animateDots();
    m_pending.append(MainScheduler::shared().schedule(cycle, [this] { tick(); }, this));
}

void TypingIndicatorController::animateDots()
{
    setDotsCount(0);
    // Steps that have run are dropped here, else the list would grow by four handles a cycle while
    // the indicator runs.
    m_pending.removeIf([](const ScheduledAction &action) { return !action.isPending(); });
    for (int count = 1; count <= 3; ++count)
        m_pending.append(MainScheduler::shared().schedule(step * count, [this, count] { setDotsCount(count); }, this));
}

void TypingIndicatorController::setDotsCount(int count)
{
    if (count == m_dotsCount)
        return;
    m_dotsCount = count;
    Q_EMIT dotsCountChanged();
}

void TypingIndicatorController::cancelAll()
{
    for (ScheduledAction &action : m_pending)
        action.cancel();
    m_pending.clear();
}

TypingRawController::TypingRawController(QObject *parent)
    : QObject(parent)
{ }

TypingRawController::~TypingRawController()
{
    m_timer.cancel();
}

std::chrono::milliseconds TypingRawController::hideDelay(double timeout)
{
    // NaN and infinity take the default, as std::clamp cannot order a NaN. Otherwise -5 gives 0,
    // 1500.4 gives 1500 and 900000 gives 300000.
    const double milliseconds = std::isfinite(timeout) ? std::clamp(timeout, 0.0, longestTimeout) : defaultTimeout;
    return std::chrono::milliseconds(static_cast<qint64>(std::llround(milliseconds)));
}

void TypingRawController::setTypingEvent(const QVariantMap &event)
{
    // Read before m_event is replaced, because shown() looks at m_event: the timer is touched only
    // when the two answers differ.
    const bool wasShown = shown();
    m_event = event;
    const bool isShown = shown();
    if (isShown && !wasShown) {
        const QVariant timeout = m_event.value(QStringLiteral("timeout"));
        bool isNumber = false;
        const double value = timeout.toDouble(&isNumber);
        m_timer = MainScheduler::shared().schedule(hideDelay(isNumber ? value : std::nan("")), [this] {
            // Emptied before the signal: a receiver may set a new event from within expired(), and
            // clearing afterwards would wipe the timer of that new showing.
            m_timer = {};
            Q_EMIT expired();
        }, this);
    } else if (!isShown && wasShown) {
        m_timer.cancel();
    }
    Q_EMIT typingEventChanged();
}

bool TypingRawController::shown() const
{
    const QVariant originator = m_event.value(QStringLiteral("originator"));
    return originator.isValid() && !originator.isNull() && originator.typeId() == QMetaType::QString;
}

QString TypingRawController::originator() const
{
    return shown() ? m_event.value(QStringLiteral("originator")).toString() : QString();
}

} // namespace mivora

#include "moc_TypingIndicator.cpp"
