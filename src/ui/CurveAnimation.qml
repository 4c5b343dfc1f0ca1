import QtQuick
import MivoraChat

// A NumberAnimation played along an AnimationCurve (a spring, the standard
// ease, ...): Behavior on x { CurveAnimation { curve: Animations.spring(0.3, 0.7) } }
NumberAnimation {
    property var curve: Animations.standard

    duration: curve.duration
    easing.type: Easing.BezierSpline
    easing.bezierCurve: curve.bezierCurve
}
