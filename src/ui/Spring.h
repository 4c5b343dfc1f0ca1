#pragma once

#include "core/Export.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// A spring given by its response (the period of the undamped spring, in
// seconds) and damping fraction (1 is critically damped, below 1 bounces).
// Every spring animation of the library is this one formula: a unit mass
// moving from 0 to 1 with stiffness (2π / response)² and damping
// 4π · dampingFraction / response. The blend duration only matters where one
// animation interrupts another; it is kept, not used. Any thread.
class MIVORA_EXPORT Spring
{
public:
    Spring(double response, double dampingFraction, double blendDuration = 0);

    double response() const { return m_response; }
    double dampingFraction() const { return m_damping; }
    double blendDuration() const { return m_blend; }

    // Position at `seconds` after the start: 0 at the start, then towards 1.
    double progress(double seconds) const;
    // Its rate of change per second.
    double velocity(double seconds) const;
    // Seconds until the position stays within 0.001 of 1.
    double settlingDuration() const;

private:
    double m_response;
    double m_damping;
    double m_blend;
};

// An animation as QML plays it: a duration and an easing curve (the points of
// an Easing.BezierSpline), an optional delay and repetition. A spring becomes
// its settling duration and a spline through its motion.
// Use with CurveAnimation (a NumberAnimation that takes a curve).
class MIVORA_EXPORT AnimationCurve
{
    Q_GADGET
    QML_VALUE_TYPE(animationCurve)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(int delay READ delay CONSTANT)
    Q_PROPERTY(QList<qreal> bezierCurve READ bezierCurve CONSTANT)
    Q_PROPERTY(bool repeatsForever READ repeatsForever CONSTANT)
    Q_PROPERTY(bool autoreverses READ autoreverses CONSTANT)

public:
    AnimationCurve();
    static AnimationCurve fromSpring(const Spring &spring);
    static AnimationCurve easeInOut(double seconds);
    // The platform's default animation: ease in and out over 0.35 s.
    static AnimationCurve standard();

    // Milliseconds.
    int duration() const { return m_duration; }
    int delay() const { return m_delay; }
    QList<qreal> bezierCurve() const { return m_curve; }
    bool repeatsForever() const { return m_repeat; }
    bool autoreverses() const { return m_autoreverses; }

    // Played `factor` times as fast.
    Q_INVOKABLE mivora::AnimationCurve speed(double factor) const;
    // Started `seconds` later.
    Q_INVOKABLE mivora::AnimationCurve delayed(double seconds) const;
    // Played again and again; with `autoreverses`, backwards every other time.
    Q_INVOKABLE mivora::AnimationCurve repeatForever(bool autoreverses) const;

    bool operator==(const AnimationCurve &) const = default;

private:
    int m_duration = 350;
    int m_delay = 0;
    QList<qreal> m_curve;
    bool m_repeat = false;
    bool m_autoreverses = false;
};

// Animation curves in QML: Animations.spring(0.5, 1.0), Animations.standard.
class MIVORA_EXPORT Animations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::AnimationCurve standard READ standard CONSTANT)

public:
    using QObject::QObject;
    static AnimationCurve standard() { return AnimationCurve::standard(); }
    Q_INVOKABLE mivora::AnimationCurve spring(
        double response, double dampingFraction, double blendDuration = 0) const
    {
        return AnimationCurve::fromSpring(Spring(response, dampingFraction, blendDuration));
    }
    Q_INVOKABLE mivora::AnimationCurve easeInOut(double seconds) const
    {
        return AnimationCurve::easeInOut(seconds);
    }
};

} // namespace mivora
