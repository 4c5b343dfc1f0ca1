#pragma once

#include "core/Export.h"

#include <QMutex>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QThread;
class QObject;

namespace mivora {

// A serial queue on a thread of its own (with an event loop, so QObjects made
// by its tasks work there). Tasks run one at a time in the order given. While
// suspended (suspend() more often than resume()), no task starts. Destroying
// the queue runs the tasks still queued, suspended or not, then ends the
// thread. Any thread.
class MIVORA_EXPORT SerialQueue
{
public:
    explicit SerialQueue(const QString &label);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> task);
    void suspend();
    void resume();
    bool isSuspended() const;
    QThread *thread() const { return m_thread.get(); }

private:
    void drain();
    void scheduleLocked();

    mutable QMutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    int m_suspended = 0;
    bool m_scheduled = false;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
};

} // namespace mivora
