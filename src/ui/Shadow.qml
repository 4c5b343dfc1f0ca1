import QtQuick
import Qt5Compat.GraphicalEffects
import MivoraChat

// A drop shadow in a ViewShadowStyle, as a layer effect of the shadowed item:
//     Rectangle { layer.enabled: true; layer.effect: Shadow { style: ViewShadowStyles.badge } }
// or beside a hidden source: Shadow { anchors.fill: card; source: card; style: ... }.
DropShadow {
    property var style: ViewShadowStyles.none

    color: style.effectiveColor
    radius: style.effectRadius
    samples: style.effectSamples
    horizontalOffset: style.x
    verticalOffset: style.y
    transparentBorder: true
}
