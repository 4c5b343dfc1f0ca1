/*
 * Callers push tasks into a mutex-guarded deque, and drain(), posted to the worker thread, runs
 * them in order; m_scheduled keeps a second drain() from being posted meanwhile.
 */
#include "platform/camera/SerialQueue.h"

#include <QMutexLocker>
#include <QObject>
#include <QThread>

namespace mivora {

SerialQueue::SerialQueue(const QString &label)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(label);
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    {
        QMutexLocker lock(&m_mutex);
        m_suspended = 0;
    }
    // Quitting is itself the last task, so those queued earlier run first.
    async([] { QThread::currentThread()->quit(); });
    m_thread->wait();
    delete m_context; // its thread has ended

}

void SerialQueue::async(std::function<void()> task)
{
    QMutexLocker lock(&m_mutex);
    m_tasks.push_back(std::move(task));
    scheduleLocked();
}

void SerialQueue::suspend()
{
    QMutexLocker lock(&m_mutex);
    ++m_suspended;
}

void SerialQueue::resume()
{
    QMutexLocker lock(&m_mutex);
    if (m_suspended > 0)
        --m_suspended;
    scheduleLocked();
}

bool SerialQueue::isSuspended() const
{
    QMutexLocker lock(&m_mutex);
    return m_suspended > 0;
}

void SerialQueue::scheduleLocked()
{
    if (m_scheduled || m_suspended > 0 || m_tasks.empty())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(m_context, [this] { drain(); }, Qt::QueuedConnection);
}

void SerialQueue::drain()
{
    for (;;) {
        std::function<void()> task;
        {
            QMutexLocker lock(&m_mutex);
            if (m_suspended > 0 || m_tasks.empty()) {
                // Cleared under the lock that saw the queue empty or suspended, so a later async()
                // or resume() posts a new drain() and no task is stranded.
                m_scheduled = false;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run without the lock, so a task may itself call async() or suspend().
        task();
    }
}

} // namespace mivora
