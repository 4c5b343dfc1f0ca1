/*
 * Keeps delayed actions in a map sorted by deadline and then id, with a second map from id to that
 * key so a handle can find its entry. One single-shot timer waits for the earliest deadline; its
 * timeout runs what is due and arms it again. Under the manual clock rearm() does nothing and
 * advance() drives runDue() instead.
 */
#include "ui/MainScheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace mivora {

namespace {
MainScheduler::Clock steadyNow()
{
    return std::chrono::duration_cast<MainScheduler::Clock>(
        std::chrono::steady_clock::now().time_since_epoch());
}
} // namespace

void ScheduledAction::cancel()
{
    if (m_scheduler)
        m_scheduler->cancel(m_id);
}

bool ScheduledAction::isPending() const
{
    return m_scheduler && m_scheduler->isPending(m_id);
}

MainScheduler &MainScheduler::shared()
{
    static MainScheduler *instance = [] {
        auto *scheduler = new MainScheduler;
        if (QCoreApplication *app = QCoreApplication::instance())
            scheduler->moveToThread(app->thread());
        return scheduler;
    }();
    return *instance;
}

MainScheduler::MainScheduler(QObject *parent)
    : QObject(parent)
    , m_realOffset(steadyNow())
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        runDue(now());
        rearm();
    });
}

MainScheduler::~MainScheduler() = default;

MainScheduler::Clock MainScheduler::now() const
{
    return m_manual ? m_manualNow : steadyNow() - m_realOffset;
}

ScheduledAction MainScheduler::schedule(Clock delay, std::function<void()> action, const QObject *context)
{
    const quint64 id = m_nextId++;
    const Key key {now() + std::max(delay, Clock {0}), id};
    m_actions.emplace(key, Entry {id, std::move(action), context, context != nullptr});
    m_keys.emplace(id, key);
    rearm();
    return ScheduledAction(this, id);
}

void MainScheduler::cancel(quint64 id)
{
    const auto it = m_keys.find(id);
    if (it == m_keys.end())
        return;
    m_actions.erase(it->second);
    m_keys.erase(it);
    rearm();
}

bool MainScheduler::isPending(quint64 id) const
{
    return m_keys.contains(id);
}

void MainScheduler::useManualClock()
{
    if (m_manual)
        return;
    m_manualNow = now();
    m_manual = true;
    m_timer->stop();
}

void MainScheduler::useRealClock()
{
    if (!m_manual)
        return;
    // Lets now() go on from the manual time: at steady time 9000 and manual time 4200 the offset
    // becomes 4800, and 9000 - 4800 is 4200 again.
    m_realOffset = steadyNow() - m_manualNow;
    m_manual = false;
    rearm();
}

void MainScheduler::advance(Clock step)
{
    if (!m_manual)
        return;
    const Clock target = m_manualNow + std::max(step, Clock {0});
    while (!m_actions.empty() && m_actions.begin()->first.first <= target) {
        // Time stops at each deadline before its action runs: in advance(200) from 0, an action at
        // 100 that schedules another 50 later gives it deadline 150, which this loop still
        // reaches. The max keeps an overdue entry from turning time back.
        m_manualNow = std::max(m_manualNow, m_actions.begin()->first.first);
        runDue(m_manualNow);
    }
    m_manualNow = target;
}

void MainScheduler::runDue(Clock until)
{
    // One at a time: an action may schedule or cancel others.
    while (!m_actions.empty() && m_actions.begin()->first.first <= until) {
        // The entry leaves both maps before its action runs, so cancelling its own handle there
        // does nothing, while the extracted node keeps the function alive during the call.
        auto node = m_actions.extract(m_actions.begin());
        m_keys.erase(node.mapped().id);
        Entry &entry = node.mapped();
        if (entry.hasContext && !entry.context)
            continue;
        if (entry.action)
            entry.action();
    }
}

void MainScheduler::rearm()
{
    if (m_manual)
        return;
    if (m_actions.empty()) {
        m_timer->stop();
        return;
    }
    // QTimer takes an int of milliseconds: a farther deadline is approached in steps.
    const Clock longest {std::numeric_limits<int>::max()};
    // An overdue deadline gives a wait of zero, so its action still runs from the event loop.
    const Clock wait = std::clamp(m_actions.begin()->first.first - now(), Clock {0}, longest);
    m_timer->start(wait);
}

} // namespace mivora

#include "moc_MainScheduler.cpp"
