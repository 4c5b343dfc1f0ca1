#pragma once

#include "core/Export.h"

#include <QList>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace mivora {

namespace detail {
// Where a suspended coroutine goes on: the event dispatcher of the thread that
// suspended (or the application object), watched, so that one that is gone
// (its thread ended) is never posted to.
class ResumeContext;
using ResumeContextPtr = std::shared_ptr<ResumeContext>;
// Resumes `handle` later on the thread of `context`, or at once when there is
// none or it is gone.
MIVORA_EXPORT void resumeLater(const ResumeContextPtr &context, std::coroutine_handle<> handle);
// The context of the current thread (the same object for every call on one thread).
MIVORA_EXPORT ResumeContextPtr currentThreadContext();
} // namespace detail

// Broadcasts values to any number of asynchronous listeners. Every stream made
// by notifications() receives, in order, each value sent after it was made;
// finish() ends every stream made so far (each first drains what it holds);
// the subject keeps no current value and replays nothing. The buffers have no
// limit. Any thread may send; a listener is resumed on the thread where it
// awaits (which needs an event loop).
//
//     auto stream = subject.notifications();
//     while (const auto value = co_await stream.next()) { ... }
template<typename Element> class AsyncPassthroughSubject
{
    struct Wakeup
    {
        detail::ResumeContextPtr context;
        std::coroutine_handle<> handle;
        void operator()() const
        {
            if (handle)
                detail::resumeLater(context, handle);
        }
    };

    struct Listener
    {
        std::mutex mutex;
        std::deque<Element> buffer;
        bool ended = false; // finished by the subject or closed by the listener
        std::coroutine_handle<> waiter;
        detail::ResumeContextPtr context;

        // Call with the mutex held: takes the suspended listener, if any, to be
        // resumed once no lock is held.
        Wakeup take() { return {std::exchange(context, nullptr), std::exchange(waiter, {})}; }
    };

public:
    // One listener's view: a stream of values that ends once.
    class Stream
    {
    public:
        Stream(Stream &&) noexcept = default;
        Stream &operator=(Stream &&other) noexcept
        {
            if (this != &other) {
                close();
                m_listener = std::move(other.m_listener);
            }
            return *this;
        }
        ~Stream() { close(); }

        struct Next
        {
            std::shared_ptr<Listener> listener;
            bool await_ready()
            {
                std::lock_guard lock(listener->mutex);
                return !listener->buffer.empty() || listener->ended;
            }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                std::lock_guard lock(listener->mutex);
                if (!listener->buffer.empty() || listener->ended)
                    return false;
                listener->waiter = handle;
                listener->context = detail::currentThreadContext();
                return true;
            }
            std::optional<Element> await_resume()
            {
                std::lock_guard lock(listener->mutex);
                if (listener->buffer.empty())
                    return std::nullopt;
                Element value = std::move(listener->buffer.front());
                listener->buffer.pop_front();
                return value;
            }
        };

        // Awaits the next value; nothing once the stream has ended and its
        // buffered values are taken.
        Next next() { return Next {m_listener}; }

        // Stops listening: the stream ends and later values are not kept.
        void close()
        {
            if (!m_listener)
                return;
            Wakeup wakeup;
            {
                std::lock_guard lock(m_listener->mutex);
                m_listener->ended = true;
                m_listener->buffer.clear();
                wakeup = m_listener->take();
            }
            wakeup();
        }

    private:
        friend class AsyncPassthroughSubject;
        explicit Stream(std::shared_ptr<Listener> listener)
            : m_listener(std::move(listener))
        { }
        std::shared_ptr<Listener> m_listener;
    };

    AsyncPassthroughSubject() = default;
    AsyncPassthroughSubject(const AsyncPassthroughSubject &) = delete;
    AsyncPassthroughSubject &operator=(const AsyncPassthroughSubject &) = delete;
    // Ends every registered stream.
    ~AsyncPassthroughSubject() { finish(); }

    // A new stream, registered before this returns.
    Stream notifications()
    {
        auto listener = std::make_shared<Listener>();
        std::lock_guard lock(m_mutex);
        m_listeners.append(listener);
        return Stream(listener);
    }

    // Hands `value` to every registered stream; returns without waiting for
    // any listener. Streams that stopped listening are dropped here.
    void send(const Element &value)
    {
        QList<Wakeup> wakeups;
        {
            std::lock_guard lock(m_mutex);
            m_listeners.removeIf([&](const std::shared_ptr<Listener> &listener) {
                std::lock_guard inner(listener->mutex);
                if (listener->ended)
                    return true;
                listener->buffer.push_back(value);
                wakeups.append(listener->take());
                return false;
            });
        }
        for (const Wakeup &wakeup : wakeups)
            wakeup();
    }

    // Ends every registered stream (after the values it holds) and forgets
    // them; the subject stays usable for streams made later.
    void finish()
    {
        QList<std::shared_ptr<Listener>> listeners;
        {
            std::lock_guard lock(m_mutex);
            listeners.swap(m_listeners);
        }
        for (const auto &listener : listeners) {
            Wakeup wakeup;
            {
                std::lock_guard lock(listener->mutex);
                listener->ended = true;
                wakeup = listener->take();
            }
            wakeup();
        }
    }

private:
    std::mutex m_mutex;
    QList<std::shared_ptr<Listener>> m_listeners;
};

} // namespace mivora
