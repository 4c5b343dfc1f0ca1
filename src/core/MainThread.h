#pragma once

#include "core/Export.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace mivora {

// Runs `body` once on the GUI thread, later (never inside this call), in the
// order of submission. Any thread; returns at once. Dropped when there is no
// application object.
MIVORA_EXPORT void runOnMain(std::function<void()> body);

// The same: the GUI thread is the main queue and the main actor here.
inline void runOnMainQueue(std::function<void()> body)
{
    runOnMain(std::move(body));
}
inline void runOnMainActor(std::function<void()> body)
{
    runOnMain(std::move(body));
}

// Starts the coroutine `body` on the GUI thread, later; nobody awaits it. An
// exception that escapes it is logged ("mivora.core") and goes no further.
// Any thread; returns at once.
MIVORA_EXPORT void asyncOnMainActor(std::function<QCoro::Task<>()> body);

} // namespace mivora
