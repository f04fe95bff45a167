import QtQuick
import Halvenport

// "CANCELAR": cancels the page's game's own download, running, paused or queued.
Rectangle {
    id: cancel
    objectName: "gameDownloadCancelButton"
    signal clicked()
    width: Math.max(150, label.implicitWidth)
    height: 48
    radius: Theme.radius_medium
    color: Theme.danger
    MouseArea {
        objectName: "area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cancel.clicked()
    }
    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: "CANCELAR"
        font.pixelSize: Theme.font_title
        font.weight: Theme.weight_bold
        color: Theme.text_bright
    }
}
