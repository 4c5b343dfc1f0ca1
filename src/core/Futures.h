#pragma once

#include "core/Export.h"

#include <QFuture>

#include <functional>
#include <type_traits>
#include <utility>

class QObject;

namespace mivora {

namespace detail {
// Calls `done` on the GUI thread once, from the event loop, when `future` has
// ended, unless `context` is gone by then or the future was cancelled or failed.
MIVORA_EXPORT void whenFinished(const QFuture<void> &future, QObject *context, std::function<void()> done);
} // namespace detail

// Hands the future's result to `use` (nothing for a QFuture<void>) on the GUI
// thread once the future ends, always later, from the event loop (never inside
// this call), unless `context` is gone by then; a cancelled or failed future,
// or one that ended without a result, calls nothing. Any thread may finish the
// future. Call on the GUI thread with a `context` that lives there (else this
// logs and nothing is ever called, in every build); what waits for the future
// is owned by `context`. An exception escaping `use` goes to the escaped error
// reporter (reportEscapedError), never into the event loop. `use` is copied.
template<class T, class Use> void whenReady(QFuture<T> future, QObject *context, Use use)
{
    if constexpr (std::is_void_v<T>) {
        detail::whenFinished(future, context, std::move(use));
    } else {
        detail::whenFinished(QFuture<void>(future), context, [future, use = std::move(use)]() mutable {
            if (future.resultCount() > 0)
                use(future.result());
        });
    }
}

} // namespace mivora
