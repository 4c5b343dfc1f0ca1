/*
 * Gives callers on any thread a handle to one namespace. Connecting, disconnecting, emitting and
 * acknowledging are packed into closures and queued to the ManagerCore on the socket thread, which
 * does the work. Handlers stay here in m_entries, and take picks those an event reaches. m_mutex
 * guards the entries and the session id; the manager is held weakly, so a request first has to
 * lock it.
 */
#include "platform/socketio/Socket.h"

#include "platform/socketio/ManagerCore_p.h"
#include "platform/socketio/SocketManager.h"

namespace mivora::socketio {

Socket::Socket(std::weak_ptr<SocketManager> manager, QString nsp)
    : m_manager(std::move(manager))
    , m_nsp(std::move(nsp))
{ }

Socket::~Socket() = default;

QString Socket::sid() const
{
    std::lock_guard lock(m_mutex);
    return m_sid;
}

void Socket::setSid(const QString &sid)
{
    std::lock_guard lock(m_mutex);
    m_sid = sid;
}

namespace {

const QString kNoManager = QStringLiteral("the socket's manager is gone");

// Runs `work(*core)` on the socket thread.
template<typename F> void post(detail::ManagerCore *core, F &&work)
{
    // Queued even when the caller is already on the socket thread, so work runs in posting order
    // and not inside the caller. The lambda is mutable so that work can move its captures out.
    QMetaObject::invokeMethod(
        core, [core, work = std::forward<F>(work)]() mutable { work(*core); }, Qt::QueuedConnection);
}

} // namespace

detail::ManagerCore *Socket::core(std::shared_ptr<SocketManager> &manager) const
{
    // The caller's strong reference keeps the manager's destructor, which schedules the core's
    // deletion, from running before the work is posted.
    manager = m_manager.lock();
    return manager ? manager->m_core.data() : nullptr;
}

template<typename F> void Socket::withCore(F &&work)
{
    std::shared_ptr<SocketManager> manager;
    if (detail::ManagerCore *target = core(manager))
        post(target, std::forward<F>(work));
}

void Socket::connect()
{
    // Capturing self keeps the socket alive until the queued call has run, even if the caller
    // drops its last reference.
    withCore([self = shared_from_this()](detail::ManagerCore &core) { core.connectSocket(self); });
}

void Socket::disconnect()
{
    withCore([self = shared_from_this()](detail::ManagerCore &core) { core.disconnectSocket(self); });
}

// The emits check for the manager first: without one, the request still completes, here.
void Socket::emitEvent(const QString &event, Items items, Completion completion)
{
    std::shared_ptr<SocketManager> manager;
    detail::ManagerCore *target = core(manager);
    if (!target) {
        if (completion)
            completion(kNoManager);
        return;
    }
    post(target,
        [self = shared_from_this(), event, items = std::move(items), completion = std::move(completion)](
            detail::ManagerCore &core) mutable {
            core.emitEvent(self, event, std::move(items), std::move(completion), false, {}, {});
        });
}

void Socket::emitWithAck(
    const QString &event, Items items, std::chrono::milliseconds timeout, AckCallback callback)
{
    std::shared_ptr<SocketManager> manager;
    detail::ManagerCore *target = core(manager);
    if (!target) {
        if (callback)
            callback(AckResult::withoutAnswer(AckStatus::failed, kNoManager));
        return;
    }
    post(target,
        [self = shared_from_this(), event, items = std::move(items), timeout, callback = std::move(callback)](
            detail::ManagerCore &core) mutable {
            core.emitEvent(self, event, std::move(items), {}, true, timeout, std::move(callback));
        });
}

void Socket::sendAck(quint64 id, Items items)
{
    withCore([self = shared_from_this(), id, items = std::move(items)](
                 detail::ManagerCore &core) mutable { core.sendAck(self, id, std::move(items)); });
}

HandlerId Socket::add(Entry entry)
{
    // Replaces the empty id that on, once and onAny pass in; the copy below is needed because
    // entry is moved from.
    entry.id = QUuid::createUuid();
    const HandlerId id = entry.id;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    return id;
}

HandlerId Socket::on(const QString &event, Handler handler)
{
    return add(Entry {{}, event, false, std::move(handler), {}});
}

HandlerId Socket::once(const QString &event, Handler handler)
{
    return add(Entry {{}, event, true, std::move(handler), {}});
}

HandlerId Socket::onAny(AnyHandler handler)
{
    return add(Entry {{}, {}, false, {}, std::move(handler)});
}

void Socket::off(const HandlerId &id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.id == id; });
}

void Socket::off(const QString &event)
{
    std::lock_guard lock(m_mutex);
    // Any-event entries have an empty event name, so without the first test an empty name would
    // remove them too.
    std::erase_if(m_entries, [&](const Entry &entry) { return !entry.anyHandler && entry.event == event; });
}

void Socket::removeAllHandlers()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

// Copies the handlers under the lock and returns them, so they can be called after it is released
// and may themselves add or remove handlers. With A and a one-shot B on "message", the first take
// returns both and the second only A.
Socket::Dispatch Socket::take(const QString &event)
{
    Dispatch dispatch;
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->anyHandler) {
            dispatch.anyHandlers.push_back(it->anyHandler);
        } else if (it->event == event) {
            dispatch.handlers.push_back(it->handler);
            if (it->once) {
                // erase already yields the next entry, so the increment below must be skipped.
                it = m_entries.erase(it);
                continue;
            }
        }
        ++it;
    }
    return dispatch;
}

} // namespace mivora::socketio
