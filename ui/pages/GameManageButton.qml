import QtQuick
import Halvenport

// One button of the manage bar: a bordered 34 px box with a tinted icon and a label centred together.
Rectangle {
    id: button
    property string label
    property url icon
    property real icon_size: 12
    property color icon_color: "#a3a3a3"
    property color label_color: "#d9d9d9"
    property color normal_color: "#1b1b1b"
    property color hover_color: "#222222"
    signal clicked()

    height: 34
    radius: 6
    border.width: 1
    border.color: "#383838"
    color: area.containsMouse ? hover_color : normal_color
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    // A disabled button stays in place, dimmed, and takes no clicks.
    opacity: enabled ? 1.0 : 0.45

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
    Row {
        anchors.centerIn: parent
        spacing: 6
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: button.icon_size
            height: button.icon_size
            source: button.icon
            color: button.icon_color
            Accessible.role: Accessible.Graphic
        }
        Text {
            objectName: "label"
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: button.label
            font.pixelSize: 11
            font.weight: 600
            color: button.label_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
