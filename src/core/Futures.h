#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace mivora {

// Hands the future's result to `use` (nothing for a QFuture<void>) on the GUI
// thread once the future ends (inside this call when it has ended already),
// unless `context` is gone by then; a cancelled or failed future calls nothing.
// Call on the GUI thread. The continuation is bound to the application object,
// which outlives the work (Qt asserts when a continuation's own context dies
// before its future ends); `context` is only looked at on the GUI thread.
template<class T, class Use> void whenReady(QFuture<T> future, QObject *context, Use use)
{
    if constexpr (std::is_void_v<T>) {
        future.then(
            QCoreApplication::instance(), [context = QPointer(context), use = std::move(use)]() mutable {
                if (context)
                    use();
            });
    } else {
        future.then(QCoreApplication::instance(),
            [context = QPointer(context), use = std::move(use)](const T &value) mutable {
                if (context)
                    use(value);
            });
    }
}

} // namespace mivora
