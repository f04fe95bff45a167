import QtQuick
import Halvenport

// "Cancelar" of the move dialog: closes it without moving anything.
Rectangle {
    id: button
    objectName: "moveDialogCancelButton"
    signal clicked()

    width: 100
    height: 32
    radius: 6
    color: area.containsMouse ? "#2b2b2b" : "#1b1b1b"
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    Text {
        anchors.centerIn: parent
        text: "Cancelar"
        font.pixelSize: 12
        font.weight: 600
        color: "#d9d9d9"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
