import QtQuick
import Halvenport

// One 28 px row of the game options menu: a tinted icon and a label; the background lights up
// under the pointer. A click closes the menu first, then raises `clicked`.
Rectangle {
    id: entry
    property string label
    property url icon
    property real icon_size: 12
    property color icon_color: Theme.text_muted
    property color label_color: Theme.text
    property int label_weight: 500
    property color hover_color: Theme.control
    signal clicked()

    width: 208
    height: 28
    radius: Theme.radius_small
    color: area.containsMouse ? hover_color : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    // A disabled button stays in place, dimmed, and takes no clicks.
    opacity: enabled ? 1.0 : 0.45

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: entry.clicked()
    }
    SvgIcon {
        x: 8
        y: (28 - height) / 2
        width: entry.icon_size
        height: entry.icon_size
        source: entry.icon
        color: entry.icon_color
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        objectName: "label"
        x: 16 + entry.icon_size
        width: parent.width - x - 8
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: entry.label
        font.pixelSize: Theme.font_small
        font.weight: entry.label_weight
        color: entry.label_color
    }
}
