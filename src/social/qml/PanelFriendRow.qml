import QtQuick
import Halvenport

// One friend or friend request of the panel's list: the avatar framed in the presence colour, the
// name with the code tag and the unread badge, the request or presence line, and at the right the
// request answers or the friend's actions. A click on an accepted friend opens the conversation.
Item {
    id: row

    // The row's FriendItem (model roles).
    property var friend
    property bool hosting_game: false
    // The user id whose block button waits for its second click, panel-wide.
    property string block_confirm_user_id

    signal open_chat(string user_id)
    signal profile_pressed(string user_id)
    signal remove_friend(string user_id)
    signal block_pressed(string user_id)
    signal answer_friend_request(string friendship_id, string action)
    signal join_friend(string user_id, string game_id)
    signal invite_friend(string user_id, string username)

    readonly property string relation: friend ? friend.friendship_status : ""
    readonly property string status: friend ? friend.status : ""
    readonly property bool incoming: relation === "pending_incoming"
    readonly property bool accepted: relation === "accepted"
    readonly property bool armed: friend !== undefined && friend !== null
                                  && block_confirm_user_id === friend.user_id
    readonly property color ring_color: Theme.presence_color(status)
    readonly property string status_text: incoming ? "Pedido de amizade recebido"
                                        : relation === "pending_outgoing" ? "Pedido enviado • Aguardando resposta"
                                        : friend.rich_presence !== "" ? friend.rich_presence
                                        : status === "in_game" ? "Jogando " + friend.current_game_name
                                        : status === "online" ? "Online"
                                        : status === "away" ? "Ausente" : "Offline"
    readonly property color status_color: incoming ? Theme.warning
                                         : Theme.presence_text_color(status)

    implicitHeight: incoming ? 64 : 52
    height: implicitHeight

    Rectangle {
        objectName: "rowFrame"
        anchors.fill: parent
        color: Theme.transparent
        radius: Theme.radius_large
        border.width: 1
        border.color: row.incoming ? Theme.warning_request_edge
                                   : touch.containsMouse ? Theme.border_strong : Theme.border
    }
    MouseArea {
        id: touch
        objectName: "rowTouchArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (row.accepted)
                row.open_chat(row.friend.user_id)
        }
        // As on the row's buttons, the second click of a double-click opens nothing.
        onDoubleClicked: {}
    }
    BoxLayout {
        objectName: "rowContent"
        anchors.fill: parent
        left_padding: 12
        right_padding: 12
        spacing: 12
        alignment: BoxLayout.SpaceBetween

        Item {
            objectName: "identityBlock"
            implicitWidth: 46 + text_column.implicitWidth
            implicitHeight: row.height

            Rectangle {
                objectName: "avatar"
                y: (row.height - 36) / 2
                width: 36
                height: 36
                radius: Theme.radius_medium
                color: Theme.control
                border.width: 2
                border.color: row.ring_color

                PlainLabel {
                    objectName: "avatarLetter"
                    anchors.centerIn: parent
                    text: row.friend.avatar_letter
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_large
                    font.weight: Theme.weight_black
                }
            }
            Column {
                id: text_column
                objectName: "textColumn"
                x: 46
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - 46)
                spacing: 2

                Row {
                    objectName: "nameLine"
                    spacing: 6

                    PlainLabel {
                        objectName: "nameText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.friend.display_name !== "" ? row.friend.display_name : row.friend.username
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_heavy
                    }
                    Loader {
                        objectName: "friendCodeTagLoader"
                        anchors.verticalCenter: parent.verticalCenter
                        active: row.friend.account_id > 0
                        visible: active
                        sourceComponent: FriendCodeTag { code: row.friend.account_id }
                    }
                    Loader {
                        objectName: "unreadBadgeLoader"
                        anchors.verticalCenter: parent.verticalCenter
                        active: row.friend.unread_count > 0
                        visible: active
                        sourceComponent: UnreadMessagesBadge { count: row.friend.unread_count }
                    }
                }
                PlainLabel {
                    objectName: "statusText"
                    text: row.status_text
                    color: row.status_color
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_semibold
                }
            }
        }
        Row {
            objectName: "actionBlock"
            spacing: 6

            Loader {
                objectName: "requestActionsLoader"
                active: row.incoming
                visible: active
                sourceComponent: FriendRequestActions {
                    friendship_id: row.friend.friendship_id
                    user_id: row.friend.user_id
                    armed: row.armed
                    onAnswer_friend_request: (id, action) => row.answer_friend_request(id, action)
                    onBlock_pressed: id => row.block_pressed(id)
                }
            }
            Loader {
                objectName: "rowActionsLoader"
                active: row.accepted
                visible: active
                sourceComponent: FriendRowActions {
                    user_id: row.friend.user_id
                    username: row.friend.username
                    status: row.friend.status
                    current_game_id: row.friend.current_game_id
                    is_hosting: row.friend.is_hosting
                    hosting_game: row.hosting_game
                    armed: row.armed
                    onJoin_friend: (id, game) => row.join_friend(id, game)
                    onInvite_friend: (id, name) => row.invite_friend(id, name)
                    onProfile_pressed: id => row.profile_pressed(id)
                    onOpen_chat: id => row.open_chat(id)
                    onRemove_friend: id => row.remove_friend(id)
                    onBlock_pressed: id => row.block_pressed(id)
                }
            }
        }
    }
}
