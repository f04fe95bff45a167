import QtQuick
import Halvenport
import Halvenport.Launcher

// "Limpar todas": a small text button whose background fades to #222222 while hovered.
Rectangle {
    id: action
    objectName: "notificationsClearAllAction"

    signal clicked()

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 20
    BoxLayout.minimum: 20
    BoxLayout.maximum: 20
    BoxLayout.fill_cross: false
    radius: Theme.radius_chip
    color: area.containsMouse ? Theme.control : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: action.clicked()
    }

    PlainLabel {
        id: label
        objectName: "label"
        x: 6
        width: action.width - 12
        height: 20
        text: "Limpar todas"
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_semibold
        color: Theme.accent_text
        verticalAlignment: Text.AlignVCenter
    }
}
