import QtQuick
import Halvenport

// One reason of the report dialog: a 32 px row with its centred label; a click anywhere on it chooses.
Rectangle {
    id: option

    property string reason_label
    readonly property bool hover: area.containsMouse
    signal chosen()

    implicitHeight: 32
    radius: Theme.radius_item
    color: hover ? Theme.control_hover : Theme.control
    border.width: 1
    border.color: Theme.border_strong

    PlainLabel {
        objectName: "reason_label"
        x: (option.width - width) / 2
        y: (32 - height) / 2
        text: option.reason_label
        color: Theme.text_bright
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_semibold
    }
    MouseArea {
        id: area
        objectName: "reason_area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: option.chosen()
    }
}
