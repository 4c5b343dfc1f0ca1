#pragma once

#include "core/Export.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace mivora {

// The one socket thread: every Socket.IO manager lives and decodes its
// traffic here. Started on first use; stopped when the application object is
// destroyed. Safe to use from any thread.
class MIVORA_EXPORT SocketActor
{
public:
    static SocketActor &shared();

    QThread *thread() const { return m_thread; }
    // An object living on the socket thread, for queued calls and connections.
    QObject *context() const { return m_context; }
    bool isCurrentThread() const { return QThread::currentThread() == m_thread; }

    // Runs `work` on the socket thread, after work posted earlier.
    void post(std::function<void()> work) const;

private:
    SocketActor();
    static void stop();

    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};

} // namespace mivora
