import QtQuick
import Halvenport

// "REMOVER FOTO": a red outlined button that washes red under the pointer.
Rectangle {
    id: button
    objectName: "RemovePhotoButton"

    signal clicked()

    width: 130
    height: 36
    radius: Theme.radius_medium
    color: area.containsMouse ? Theme.danger_wash : Theme.transparent
    border.width: 1
    border.color: Theme.danger_edge_half
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: area
        objectName: "removePhotoArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    PlainLabel {
        anchors.centerIn: parent
        text: "REMOVER FOTO"
        color: Theme.danger_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_heavy
    }
}
