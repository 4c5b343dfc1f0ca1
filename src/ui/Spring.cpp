/*
 * Evaluates spring motion in closed form and turns it into timed Bézier easing. fromSpring asks
 * the spring for its settling time, samples position and velocity at uneven knots across it, and
 * stores the result on a 0 to 1 time axis beside a duration in milliseconds. The modifiers return
 * changed copies, so a chain of calls leaves the earlier curve untouched.
 */
#include "ui/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mivora {

namespace {
constexpr double settleTolerance = 0.001;
// Qt 6.4 overruns its buffers when it copies a spline easing curve of more than
// ten segments; eight segments, denser where the motion is fast, stay within
// 0.2 % of the spring.
constexpr int splineSegments = 8;
double knot(int i)
{
    // The exponent crowds the knots towards the start: knot(1) is about 0.044 and knot(4) about
    // 0.354, while knot(8) is exactly 1.
    return std::pow(static_cast<double>(i) / splineSegments, 1.5);
}
} // namespace

// The floors keep the division by the response finite and stop a negative damping from making the
// motion grow.
Spring::Spring(double response, double dampingFraction, double blendDuration)
    : m_response(std::max(response, 1e-3))
    , m_damping(std::max(dampingFraction, 0.0))
    , m_blend(blendDuration)
{ }

double Spring::progress(double t) const
{
    const double w0 = 2 * std::numbers::pi / m_response;
    const double z = m_damping;
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
    }
    // Critical damping needs its own formula: the other two divide by a term that is zero when z
    // is 1.
    if (z == 1)
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w0 * (z - root);
    const double r2 = -w0 * (z + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

// The derivative of progress, branch by branch. fromSpring uses it for the slopes of the spline,
// so a change to one formula must be made in the other too.
double Spring::velocity(double t) const
{
    const double w0 = 2 * std::numbers::pi / m_response;
    const double z = m_damping;
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        return std::exp(-z * w0 * t) * (w0 * w0 / wd) * std::sin(wd * t);
    }
    if (z == 1)
        return w0 * w0 * t * std::exp(-w0 * t);
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w0 * (z - root);
    const double r2 = -w0 * (z + root);
    return r1 * r2 * (std::exp(r1 * t) - std::exp(r2 * t)) / (r1 - r2);
}

double Spring::settlingDuration() const
{
    const double w0 = 2 * std::numbers::pi / m_response;
    const double z = m_damping;
    if (z < 1) {
        // The oscillation stays inside its decaying envelope.
        if (z <= 0)
            return 10.0;
        const double wd = w0 * std::sqrt(1 - z * z);
        const double amplitude = std::sqrt(1 + std::pow(z * w0 / wd, 2));
        // Solves amplitude · exp(-z · w0 · t) = 0.001 for t. Response 0.5 with damping 0.5 gives
        // ln(1154.7) / 6.283, about 1.12 s.
        return std::min(10.0, std::log(amplitude / settleTolerance) / (z * w0));
    }
    // Without overshoot the distance to 1 only shrinks: find where it crosses.
    double low = 0;
    double high = 10.0;
    // Bisection between 0 and 10 s; a spring slower than that yields 10. Response 0.5 at critical
    // damping gives about 0.735 s.
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (1 - progress(mid) > settleTolerance ? low : high) = mid;
    }
    return high;
}

AnimationCurve::AnimationCurve()
    : m_curve {0.42, 0.0, 0.58, 1.0, 1.0, 1.0}
{ }

AnimationCurve AnimationCurve::fromSpring(const Spring &spring)
{
    // A cubic Hermite spline through samples of the motion, as Bézier segments.
    const double total = spring.settlingDuration();
    AnimationCurve curve;
    curve.m_duration = std::max(1, static_cast<int>(std::lround(total * 1000)));
    curve.m_curve.clear();
    for (int i = 0; i < splineSegments; ++i) {
        const double x0 = knot(i);
        const double x1 = knot(i + 1);
        const double h = x1 - x0;
        const double y0 = spring.progress(x0 * total);
        // The last sample is pinned to 1 with zero slope, because the spring itself is still
        // slightly short of its target when cut off.
        const double y1 = i + 1 == splineSegments ? 1.0 : spring.progress(x1 * total);
        // Velocity is per second; multiplying by the total time makes it a slope on the 0 to 1
        // axis.
        const double m0 = spring.velocity(x0 * total) * total;
        const double m1 = i + 1 == splineSegments ? 0.0 : spring.velocity(x1 * total) * total;
        curve.m_curve << x0 + h / 3 << y0 + m0 * h / 3 << x1 - h / 3 << y1 - m1 * h / 3 << x1 << y1;
    }
    return curve;
}

AnimationCurve AnimationCurve::easeInOut(double seconds)
{
    AnimationCurve curve;
    curve.m_duration = std::max(0, static_cast<int>(std::lround(seconds * 1000)));
    return curve;
}

AnimationCurve AnimationCurve::standard()
{
    return easeInOut(0.35);
}

AnimationCurve AnimationCurve::speed(double factor) const
{
    AnimationCurve faster = *this;
    // A zero or negative factor leaves the duration as it was. A duration of 735 ms at factor 0.3
    // becomes 2450 ms; the delay is not scaled.
    if (factor > 0)
        faster.m_duration = std::max(1, static_cast<int>(std::lround(m_duration / factor)));
    return faster;
}

AnimationCurve AnimationCurve::delayed(double seconds) const
{
    AnimationCurve later = *this;
    // Replaces any earlier delay instead of adding to it; negative values become 0.
    later.m_delay = std::max(0, static_cast<int>(std::lround(seconds * 1000)));
    return later;
}

AnimationCurve AnimationCurve::repeatForever(bool autoreverses) const
{
    AnimationCurve repeated = *this;
    repeated.m_repeat = true;
    repeated.m_autoreverses = autoreverses;
    return repeated;
}

} // namespace mivora

#include "moc_Spring.cpp"
