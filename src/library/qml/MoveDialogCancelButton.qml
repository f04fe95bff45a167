import QtQuick
import Halvenport

// "Cancelar" of the move dialog: closes it without moving anything.
Rectangle {
    id: button
    objectName: "moveDialogCancelButton"
    signal clicked()

    width: 100
    height: 32
    radius: Theme.radius_medium
    color: area.containsMouse ? Theme.control_hover : Theme.surface_raised
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    PlainLabel {
        anchors.centerIn: parent
        text: "Cancelar"
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_semibold
        color: Theme.text
    }
}
