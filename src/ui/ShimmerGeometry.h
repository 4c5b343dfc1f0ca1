#pragma once

#include "core/Export.h"
#include "ui/Spring.h"

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// Where a shimmer's gradient axis starts and ends, in unit coordinates of the
// content (0,0 top-left, 1,1 bottom-right). Before the content appears the
// whole gradient lies beyond the top-leading corner; after, beyond the
// bottom-trailing one, so the band crosses the content diagonally.
// In QML the singleton ShimmerGeometry. Any thread.
class MIVORA_EXPORT ShimmerGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::AnimationCurve defaultAnimation READ defaultAnimation CONSTANT)
    Q_PROPERTY(QList<qreal> defaultGradient READ defaultGradient CONSTANT)

public:
    struct Points
    {
        QPointF start;
        QPointF end;
        bool operator==(const Points &) const = default;
    };

    using QObject::QObject;

    // A critically damped spring of response 0.5 s, played at 0.3 speed, repeated
    // from the start forever. Built once.
    static AnimationCurve defaultAnimation();
    // The mask's black opacities, spaced evenly: dim at the edges, a bright band
    // with a faint dip at its centre.
    static QList<qreal> defaultGradient();

    // The sweep of the duration form: a critically damped spring of response
    // `duration` seconds, started `delay` seconds late, repeated forever (with
    // `bounce`, backwards every other time). Such shimmers also saturate
    // their content to 1.2 (Shimmer.saturation).
    Q_INVOKABLE mivora::AnimationCurve durationAnimation(
        double duration, bool bounce = false, double delay = 0.01) const
    {
        return AnimationCurve::fromSpring(Spring(duration, 1.0, 0)).delayed(delay).repeatForever(bounce);
    }

    // `bandSize` widens the axis to [0 - bandSize, 1 + bandSize]; only
    // right-to-left selects the mirrored path.
    static Points points(qreal bandSize, bool isInitialState, Qt::LayoutDirection direction);

    Q_INVOKABLE QPointF startPoint(qreal bandSize, bool isInitialState, bool rightToLeft) const
    {
        return points(bandSize, isInitialState, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight).start;
    }
    Q_INVOKABLE QPointF endPoint(qreal bandSize, bool isInitialState, bool rightToLeft) const
    {
        return points(bandSize, isInitialState, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight).end;
    }
};

} // namespace mivora
