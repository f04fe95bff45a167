import QtQuick
import Halvenport

// An incoming request's answers: "Aceitar", "Recusar" and the block button, which the first click
// arms ("Confirmar bloqueio") and the second confirms. Whether this row is armed is the panel's.
Row {
    id: strip
    objectName: "friendRequestActions"

    property string friendship_id
    property string user_id
    property bool armed: false

    signal answer_friend_request(string friendship_id, string action)
    signal block_pressed(string user_id)

    spacing: 6
    height: 28

    PanelButton {
        objectName: "acceptButton"
        width: 72
        height: 28
        radius: Theme.radius_item
        rest_color: Theme.success_strong
        label: "Aceitar"
        font_size: Theme.font_tiny
        font_weight: Theme.weight_heavy
        onClicked: strip.answer_friend_request(strip.friendship_id, "accept")
    }
    PanelButton {
        objectName: "declineButton"
        width: 72
        height: 28
        radius: Theme.radius_item
        rest_color: Theme.danger_deep
        hover_color: Theme.danger
        label: "Recusar"
        font_size: Theme.font_tiny
        font_weight: Theme.weight_heavy
        onClicked: strip.answer_friend_request(strip.friendship_id, "decline")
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
