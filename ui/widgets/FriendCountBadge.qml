import QtQuick
import Halvenport

// The green pill with the number of friends at the end of the friends button. Takes no input:
// clicks fall through to the button underneath.
Rectangle {
    id: badge

    property int count: 0

    implicitWidth: Math.max(20, Math.ceil(label.implicitWidth) + 10)
    implicitHeight: 18
    height: 18
    radius: height / 2
    color: Theme.success_wash
    border.width: 1
    border.color: Theme.success_edge

    PlainLabel {
        id: label
        objectName: "friendCountText"
        x: (badge.width - width) / 2
        height: 18
        text: String(badge.count)
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_heavy
        color: Theme.success
        verticalAlignment: Text.AlignVCenter
    }
}
