#pragma once

#include "core/AsyncPassthroughSubject.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mivora {

namespace detail {

template<typename T> struct WhenAllState
{
    std::mutex mutex;
    QList<T> results;
    std::exception_ptr error;
    size_t remaining = 0;
    std::coroutine_handle<> waiter;
    ResumeContextPtr waiterContext; // the waiter's thread
};

template<typename T> QCoro::Task<> collectInto(QCoro::Task<T> task, std::shared_ptr<WhenAllState<T>> state)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    std::coroutine_handle<> waiter;
    ResumeContextPtr waiterContext;
    {
        std::lock_guard lock(state->mutex);
        if (value)
            state->results.append(std::move(*value));
        else if (!state->error)
            state->error = error;
        if (--state->remaining == 0) {
            waiter = std::exchange(state->waiter, {});
            waiterContext = std::move(state->waiterContext);
        }
    }
    // The waiter owns the state from here on: resuming it may end it.
    state.reset();
    if (waiter && waiterContext == currentThreadContext())
        waiter.resume();
    else if (waiter)
        // Finished on another thread: the waiter goes on on its own thread,
        // and not before it has fully suspended.
        resumeLater(waiterContext, waiter);
}

// Holds no ownership, so nothing of it needs destroying across the suspension.
template<typename T> struct WhenAllDone
{
    WhenAllState<T> *state;
    bool await_ready()
    {
        std::lock_guard lock(state->mutex);
        return state->remaining == 0;
    }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::lock_guard lock(state->mutex);
        if (state->remaining == 0)
            return false;
        state->waiter = handle;
        state->waiterContext = currentThreadContext();
        return true;
    }
    void await_resume() { }
};

} // namespace detail

// Waits for every one of the running `tasks` and gives their values in the
// order in which the tasks finished. When a task fails, the first failure (in
// order of finishing) is rethrown, but only after every task has finished; no
// task is cancelled. An empty list gives an empty list at once. The tasks may
// finish on other threads; the caller goes on on the thread where it awaited
// (which then needs an event loop).
template<typename T> QCoro::Task<QList<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    // The frame owns the state; each collector shares it until it has reported.
    const auto state = std::make_shared<detail::WhenAllState<T>>();
    state->remaining = tasks.size();
    for (QCoro::Task<T> &task : tasks) {
        // Runs on by itself; it reports into the shared state.
        detail::collectInto(std::move(task), state);
    }
    // A named awaiter: no temporary whose lifetime spans the suspension.
    detail::WhenAllDone<T> done {state.get()};
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->results);
}

} // namespace mivora
