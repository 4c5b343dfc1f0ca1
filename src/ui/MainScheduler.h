#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace mivora {

class MainScheduler;

// Handle of one scheduled action: cancels it before it runs. Copies share the
// action; dropping every handle does not cancel it. GUI thread only.
class MIVORA_EXPORT ScheduledAction
{
public:
    ScheduledAction() = default;
    // The action will not run (nothing happens when it already ran or was cancelled).
    void cancel();
    // Whether it is still waiting to run.
    bool isPending() const;

private:
    friend class MainScheduler;
    ScheduledAction(QPointer<MainScheduler> scheduler, quint64 id)
        : m_scheduler(std::move(scheduler))
        , m_id(id)
    { }
    QPointer<MainScheduler> m_scheduler;
    quint64 m_id = 0;
};

// Delayed one-shot actions on the GUI thread (the main queue's asyncAfter).
// Actions run in deadline order, those with one deadline in scheduling order.
// Tests switch the shared scheduler to a manual clock and move time on by hand:
//
//     MainScheduler::shared().useManualClock();
//     ... schedule ...
//     MainScheduler::shared().advance(4200ms);   // runs what falls due, in order
//
// GUI thread only.
class MIVORA_EXPORT MainScheduler : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::milliseconds;

    // The scheduler everything in the library uses; lives for the process.
    static MainScheduler &shared();

    explicit MainScheduler(QObject *parent = nullptr);
    ~MainScheduler() override;

    // Runs `action` `delay` from now (never inside this call). With a
    // `context`, the action is dropped once the context is destroyed.
    ScheduledAction schedule(Clock delay, std::function<void()> action, const QObject *context = nullptr);

    // Time since this scheduler's clock started (the manual clock starts at 0).
    Clock now() const;

    // Stops the real clock: from now on time only moves with advance(). The
    // actions already waiting keep their distance from now.
    void useManualClock();
    // Back to the real clock, keeping every action's remaining delay.
    void useRealClock();
    bool isManual() const { return m_manual; }
    // Manual clock: moves time on by `step`, running each action that falls due
    // (also actions scheduled meanwhile) at its own deadline, in order.
    void advance(Clock step);

    // Actions still waiting.
    int pendingCount() const { return static_cast<int>(m_actions.size()); }

private:
    friend class ScheduledAction;
    struct Entry
    {
        quint64 id;
        std::function<void()> action;
        QPointer<const QObject> context;
        bool hasContext;
    };
    using Key = std::pair<Clock, quint64>; // deadline, then scheduling order

    void cancel(quint64 id);
    bool isPending(quint64 id) const;
    void runDue(Clock until);
    void rearm();

    std::map<Key, Entry> m_actions;
    std::map<quint64, Key> m_keys;
    quint64 m_nextId = 1;
    bool m_manual = false;
    Clock m_manualNow {0};
    Clock m_realOffset {0}; // real time minus the scheduler's time, when real
    QTimer *m_timer;
};

} // namespace mivora
