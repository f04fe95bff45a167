import QtQuick
import Halvenport

// One button of the manage bar: a bordered 34 px box with a tinted icon and a label centred together.
Rectangle {
    id: button
    property string label
    property url icon
    property real icon_size: 12
    property color icon_color: Theme.text_muted
    property color label_color: Theme.text
    property color normal_color: Theme.surface_raised
    property color hover_color: Theme.control
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: button.clicked()

    height: 34
    radius: Theme.radius_medium
    border.width: 1
    border.color: Theme.border_strong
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
        PlainLabel {
            objectName: "label"
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: button.label
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_semibold
            color: button.label_color
        }
    }
}
