#include "core/AsyncPassthroughSubject.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace mivora::detail {

void resumeLater(QObject *context, std::coroutine_handle<> handle)
{
    if (!context) {
        handle.resume();
        return;
    }
    QMetaObject::invokeMethod(
        context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

QObject *currentThreadContext()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        return dispatcher;
    return QCoreApplication::instance();
}

} // namespace mivora::detail
