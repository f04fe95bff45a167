import QtQuick
import Halvenport

// One friend of a profile's friend lists: the initial in a square edged by the presence, the name and
// "Em jogo", "Online" or "Offline" (every other key, "away" too). A click opens that friend's profile.
Rectangle {
    id: tile
    objectName: "ProfileFriendTile"

    // The row's FriendItem (model roles).
    property var friend

    signal clicked(string user_id)

    readonly property string status: friend ? friend.status : ""
    readonly property color presence_color: status === "in_game" ? Theme.success
                                          : status === "online" ? Theme.accent : Theme.border_strong

    implicitWidth: 48 + Math.max(name.implicitWidth, presence.implicitWidth)
    implicitHeight: 38
    height: 38
    color: touch.containsMouse ? Theme.control : Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_item
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: touch
        objectName: "profileFriendTileArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked(tile.friend.user_id)
    }
    Rectangle {
        objectName: "profileFriendAvatar"
        x: 8
        y: 7
        width: 24
        height: 24
        color: Theme.control
        border.width: 1
        border.color: tile.presence_color
        radius: Theme.radius_small

        PlainLabel {
            objectName: "profileFriendAvatarLetter"
            x: (24 - width) / 2
            y: (24 - height) / 2
            text: tile.friend && tile.friend.avatar_letter !== "" ? tile.friend.avatar_letter : "U"
            color: Theme.text_bright
            font.pixelSize: Theme.font_tiny
            font.weight: Theme.weight_heavy
        }
    }
    Column {
        objectName: "profileFriendText"
        x: 40
        y: (38 - height) / 2
        width: tile.width - 48
        spacing: 1

        PlainLabel {
            id: name
            objectName: "profileFriendName"
            width: parent.width
            text: !tile.friend ? "" : tile.friend.display_name !== "" ? tile.friend.display_name : tile.friend.username
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            id: presence
            objectName: "profileFriendPresence"
            width: parent.width
            text: tile.status === "in_game" ? "Em jogo" : tile.status === "online" ? "Online" : "Offline"
            color: tile.status === "in_game" ? Theme.success : tile.status === "online" ? Theme.accent_text
                                                                                        : Theme.text_dim
            font.pixelSize: Theme.font_micro
        }
    }
}
