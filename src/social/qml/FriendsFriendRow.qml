import QtQuick
import Halvenport

// One friend of the friends window: avatar with presence, name and presence line, and the actions
// "Entrar" (the friend hosts the game it plays), "Convidar" (the user hosts), the unread badge, the
// profile and the chat buttons. A click elsewhere on the row opens the chat.
Rectangle {
    id: row

    // The row's FriendItem (model roles).
    property var friend
    // The user hosts a game: friends who are not offline can be invited.
    property bool hosting_game: false

    signal row_clicked(string user_id)
    signal open_chat(string user_id)
    signal open_profile(string user_id)
    signal join_friend(string user_id, string game_id)
    signal invite_friend(string user_id, string username)

    readonly property string status: friend ? friend.status : ""
    readonly property color presence_color: Theme.presence_color(status)
    readonly property color presence_text_color: Theme.presence_text_color(status)
    readonly property string presence_text: friend.rich_presence !== "" ? friend.rich_presence
                                          : status === "in_game" ? (friend.current_game_name === "" ? "Em jogo"
                                                                    : "Jogando: " + friend.current_game_name)
                                          : status === "online" ? "Online"
                                          : status === "away" ? "Ausente" : "Offline"
    readonly property bool can_join: status === "in_game" && friend.is_hosting
    readonly property bool can_invite: hosting_game && status !== "offline"
    readonly property bool has_unread: friend.unread_count > 0

    implicitHeight: 52
    radius: Theme.radius_medium
    color: touch.containsMouse ? Theme.surface_raised : Theme.surface
    border.width: 1
    border.color: touch.containsMouse ? Theme.border_strong : Theme.border
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: touch
        objectName: "row_touch_area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            const id = row.friend.user_id
            row.row_clicked(id)
            row.open_chat(id)
        }
    }

    Row {
        objectName: "identity_group"
        x: 10
        height: row.height
        spacing: 10

        Rectangle {
            objectName: "avatar"
            y: 9
            width: 34
            height: 34
            radius: Theme.radius_medium
            color: Theme.control
            border.width: 2
            border.color: row.presence_color

            PlainLabel {
                objectName: "avatar_letter_label"
                anchors.centerIn: parent
                text: row.friend.avatar_letter !== "" ? row.friend.avatar_letter : "U"
                color: Theme.text_bright
                font.pixelSize: Theme.font_large
                font.weight: Theme.weight_heavy
            }
            Rectangle {
                objectName: "presence_dot"
                x: 25
                y: 25
                width: 9
                height: 9
                radius: Theme.radius_small
                color: row.presence_color
                border.width: 1
                border.color: Theme.border
            }
        }

        Column {
            objectName: "name_column"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, actions.x - 10 - 34 - 10 - 10)
            spacing: 2

            PlainLabel {
                objectName: "name_label"
                width: parent.width
                text: row.friend.display_name !== "" ? row.friend.display_name : row.friend.username
                elide: Text.ElideRight
                color: row.status === "offline" ? Theme.text_muted : Theme.text_bright
                font.pixelSize: Theme.font_text
                font.weight: Theme.weight_bold
            }
            PlainLabel {
                objectName: "presence_label"
                width: parent.width
                text: row.presence_text
                elide: Text.ElideRight
                color: row.presence_text_color
                font.pixelSize: Theme.font_tiny
            }
        }
    }

    Row {
        id: actions
        objectName: "actions_group"
        x: row.width - 10 - width
        height: row.height
        spacing: 8

        Loader {
            objectName: "join_loader"
            active: row.can_join
            visible: active
            y: 14
            sourceComponent: Rectangle {
                objectName: "join_button"
                width: 56
                height: 24
                radius: Theme.radius_small
                color: Theme.success_strong

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.join_friend(row.friend.user_id, row.friend.current_game_id)
                }
                PlainLabel {
                    anchors.centerIn: parent
                    text: "Entrar"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_heavy
                }
            }
        }
        Loader {
            objectName: "invite_loader"
            active: row.can_invite
            visible: active
            y: 14
            sourceComponent: Rectangle {
                objectName: "invite_button"
                width: 56
                height: 24
                radius: Theme.radius_small
                color: invite_area.containsMouse ? Theme.accent_text : Theme.accent
                Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                MouseArea {
                    id: invite_area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.invite_friend(row.friend.user_id, row.friend.username)
                }
                PlainLabel {
                    anchors.centerIn: parent
                    text: "Convidar"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_heavy
                }
            }
        }
        Loader {
            objectName: "badge_loader"
            active: row.has_unread
            visible: active
            y: 16
            sourceComponent: Rectangle {
                objectName: "unread_badge"
                width: 20
                height: 20
                radius: Theme.radius_dialog
                color: Theme.accent_deep

                PlainLabel {
                    objectName: "unread_count_label"
                    anchors.centerIn: parent
                    text: String(row.friend.unread_count)
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_heavy
                }
            }
        }
        TitleButton {
            objectName: "profile_button"
            y: 12
            width: 28
            height: 28
            icon: "qrc:/Halvenport/icons/user.svg"
            icon_size: 14
            hover_color: Theme.accent_fill
            pressed_color: Theme.accent_fill
            icon_color: Theme.text_dim
            icon_hover_color: Theme.accent_text
            fade_ms: Motion.hover_ms
            icon_fade_ms: 0
            onClicked: row.open_profile(row.friend.user_id)
        }
        TitleButton {
            objectName: "chat_button"
            y: 12
            width: 28
            height: 28
            icon: "qrc:/Halvenport/icons/chat.svg"
            icon_size: 14
            hover_color: Theme.accent_deep_fill
            pressed_color: Theme.accent_deep_fill
            icon_color: Theme.text_dim
            icon_hover_color: Theme.accent_text
            fade_ms: Motion.hover_ms
            icon_fade_ms: 0
            onClicked: row.open_chat(row.friend.user_id)
        }
    }
}
