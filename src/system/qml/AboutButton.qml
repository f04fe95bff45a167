import QtQuick
import Halvenport

// The About window's button: neutral (dark, with a border) or primary (blue); the background fades
// over 120 ms on hover and when the look changes.
Rectangle {
    id: button

    property string text
    property bool primary: false
    signal clicked()

    implicitWidth: Math.max(96, label.implicitWidth + 28)
    implicitHeight: 34
    radius: Theme.radius_medium
    border.width: primary ? 0 : 1
    border.color: Theme.border_strong
    color: primary ? (area.containsMouse ? Theme.accent : Theme.accent_strong)
                   : (area.containsMouse ? Theme.control_hover : Theme.control)
    Behavior on color { ColorAnimation { duration: 120 } }

    PlainLabel {
        id: label
        objectName: "label"
        x: 14
        width: button.width - 28
        height: button.height
        text: button.text
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_semibold
        color: Theme.text_bright
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
