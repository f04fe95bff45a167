import QtQuick
import Halvenport

// The friends card without friends: a notice and "ADICIONAR AMIGOS", which opens the friends window.
Item {
    id: row
    objectName: "communityFriendsEmpty"

    signal add_friends()

    implicitHeight: Math.max(30, notice.implicitHeight)

    PlainLabel {
        id: notice
        objectName: "communityFriendsEmptyText"
        width: Math.max(row.width - 12 - button.width, 0)
        height: row.height
        verticalAlignment: Text.AlignVCenter
        text: "Você ainda não adicionou amigos."
        color: Theme.text_dim
        font.pixelSize: Theme.font_body
    }
    Rectangle {
        id: button
        objectName: "add_friends_button"
        x: row.width - width
        width: label.implicitWidth + 24
        height: 30
        radius: Theme.radius_medium
        border.width: 1
        border.color: Theme.border_strong
        color: area.containsMouse ? Theme.control_hover : Theme.control
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: area
            objectName: "communityAddFriendsArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.add_friends()
        }
        PlainLabel {
            id: label
            objectName: "communityAddFriendsLabel"
            x: (button.width - width) / 2
            y: (30 - height) / 2
            text: "ADICIONAR AMIGOS"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
    }
}
