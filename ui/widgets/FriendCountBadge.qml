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
    radius: 9
    color: Hp.rgba("#22c55e26")
    border.width: 1
    border.color: Hp.rgba("#22c55e66")

    Text {
        id: label
        objectName: "friendCountText"
        x: (badge.width - width) / 2
        height: 18
        text: String(badge.count)
        font.pixelSize: 10
        font.weight: 800
        color: "#22c55e"
        verticalAlignment: Text.AlignVCenter
    }
}
