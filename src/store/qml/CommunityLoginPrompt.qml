import QtQuick
import Halvenport

// The card a signed-out user sees: the community needs an account, and "ENTRAR" asks to sign in.
Rectangle {
    id: card
    objectName: "communityLoginPrompt"

    signal sign_in_requested()

    readonly property real row_height: Math.max(30, description.implicitHeight)

    implicitHeight: title.implicitHeight + row_height + 44
    implicitWidth: Math.max(title.implicitWidth, description.implicitWidth + 12 + button.width) + 32
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    PlainLabel {
        id: title
        objectName: "communityLoginTitle"
        x: 16
        y: 16
        width: card.width - 32
        text: "ENTRE PARA PARTICIPAR"
        color: Theme.text_muted
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
    }
    Item {
        objectName: "communityLoginRow"
        x: 16
        y: 16 + title.implicitHeight + 12
        width: card.width - 32
        height: card.row_height

        PlainLabel {
            id: description
            objectName: "communityLoginDescription"
            width: Math.max(parent.width - 12 - button.width, 0)
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: "Faça login para ver seus amigos, visitar perfis e comentar."
            color: Theme.text
            font.pixelSize: Theme.font_body
        }
        Rectangle {
            id: button
            objectName: "communityLoginButton"
            x: parent.width - width
            width: label.implicitWidth + 24
            height: 30
            radius: Theme.radius_medium
            border.width: 1
            border.color: Theme.accent
            color: area.containsMouse ? Theme.accent : Theme.accent_strong
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: area
                objectName: "communityLoginArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: card.sign_in_requested()
            }
            PlainLabel {
                id: label
                objectName: "communityLoginLabel"
                x: (button.width - width) / 2
                y: (30 - height) / 2
                text: "ENTRAR"
                color: Theme.text_bright
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
            }
        }
    }
}
