import QtQuick
import Halvenport

// A 24 px icon-only button with a warning triangle; what a click reports is its user's business.
Rectangle {
    id: button
    objectName: "reportIconButton"
    signal clicked()
    width: 24
    height: 24
    radius: 4
    color: area.containsMouse ? "#21ef4444" : "#00000000"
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
        color: area.containsMouse ? "#f87171" : "#6f6f6f"
        Accessible.role: Accessible.Graphic
    }
}
