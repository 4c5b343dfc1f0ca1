#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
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
    {
        std::lock_guard lock(state->mutex);
        if (value)
            state->results.append(std::move(*value));
        else if (!state->error)
            state->error = error;
        if (--state->remaining == 0)
            waiter = std::exchange(state->waiter, {});
    }
    if (waiter)
        waiter.resume();
}

template<typename T> struct WhenAllDone
{
    std::shared_ptr<WhenAllState<T>> state;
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
        return true;
    }
    void await_resume() { }
};

} // namespace detail

// Waits for every one of the running `tasks` and gives their values in the
// order in which the tasks finished. When a task fails, the first failure (in
// order of finishing) is rethrown, but only after every task has finished; no
// task is cancelled. An empty list gives an empty list at once.
template<typename T> QCoro::Task<QList<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    auto state = std::make_shared<detail::WhenAllState<T>>();
    state->remaining = tasks.size();
    for (QCoro::Task<T> &task : tasks) {
        // Runs on by itself; it reports into the shared state.
        detail::collectInto(std::move(task), state);
    }
    co_await detail::WhenAllDone<T> {state};
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->results);
}

} // namespace mivora
