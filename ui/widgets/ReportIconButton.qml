import QtQuick
import Halvenport

// A 24 px icon-only button with a warning triangle; what a click reports is its user's business.
Rectangle {
    id: button
    objectName: "reportIconButton"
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
        source: "qrc:/Halvenport/icons/warning.svg"
        color: area.containsMouse ? Theme.danger_text : Theme.text_dim
        Accessible.role: Accessible.Graphic
    }
}
