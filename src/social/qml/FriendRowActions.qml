import QtQuick
import Halvenport

// An accepted friend's actions: "Entrar" (the friend hosts the game it plays), "Convidar" (the user
// hosts a game), "Perfil", "Conversar", removal at once, and the two-click block.
Row {
    id: strip
    objectName: "friendRowActions"

    property string user_id
    property string username
    property string status
    property string current_game_id
    property bool is_hosting: false
    property bool hosting_game: false
    property bool armed: false

    readonly property bool can_join: status === "in_game" && is_hosting
    readonly property bool can_invite: hosting_game && status !== "offline"

    signal join_friend(string user_id, string game_id)
    signal invite_friend(string user_id, string username)
    signal profile_pressed(string user_id)
    signal open_chat(string user_id)
    signal remove_friend(string user_id)
    signal block_pressed(string user_id)

    spacing: 6
    height: 28

    Loader {
        objectName: "joinButtonLoader"
        active: strip.can_join
        visible: active
        sourceComponent: PanelButton {
            objectName: "friendRowJoinButton"
            width: 72
            height: 28
            radius: Theme.radius_item
            rest_color: Theme.success_strong
            label: "Entrar"
            font_weight: Theme.weight_heavy
            onClicked: strip.join_friend(strip.user_id, strip.current_game_id)
        }
    }
    Loader {
        objectName: "inviteButtonLoader"
        active: strip.can_invite
        visible: active
        sourceComponent: PanelButton {
            objectName: "friendRowInviteButton"
            width: 72
            height: 28
            radius: Theme.radius_item
            rest_color: Theme.accent
            hover_color: Theme.accent_text
            label: "Convidar"
            font_weight: Theme.weight_heavy
            onClicked: strip.invite_friend(strip.user_id, strip.username)
        }
    }
    PanelButton {
        id: profile_button
        objectName: "profileButton"
        width: 60
        height: 28
        radius: Theme.radius_item
        rest_color: Theme.surface_raised
        hover_color: Theme.control
        border.width: 1
        border.color: hovered ? Theme.accent : Theme.border_strong
        label: "Perfil"
        label_color: Theme.accent_text
        onClicked: strip.profile_pressed(strip.user_id)
    }
    PanelButton {
        objectName: "chatButton"
        width: 82
        height: 28
        radius: Theme.radius_item
        rest_color: Theme.accent_deep
        label: "Conversar"
        onClicked: strip.open_chat(strip.user_id)
    }
    PanelButton {
        objectName: "removeButton"
        width: 26
        height: 26
        radius: Theme.radius_small
        hover_color: Theme.danger_fill
        label: "✕"
        label_color: Theme.text_dim
        label_hover_color: Theme.danger
        font_weight: Theme.weight_heavy
        onClicked: strip.remove_friend(strip.user_id)
    }
    PanelButton {
        objectName: "blockButton"
        width: strip.armed ? 118 : 26
        height: 26
        radius: Theme.radius_small
        rest_color: strip.armed ? Theme.danger_deep : Theme.transparent
        hover_color: strip.armed ? Theme.danger_deep : Theme.danger_fill
        label: strip.armed ? "Confirmar bloqueio" : "⛔"
        icon: strip.armed ? "" : "qrc:/Halvenport/icons/block.svg"
        label_color: strip.armed ? Theme.text : Theme.text_dim
        label_hover_color: strip.armed ? Theme.text : Theme.danger
        font_size: Theme.font_tiny
        font_weight: Theme.weight_heavy
        onClicked: strip.block_pressed(strip.user_id)
    }
}
