import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The player search: a user name ("@...") or friend code ("#...") and "VER PERFIL". The text belongs to
// the page; the card shows it, reports every edit and asks the page to submit.
Rectangle {
    id: card
    objectName: "communityFindPlayers"

    property string query: ""

    signal query_edited(string text)
    signal submit()

    readonly property bool can_view_profile: query !== ""

    implicitHeight: title.implicitHeight + 30 + 44
    implicitWidth: Math.max(title.implicitWidth, Math.max(160, field.implicitWidth) + 10 + button.width) + 32
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    PlainLabel {
        id: title
        objectName: "communityFindTitle"
        x: 16
        y: 16
        width: card.width - 32
        text: "ENCONTRAR JOGADORES"
        color: Theme.text_muted
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
    }
    Item {
        objectName: "communityFindRow"
        x: 16
        y: 16 + title.implicitHeight + 12
        width: card.width - 32
        height: 30

        TextField {
            id: field
            objectName: "communityFindField"
            width: Math.max(parent.width - 10 - button.width, 160)
            height: 30
            placeholderText: "@usuario ou #código de amigo"
            text: card.query
            onTextEdited: card.query_edited(text)
            onAccepted: card.submit()
        }
        Rectangle {
            id: button
            objectName: "communityFindButton"
            x: field.width + 10
            width: label.implicitWidth + 24
            height: 30
            radius: Theme.radius_medium
            border.width: 1
            border.color: Theme.accent
            color: !card.can_view_profile ? Theme.control : area.containsMouse ? Theme.accent : Theme.accent_strong
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: area
                objectName: "communityFindArea"
                anchors.fill: parent
                enabled: card.can_view_profile
                hoverEnabled: true
                cursorShape: card.can_view_profile ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: card.submit()
            }
            PlainLabel {
                id: label
                objectName: "communityFindLabel"
                x: (button.width - width) / 2
                y: (30 - height) / 2
                text: "VER PERFIL"
                color: card.can_view_profile ? Theme.text_bright : Theme.text_dim
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
            }
        }
    }
}
