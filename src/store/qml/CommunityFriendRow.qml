import QtQuick
import Halvenport

// One friend: the avatar letter framed in the presence colour, the name and what the friend is doing.
// A click on the row opens the friend's profile, "MENSAGEM" a conversation.
Item {
    id: row
    objectName: "communityFriendRow"

    // The row's FriendItem (model roles).
    property var friend

    signal open_profile(string user_id)
    signal open_chat(string user_id)

    readonly property string user_id: friend ? friend.user_id : ""
    readonly property string status: friend ? friend.status : ""
    readonly property string rich_presence: friend ? friend.rich_presence : ""
    // Presence keys are compared whole and case-sensitively; anything else is offline.
    readonly property string presence_text: status === "in_game" ? (rich_presence !== "" ? rich_presence : "Em jogo")
        : status === "online" ? "Disponível" : status === "away" ? "Ausente" : "Offline"
    readonly property color presence_color: Theme.presence_color(status)
    readonly property string name: !friend ? "" : friend.display_name !== "" ? friend.display_name : friend.username
    readonly property string letter: friend && friend.avatar_letter !== "" ? friend.avatar_letter : "U"

    implicitHeight: 48
    height: 48

    Rectangle {
        objectName: "communityFriendRowBackground"
        anchors.fill: parent
        radius: Theme.radius_medium
        color: row_area.containsMouse ? Theme.control : Theme.surface_raised
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }
    }
    MouseArea {
        id: row_area
        objectName: "communityFriendRowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.open_profile(row.user_id)
    }
    Rectangle {
        objectName: "communityFriendAvatar"
        x: 10
        y: 8
        width: 32
        height: 32
        radius: Theme.radius_medium
        color: Theme.control
        border.width: 2
        border.color: row.presence_color

        PlainLabel {
            objectName: "communityFriendLetter"
            x: (32 - width) / 2
            y: (32 - height) / 2
            text: row.letter
            color: Theme.text_bright
            font.pixelSize: Theme.font_large
            font.weight: Theme.weight_black
        }
    }
    Column {
        objectName: "communityFriendNameColumn"
        x: 54
        y: (48 - height) / 2
        width: Math.max(row.width - 54 - 12 - button.width - 10, 0)
        spacing: 2

        PlainLabel {
            objectName: "communityFriendName"
            width: parent.width
            text: row.name
            elide: Text.ElideRight
            color: Theme.text_bright
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            objectName: "communityFriendPresence"
            width: parent.width
            text: row.presence_text
            elide: Text.ElideRight
            color: row.presence_color
            font.pixelSize: Theme.font_small
        }
    }
    Rectangle {
        id: button
        objectName: "message_button"
        x: row.width - 10 - width
        y: 9
        width: message_label.implicitWidth + 24
        height: 30
        radius: Theme.radius_medium
        border.width: 1
        border.color: Theme.border_strong
        color: message_area.containsMouse ? Theme.control_hover : Theme.control
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: message_area
            objectName: "communityMessageArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.open_chat(row.user_id)
        }
        PlainLabel {
            id: message_label
            objectName: "communityMessageLabel"
            x: (button.width - width) / 2
            y: (30 - height) / 2
            text: "MENSAGEM"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
    }
}
