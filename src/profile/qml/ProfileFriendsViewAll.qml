import QtQuick
import Halvenport

// "Ver todos" in the own friends card: opens the friends window.
Item {
    id: link
    objectName: "ProfileFriendsViewAll"

    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: 18

    MouseArea {
        id: touch
        objectName: "profileFriendsViewAllArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
    PlainLabel {
        id: label
        objectName: "profileFriendsViewAllText"
        x: (link.width - width) / 2
        y: (18 - height) / 2
        text: "Ver todos"
        color: touch.containsMouse ? Theme.accent_text : Theme.text_dim
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_bold
    }
}
