import QtQuick
import Halvenport

// The trash button of a comment the viewer may delete; a click deletes at once, without asking.
Rectangle {
    id: button
    objectName: "ProfileCommentDeleteButton"

    signal clicked()

    width: 24
    height: 24
    radius: Theme.radius_small
    color: area.containsMouse ? Theme.danger_wash : Theme.transparent

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    SvgIcon {
        objectName: "icon"
        x: 6
        y: 6
        width: 12
        height: 12
        source: "qrc:/Halvenport/icons/trash.svg"
        color: area.containsMouse ? Theme.danger : Theme.text_dim
    }
}
