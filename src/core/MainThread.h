#pragma once

#include "core/Export.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>

namespace mivora {

// Runs `body` once on the GUI thread, later (never inside this call), in the
// order of submission. Any thread; returns at once. Work submitted before the
// application object exists waits for it and runs first once it does (work
// submitted after an application object is gone waits for the next one). An
// exception that escapes `body` goes to the escaped error reporter, never into
// the event loop.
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
// exception that escapes it goes to the escaped error reporter and no further.
// Any thread; returns at once.
MIVORA_EXPORT void asyncOnMainActor(std::function<QCoro::Task<>()> body);

// Whether the caller runs on the GUI thread (false before an application
// object exists). Any thread.
MIVORA_EXPORT bool isGuiThread();

// Awaited in a coroutine: the coroutine goes on on the GUI thread (at once
// when it is there already; else on a later turn of the GUI thread).
struct ToGuiThread
{
    bool await_ready() const noexcept { return isGuiThread(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        runOnMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

// Receives the exceptions that escape work run through runOnMain or
// asyncOnMainActor, with a line that says where they escaped; called on the
// GUI thread. The logging layer installs one that writes to the global
// logger; until then (or after an empty one is set) they go to "mivora.core".
using EscapedErrorReporter = std::function<void(const QString &message, std::exception_ptr error)>;
MIVORA_EXPORT void setEscapedErrorReporter(EscapedErrorReporter reporter);
// Hands an escaped exception to the reporter. Never throws.
MIVORA_EXPORT void reportEscapedError(const QString &message, std::exception_ptr error) noexcept;

} // namespace mivora
