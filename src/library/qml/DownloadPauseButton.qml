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
    color: area.containsMouse ? Theme.control : Theme.surface
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    border.width: 1
    border.color: Theme.accent_edge_strong
    radius: Theme.radius_small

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
            color: Theme.accent_text
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            id: label
            objectName: "label"
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: button.paused ? "RETOMAR DOWNLOAD" : "PAUSAR DOWNLOAD"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: Theme.text_bright
        }
    }
}
