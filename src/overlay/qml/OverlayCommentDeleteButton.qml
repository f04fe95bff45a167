import QtQuick
import Halvenport

// The delete button of a comment the viewer may delete: a red trash icon in a 16 x 16 area.
Item {
    id: button
    objectName: "commentDeleteButton"
    signal clicked

    implicitWidth: 16
    implicitHeight: 16

    MouseArea {
        objectName: "deleteArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    SvgIcon {
        x: 3
        y: 3
        width: 10
        height: 10
        source: "qrc:/Halvenport/icons/trash.svg"
        color: Theme.danger
        Accessible.role: Accessible.Graphic
    }
}
