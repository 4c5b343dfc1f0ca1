/*
 * Answers reverse geocoding lookups without a service: the desktop version fails at once, the fake
 * replays a set answer. Each fake lookup is recorded first, then either answers directly or parks
 * its coroutine handle in the shared state until releaseAll() resumes it.
 */
#include "platform/geocoding/Geocoder.h"

#include <coroutine>
#include <utility>

namespace mivora {

Geocoder::~Geocoder() = default;

QCoro::Task<std::optional<QList<Placemark>>> DesktopGeocoder::reverseGeocodedPlacemarks(double, double, QLocale)
{
    co_return std::nullopt;
}

struct FakeGeocoder::State
{
    QList<Lookup> lookups;
    std::optional<QList<Placemark>> answer;
    bool holding = false;
    QList<std::coroutine_handle<>> held;
};

namespace {

// Suspends a lookup until the fake releases it.
struct HeldLookup
{
    std::shared_ptr<FakeGeocoder::State> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { state->held.append(handle); }
    void await_resume() const noexcept { }
};

} // namespace

FakeGeocoder::FakeGeocoder()
    : m_state(std::make_shared<State>())
{ }

// Held lookups are dropped, not resumed: their callers may be gone by now.
FakeGeocoder::~FakeGeocoder() = default;

void FakeGeocoder::setAnswer(std::optional<QList<Placemark>> answer)
{
    m_state->answer = std::move(answer);
}

void FakeGeocoder::setHolding(bool holding)
{
    m_state->holding = holding;
}

void FakeGeocoder::releaseAll()
{
    // The list is emptied before anything resumes: a resumed caller may start another held lookup,
    // which then joins the new list and waits for the next release.
    const QList<std::coroutine_handle<>> held = std::exchange(m_state->held, {});
    for (const std::coroutine_handle<> &handle : held)
        handle.resume();
}

int FakeGeocoder::heldCount() const
{
    return int(m_state->held.size());
}

QList<FakeGeocoder::Lookup> FakeGeocoder::lookups() const
{
    return m_state->lookups;
}

QCoro::Task<std::optional<QList<Placemark>>> FakeGeocoder::reverseGeocodedPlacemarks(
    double latitude, double longitude, QLocale locale)
{
    // This copy lives in the coroutine frame, so a suspended lookup does not depend on the fake's
    // own member.
    const std::shared_ptr<State> state = m_state;
    state->lookups.append(Lookup {latitude, longitude, locale.name()});
    if (state->holding) {
        // Named: GCC 12 destroys a temporary awaiter twice.
        const HeldLookup held {state};
        co_await held;
    }
    // Read after the wait, so an answer set while the lookup was held is the one returned.
    co_return state->answer;
}

} // namespace mivora
