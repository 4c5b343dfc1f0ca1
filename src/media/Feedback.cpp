/*
 * Composes feedbacks and starts them on the GUI thread. combined() and delay() wrap copies of an
 * AnyFeedback in a pair or a delay, so a composition is a tree, and perform() runs down it with
 * copies of one CancellationToken. play() cancels the play still pending and adds a delay, while
 * detail::startFeedback() starts a feedback with a token of its own.
 */
#include "media/Feedback.h"

#include "core/Console.h"
#include "core/MainThread.h"
#include "session/Glyphs_p.h"
#include "ui/MainScheduler.h"

#include <coroutine>
#include <limits>

namespace mivora {

namespace {

// Resumes the awaiting coroutine `delay` from now on the shared scheduler.
struct SchedulerSleep
{
    std::chrono::milliseconds delay;
    // Suspends even for a delay of 0, so the rest of the coroutine runs from the scheduler's
    // callback and not inline.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        MainScheduler::shared().schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

std::chrono::milliseconds delayOf(double seconds)
{
    // 2^64 nanoseconds: the longest delay the platform's sleep holds.
    constexpr double longest = 18446744073.709551615;
    // NaN and negative values leave before the cast, and the cut to `longest` keeps the product
    // within qint64. 1.5 gives 1500 ms, and a fraction of a millisecond is dropped.
    if (std::isnan(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<qint64>(std::min(seconds, longest) * 1000));
}

class FeedbackPair : public Feedback
{
public:
    FeedbackPair(AnyFeedback content, AnyFeedback modifier)
        : m_content(std::move(content))
        , m_modifier(std::move(modifier))
    { }
    QCoro::Task<> perform(CancellationToken token) const override
    {
        // A static coroutine taking copies owns what it plays. A member coroutine would hold only
        // `this`, which may be destroyed while it is suspended.
        return run(m_content, m_modifier, std::move(token));
    }

private:
    static QCoro::Task<> run(AnyFeedback content, AnyFeedback modifier, CancellationToken token)
    {
        // Tasks start at once: both run before either is awaited.
        QCoro::Task<> first = content.perform(token);
        QCoro::Task<> second = modifier.perform(token);
        // The order of the awaits does not add up the times: with parts of 0.2 s and 1 s, the
        // first await ends at 0.2 s and the second at 1 s.
        co_await std::move(first);
        co_await std::move(second);
    }

    AnyFeedback m_content;
    AnyFeedback m_modifier;
};

class DelayedFeedback : public Feedback
{
public:
    DelayedFeedback(double duration, AnyFeedback wrapped)
        : m_duration(duration)
        , m_wrapped(std::move(wrapped))
    { }
    QCoro::Task<> perform(CancellationToken token) const override
    {
        return run(delayOf(m_duration), m_wrapped, std::move(token));
    }

private:
    static QCoro::Task<> run(std::chrono::milliseconds delay, AnyFeedback wrapped, CancellationToken token)
    {
        co_await ToGuiThread();
        const SchedulerSleep sleep {delay};
        // Cancelling does not shorten this wait. The coroutine wakes at its time and only then
        // looks at the token.
        co_await sleep;
        if (token.isCancelled())
            co_return;
        QCoro::Task<> playing = wrapped.perform(token);
        co_await std::move(playing);
    }

    double m_duration;
    AnyFeedback m_wrapped;
};

// The shared pointer is taken by value, so the wrapped feedback outlives the AnyFeedback that
// started it.
QCoro::Task<> performWrapped(std::shared_ptr<const Feedback> wrapped, CancellationToken token)
{
    if (!wrapped)
        co_return;
    co_await ToGuiThread();
    QCoro::Task<> playing = wrapped->perform(std::move(token));
    co_await std::move(playing);
}

// The token of the sound play() started last, while it may still be pending.
CancellationToken &pendingPlay()
{
    // Needs no lock, because play() reaches it only after its check for the GUI thread.
    static CancellationToken token;
    return token;
}

QCoro::Task<> playLater(AnyFeedback feedback, CancellationToken token)
{
    if (token.isCancelled()) {
        console::debugPrint(glyphs::of(0x100A85) + QStringLiteral(" New message sound cancelled"));
        co_return;
    }
    console::debugPrint(glyphs::of(0x100423) + QStringLiteral(" New Message playing "));
    QCoro::Task<> playing = feedback.delay(0.666).perform(token);
    co_await std::move(playing);
}

} // namespace

Feedback::~Feedback() = default;

AnyFeedback::AnyFeedback(std::shared_ptr<const Feedback> wrapped)
    : m_wrapped(std::move(wrapped))
{ }

QCoro::Task<> AnyFeedback::perform(CancellationToken token) const
{
    return performWrapped(m_wrapped, std::move(token));
}

AnyFeedback AnyFeedback::combined(const AnyFeedback &other) const
{
    return AnyFeedback(FeedbackPair(*this, other));
}

AnyFeedback AnyFeedback::delay(double seconds) const
{
    return AnyFeedback(DelayedFeedback(seconds, *this));
}

void AnyFeedback::play() const
{
    if (!isGuiThread()) {
        // Captures a copy, since the caller's object may be gone when the GUI thread gets to it.
        runOnMain([feedback = *this] { feedback.play(); });
        return;
    }
    // Cancel before replacing: once the new token is assigned, the earlier play can no longer be
    // reached from here.
    pendingPlay().cancel();
    pendingPlay() = CancellationToken();
    const CancellationToken token = pendingPlay();
    const AnyFeedback feedback = *this;
    asyncOnMainActor([feedback, token] { return playLater(feedback, token); });
}

void detail::startFeedback(const AnyFeedback &feedback)
{
    // The token made here is not stored in pendingPlay(), so a later play() leaves this feedback
    // alone.
    asyncOnMainActor([feedback] { return feedback.perform({}); });
}

} // namespace mivora

#include "moc_Feedback.cpp"
