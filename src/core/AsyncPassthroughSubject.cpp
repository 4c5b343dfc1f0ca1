#include "core/AsyncPassthroughSubject.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

#include <mutex>

namespace mivora::detail {

class ResumeContext
{
public:
    explicit ResumeContext(QObject *target)
        : m_target(target)
    { }

    // Posts `handle`'s resumption to the target's thread; false when the target is gone.
    bool post(std::coroutine_handle<> handle)
    {
        // Held while posting: the target's destruction waits in forget() until the
        // event is queued, and then drops it with the target's other events.
        std::lock_guard lock(m_mutex);
        if (!m_target)
            return false;
        QMetaObject::invokeMethod(
            m_target, [handle] { handle.resume(); }, Qt::QueuedConnection);
        return true;
    }

    // On the target's destruction, in its thread.
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

    bool isFor(const QObject *target)
    {
        std::lock_guard lock(m_mutex);
        return m_target == target;
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
};

void resumeLater(const ResumeContextPtr &context, std::coroutine_handle<> handle)
{
    if (!context || !context->post(handle))
        handle.resume();
}

ResumeContextPtr currentThreadContext()
{
    QObject *target = QAbstractEventDispatcher::instance();
    if (!target)
        target = QCoreApplication::instance();
    if (!target)
        return nullptr;
    // One context per thread and target; a thread's dispatcher may be replaced.
    thread_local ResumeContextPtr current;
    if (current && current->isFor(target))
        return current;
    current = std::make_shared<ResumeContext>(target);
    QObject::connect(target, &QObject::destroyed,
        [weak = std::weak_ptr<ResumeContext>(current)] {
            if (const ResumeContextPtr context = weak.lock())
                context->forget();
        });
    return current;
}

} // namespace mivora::detail
