import QtQuick
import Halvenport

// Pauses the running download or resumes the paused one; its label and icon follow `paused`, the
// handler decides what a click does.
Rectangle {
    id: button
    objectName: "downloadPauseButton"
    property bool paused: false
    signal clicked()

    implicitWidth: label.implicitWidth + 48
    implicitHeight: 32
    BoxLayout.minimum: implicitWidth
    color: area.containsMouse ? "#222222" : "#151515"
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    border.width: 1
    border.color: "#873b82f6"
    radius: 4

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        SvgIcon {
            objectName: "icon"
            y: 10
            width: 12
            height: 12
            source: button.paused ? "qrc:/Halvenport/icons/play.svg" : "qrc:/Halvenport/icons/pause.svg"
            color: "#60a5fa"
            Accessible.role: Accessible.Graphic
        }
        Text {
            id: label
            objectName: "label"
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: button.paused ? "RETOMAR DOWNLOAD" : "PAUSAR DOWNLOAD"
            font.pixelSize: 11
            font.weight: 700
            color: "#ffffff"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
