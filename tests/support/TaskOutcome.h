#pragma once

#include "support/Wait.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace mivora::test {

// What a coroutine gave: its value or its exception, once it is done.
template<class T> struct TaskOutcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

namespace detail {
template<class T> QCoro::Task<> captureTask(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// Lets `task` run on (it keeps running when the returned outcome is not
// waited for).
template<class T> std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::captureTask(std::move(task), outcome);
    return outcome;
}

// Spins the event loop until `task` is done (or `timeout` passes).
template<class T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    const std::shared_ptr<TaskOutcome<T>> outcome = startTask(std::move(task));
    waitUntil([&] { return outcome->done; }, timeout);
    return *outcome;
}

// The outcome's exception when it is an E.
template<class E, class T> std::optional<E> errorOf(const TaskOutcome<T> &outcome)
{
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace mivora::test
