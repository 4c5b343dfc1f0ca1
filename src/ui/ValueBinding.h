#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mivora {

// A two-way reference to a value that lives elsewhere: reading calls the getter,
// writing the setter. Copies refer to the same value. Thread: the owner's.
template<typename T> class ValueBinding
{
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T &)>;

    ValueBinding(Getter get, Setter set)
        : m_get(std::move(get))
        , m_set(std::move(set))
        , m_tag(std::make_shared<char>())
    { }

    // A binding over a variable the caller keeps alive.
    static ValueBinding of(T &storage)
    {
        ValueBinding binding([&storage] { return storage; }, [&storage](const T &value) { storage = value; });
        binding.m_identity = &storage;
        return binding;
    }
    // A binding that always reads `value`; writes go nowhere.
    static ValueBinding constant(T value)
    {
        return ValueBinding([value] { return value; }, [](const T &) {});
    }

    T value() const { return m_get(); }
    void setValue(const T &value) const { m_set(value); }

    // What the binding refers to: the variable of of(), else a tag its copies
    // share. Bindings with one identity write one value.
    const void *identity() const { return m_identity ? m_identity : m_tag.get(); }

    // For a binding to an optional value: a binding to the plain value that
    // reads `fallback` (copied now) while the source holds nothing, and writes
    // every value into the source, also while it holds nothing. It never
    // writes "nothing".
    template<typename U = T>
    requires requires(U u)
    {
        typename U::value_type;
        u.has_value();
    }
    ValueBinding<typename U::value_type> unwrapped(typename U::value_type fallback) const
    {
        using Wrapped = typename U::value_type;
        const ValueBinding source = *this;
        return ValueBinding<Wrapped>([source, fallback] { return source.value().value_or(fallback); },
            [source](const Wrapped &value) { source.setValue(U(value)); });
    }

private:
    Getter m_get;
    Setter m_set;
    std::shared_ptr<char> m_tag;
    const void *m_identity = nullptr;
};

// The same as source.unwrapped(fallback).
template<typename T> ValueBinding<T> OptionalBinding(const ValueBinding<std::optional<T>> &source, T fallback)
{
    return source.unwrapped(std::move(fallback));
}

} // namespace mivora
