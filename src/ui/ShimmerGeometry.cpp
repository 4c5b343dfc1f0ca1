/*
 * Supplies a shimmer's default animation and mask opacities, and places the gradient axis for
 * either end of the sweep.
 */
#include "ui/ShimmerGeometry.h"

namespace mivora {

AnimationCurve ShimmerGeometry::defaultAnimation()
{
    static const AnimationCurve animation
        = AnimationCurve::fromSpring(Spring(0.5, 1.0, 0)).speed(0.3).repeatForever(false);
    return animation;
}

QList<qreal> ShimmerGeometry::defaultGradient()
{
    static const QList<qreal> opacities {0.3, 1.0, 0.88, 1.0, 0.3};
    return opacities;
}

ShimmerGeometry::Points ShimmerGeometry::points(
    qreal bandSize, bool isInitialState, Qt::LayoutDirection direction)
{
    const qreal min = 0 - bandSize;
    const qreal max = 1 + bandSize;
    if (direction == Qt::RightToLeft) {
        return isInitialState ? Points {{max, min}, {1, 0}} : Points {{0, 1}, {min, max}};
    }
    // With bandSize 0.3 the axis moves from (-0.3, -0.3)–(0, 0) to (1, 1)–(1.3, 1.3); mirrored, it
    // starts at (1.3, -0.3)–(1, 0).
    return isInitialState ? Points {{min, min}, {0, 0}} : Points {{1, 1}, {max, max}};
}

} // namespace mivora

#include "moc_ShimmerGeometry.cpp"
