import QtQuick
import Qt5Compat.GraphicalEffects
import MivoraChat

// Draws its content through a gradient mask whose bright band sweeps
// diagonally across it: the look of a loading placeholder. Outside the band
// the content shows at the gradient's edge opacity (0.3 by default).
// While inactive the content is drawn as it is: no layer, no mask, no
// animation. Each activation starts afresh from the initial points, and the
// sweep sets off once the content appears.
//
//     Shimmer { active: loading; Rectangle { width: 200; height: 20; color: "gray" } }
//     Shimmer { active: waiting; duration: 0.66; Row { ... } }
Item {
    id: root

    property bool active: true
    // The duration form, when `duration` (seconds) is above 0: the sweep of
    // ShimmerGeometry.durationAnimation(duration, bounce, delay), with the
    // result saturated to 1.2.
    property real duration: 0
    property bool bounce: false
    property real delay: 0.01
    // How the band moves from the initial to the final points (an AnimationCurve).
    property var animation: root.duration > 0 ? ShimmerGeometry.durationAnimation(root.duration, root.bounce, root.delay)
                                              : ShimmerGeometry.defaultAnimation
    // Black opacities of the mask's colour stops, spaced evenly.
    property var gradient: ShimmerGeometry.defaultGradient
    property real bandSize: 1.33
    // Colour saturation of the result (1: unchanged); applies also while inactive.
    property real saturation: root.duration > 0 ? 1.2 : 1.0
    // 0 at the initial points, 1 at the final ones.
    readonly property real progress: effect.item ? effect.item.progress : 0
    readonly property bool sweeping: effect.item ? effect.item.sweeping : false

    default property alias content: holder.data

    // Stops the sweep and holds the band at `progress` (tests, screenshots).
    function seek(progress) {
        if (effect.item)
            effect.item.seek(progress)
    }

    layer.enabled: root.saturation !== 1.0
    layer.effect: HueSaturation {
        saturation: Math.max(-1, Math.min(1, root.saturation - 1))
    }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // Drawn by the mask while active. It stays visible (hidden from drawing by
    // the mask's source instead), so positioners and `visible` bindings in the
    // content keep laying it out.
    Item {
        id: holder
        anchors.fill: parent
    }

    // The content as the mask's source while active. Kept out of the Loader:
    // the Loader deletes its item later, and the content would stay hidden
    // until then.
    ShaderEffectSource {
        id: holderSource
        anchors.fill: parent
        sourceItem: root.active ? holder : null
        hideSource: root.active
        visible: false
    }

    Loader {
        id: effect
        anchors.fill: parent
        active: root.active
        sourceComponent: Item {
            id: masked

            property real progress: 0
            property bool held: false
            readonly property bool sweeping: forward.running || backAndForth.running
            readonly property bool rightToLeft: root.LayoutMirroring.enabled
            readonly property point start0: ShimmerGeometry.startPoint(root.bandSize, true, rightToLeft)
            readonly property point end0: ShimmerGeometry.endPoint(root.bandSize, true, rightToLeft)
            readonly property point start1: ShimmerGeometry.startPoint(root.bandSize, false, rightToLeft)
            readonly property point end1: ShimmerGeometry.endPoint(root.bandSize, false, rightToLeft)
            readonly property bool appeared: Appear.isAppeared && !held

            function seek(value) {
                held = true
                progress = value
            }

            function along(a, b) {
                return Qt.point((a.x + (b.x - a.x) * progress) * width, (a.y + (b.y - a.y) * progress) * height)
            }

            OpacityMask {
                anchors.fill: parent
                source: holderSource
                maskSource: LinearGradient {
                    width: masked.width
                    height: masked.height
                    visible: false
                    start: masked.along(masked.start0, masked.start1)
                    end: masked.along(masked.end0, masked.end1)
                    gradient: Gradient {
                        id: stops
                    }
                }
            }

            Component {
                id: stopComponent
                GradientStop {}
            }

            Component.onCompleted: {
                const opacities = root.gradient
                const list = []
                for (let i = 0; i < opacities.length; ++i) {
                    const position = opacities.length > 1 ? i / (opacities.length - 1) : 0
                    list.push(stopComponent.createObject(stops, {
                                                             "position": position,
                                                             "color": Qt.rgba(0, 0, 0, opacities[i])
                                                         }))
                }
                stops.stops = list
            }

            SequentialAnimation {
                id: forward
                running: masked.appeared && !root.animation.autoreverses
                loops: root.animation.repeatsForever ? Animation.Infinite : 1
                PauseAnimation {
                    duration: root.animation.delay
                }
                CurveAnimation {
                    target: masked
                    property: "progress"
                    from: 0
                    to: 1
                    curve: root.animation
                }
            }

            SequentialAnimation {
                id: backAndForth
                running: masked.appeared && root.animation.autoreverses
                loops: root.animation.repeatsForever ? Animation.Infinite : 1
                PauseAnimation {
                    duration: root.animation.delay
                }
                CurveAnimation {
                    target: masked
                    property: "progress"
                    from: 0
                    to: 1
                    curve: root.animation
                }
                CurveAnimation {
                    target: masked
                    property: "progress"
                    from: 1
                    to: 0
                    curve: root.animation
                }
            }
        }
    }
}
