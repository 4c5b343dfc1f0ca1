#include "platform/socketio/SocketActor.h"

#include <QCoreApplication>

namespace mivora {

namespace {
SocketActor *s_instance = nullptr;
} // namespace

SocketActor &SocketActor::shared()
{
    static SocketActor *instance = [] {
        s_instance = new SocketActor;
        qAddPostRoutine(&SocketActor::stop);
        return s_instance;
    }();
    return *instance;
}

SocketActor::SocketActor()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("SocketActor"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

void SocketActor::post(std::function<void()> work) const
{
    if (!m_context)
        return; // stopped: the application is going away
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

// Runs while the application object is destroyed: the thread ends, and what
// still lives on it goes with its context object.
void SocketActor::stop()
{
    if (!s_instance || !s_instance->m_thread->isRunning())
        return;
    s_instance->m_thread->quit();
    s_instance->m_thread->wait();
    delete s_instance->m_context;
    s_instance->m_context = nullptr;
}

} // namespace mivora
