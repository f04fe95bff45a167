import QtQuick
import Halvenport

// The fold header of the blocked users: the arrow, the words and the count; a click folds or unfolds.
Rectangle {
    id: header
    objectName: "blockedUsersHeader"

    property int count: 0
    property bool expanded: false

    signal toggle()

    implicitHeight: 30
    radius: Theme.radius_item
    color: Theme.transparent

    MouseArea {
        objectName: "blockedHeaderTouchArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: header.toggle()
    }
    PlainLabel {
        objectName: "blockedHeaderText"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: (header.expanded ? "▾ " : "▸ ") + "Usuários bloqueados (" + header.count + ")"
        color: Theme.text_muted
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
    }
}
