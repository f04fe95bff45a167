import QtQuick
import Halvenport

// "CANCELAR": cancels the active download, running or paused.
Rectangle {
    id: cancel
    objectName: "gameDownloadCancelButton"
    signal clicked()
    width: Math.max(150, label.implicitWidth)
    height: 48
    radius: 6
    color: "#ef4444"
    MouseArea {
        objectName: "area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cancel.clicked()
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: "CANCELAR"
        font.pixelSize: 15
        font.weight: 700
        color: "#ffffff"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
