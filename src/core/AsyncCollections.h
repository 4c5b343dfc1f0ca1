#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>
#include <type_traits>
#include <utility>

// Coroutine helpers on lists. They keep no state and take no lock.
namespace mivora {

namespace detail {
template<typename Task> struct TaskValue;
template<typename R> struct TaskValue<QCoro::Task<R>>
{
    using type = R;
};
template<typename R> struct OptionalValue;
template<typename R> struct OptionalValue<std::optional<R>>
{
    using type = R;
};
} // namespace detail

// Maps each element through the coroutine `transform`, one at a time in list
// order (the next starts when the previous has finished). The first exception
// is rethrown and the results gathered so far are dropped.
template<typename T, typename F>
auto asyncMap(QList<T> items, F transform)
    -> QCoro::Task<QList<typename detail::TaskValue<std::invoke_result_t<F &, const T &>>::type>>
{
    QList<typename detail::TaskValue<std::invoke_result_t<F &, const T &>>::type> results;
    results.reserve(items.size());
    for (const T &item : std::as_const(items))
        results.append(co_await transform(item));
    co_return results;
}

// As asyncMap, for a transform that yields an optional value; absent results
// are dropped.
template<typename T, typename F>
auto asyncCompactMap(QList<T> items, F transform) -> QCoro::Task<QList<typename detail::OptionalValue<
    typename detail::TaskValue<std::invoke_result_t<F &, const T &>>::type>::type>>
{
    QList<typename detail::OptionalValue<
        typename detail::TaskValue<std::invoke_result_t<F &, const T &>>::type>::type>
        results;
    for (const T &item : std::as_const(items)) {
        auto result = co_await transform(item);
        if (result)
            results.append(std::move(*result));
    }
    co_return results;
}

} // namespace mivora
