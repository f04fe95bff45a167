import QtQuick
import Halvenport

// A round 36 px arrow button over the carousel card; darker under the pointer.
Rectangle {
    id: arrow

    property url icon
    signal clicked()

    width: 36
    height: 36
    radius: height / 2
    color: area.containsMouse ? Theme.art_button_hover : Theme.art_button

    MouseArea {
        id: area
        objectName: "arrowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: arrow.clicked()
    }
    SvgIcon {
        objectName: "arrowIcon"
        x: 11
        y: 11
        width: 14
        height: 14
        source: arrow.icon
        color: Theme.text_bright
    }
}
