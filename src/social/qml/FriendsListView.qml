import QtQuick
import Halvenport
import Halvenport.Social

// The friends panel's friend list page: header with the counters, the own friend code, the
// add-friend row, the request status line, the offline notice and the scrolling list (rows,
// blocked users). It reads the panel's state and raises the panel's callbacks.
Item {
    id: view
    objectName: "friendsListView"

    // The FriendsChatPanel holding this page.
    required property var panel
    required property FriendsState friends

    BoxLayout {
        objectName: "listColumn"
        anchors.fill: parent
        orientation: BoxLayout.Vertical
        padding: 20
        spacing: 14

        Item {
            id: header
            objectName: "friendsListHeader"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            implicitHeight: Math.max(28, title.implicitHeight)

            Row {
                objectName: "headerLeftGroup"
                height: header.height
                spacing: 10

                Rectangle {
                    objectName: "headerIconBox"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: Theme.radius_medium
                    color: Theme.accent_deep_wash
                    border.width: 1
                    border.color: Theme.accent_edge

                    SvgIcon {
                        x: 6
                        y: 6
                        width: 16
                        height: 16
                        source: "qrc:/Halvenport/icons/globe.svg"
                        color: Theme.accent_text
                        Accessible.role: Accessible.Graphic
                    }
                }
                PlainLabel {
                    id: title
                    objectName: "headerTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "AMIGOS & CHAT"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_title
                    font.weight: Theme.weight_black
                }
                Loader {
                    objectName: "friendsCountBadgeLoader"
                    anchors.verticalCenter: parent.verticalCenter
                    active: view.friends.friends_count > 0
                    visible: active
                    sourceComponent: FriendsCountBadge { count: view.friends.friends_count }
                }
                Loader {
                    objectName: "pendingRequestsBadgeLoader"
                    anchors.verticalCenter: parent.verticalCenter
                    active: view.friends.incoming_request_count > 0
                    visible: active
                    sourceComponent: PendingRequestsBadge { count: view.friends.incoming_request_count }
                }
            }
            PanelButton {
                objectName: "listCloseButton"
                x: header.width - 28
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: Theme.radius_medium
                hover_color: Theme.control
                label: "✕"
                label_color: Theme.text_dim
                label_hover_color: Theme.text_bright
                font_size: Theme.font_large
                onClicked: view.panel.close_friends_panel()
            }
        }

        Rectangle {
            id: code_box
            objectName: "friendCodeBox"
            BoxLayout.minimum: 56
            BoxLayout.maximum: 56
            color: Theme.surface_raised
            border.width: 1
            border.color: Theme.border_strong
            radius: Theme.radius_large

            Column {
                objectName: "friendCodeLabels"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                PlainLabel {
                    objectName: "friendCodeCaption"
                    text: "SEU FRIEND CODE:"
                    color: Theme.text_dim
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_heavy
                    font.letterSpacing: 0.5
                }
                Row {
                    objectName: "friendCodeLine"
                    spacing: 8

                    PlainLabel {
                        objectName: "ownFriendCodeText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.panel.friend_code > 0 ? "#" + view.panel.friend_code : "Disponível ao logar"
                        color: Theme.accent_text
                        font.pixelSize: 16
                        font.weight: Theme.weight_black
                    }
                    PlainLabel {
                        objectName: "ownUserNameText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "(" + view.panel.user_name + ")"
                        color: Theme.text_muted
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_semibold
                    }
                }
            }
            Loader {
                objectName: "copyFriendCodeLoader"
                x: code_box.width - 14 - 110
                y: 12
                active: view.panel.friend_code > 0
                sourceComponent: CopyFriendCodeButton { onClicked: view.panel.copy_friend_code() }
            }
        }

        AddFriendRow {
            BoxLayout.minimum: 44
            BoxLayout.maximum: 44
            onSend_friend_request: text => view.panel.send_friend_request(text)
        }

        Loader {
            objectName: "friendRequestStatusLoader"
            active: view.friends.friend_request_status !== ""
            visible: active
            BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
            BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
            sourceComponent: FriendRequestStatusText {
                text: view.friends.friend_request_status
                Accessible.name: view.panel.friend_request_status
            }
        }

        Loader {
            id: offline_notice_loader
            objectName: "panelOfflineNoticeLoader"
            // The offline mode the user chose, else a server that cannot be reached: each says its own.
            readonly property bool chosen: view.panel.presence_status === "offline"
                                           && view.panel.chosen_presence_status === "offline"
            active: chosen || view.panel.server_unreachable
            visible: active
            BoxLayout.minimum: 52
            BoxLayout.maximum: 52
            sourceComponent: PanelOfflineNotice {
                chosen: offline_notice_loader.chosen
                onGo_online: {
                    // The notice goes with the assignment: raise through what was copied before.
                    const panel = view.panel
                    panel.presence_status = "online"
                    panel.set_presence_status("online")
                }
            }
        }

        HpScrollView {
            id: list_area
            objectName: "friendListArea"
            BoxLayout.minimum: 50
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            contentWidth: Math.max(availableWidth, blocked_loader.item ? (blocked_loader.item as BlockedUsersList).minimum_width : 0)
            contentHeight: list_column.implicitHeight
            clip: true

            Column {
                id: list_column
                objectName: "friendListContent"
                width: list_area.contentWidth
                spacing: 6

                Loader {
                    objectName: "panelEmptyFriendListLoader"
                    readonly property bool known: view.friends.friends_list_known
                    active: view.friends.friend_rows.count === 0 && (known || !view.friends.friends_loading)
                    visible: active
                    width: list_column.width
                    // A list never loaded (no server, or its request failed) is not an empty one.
                    sourceComponent: known ? empty_list : unloaded_list

                    Component {
                        id: empty_list
                        PanelEmptyFriendList {}
                    }
                    Component {
                        id: unloaded_list
                        PanelEmptyFriendList {
                            title_text: "Não foi possível carregar a lista de amigos."
                            subtitle_text: "Ela volta aqui assim que o servidor responder."
                        }
                    }
                }
                Repeater {
                    objectName: "panelFriendRows"
                    model: view.friends.friend_rows
                    delegate: PanelFriendRow {
                        required property var model
                        objectName: "panelFriendRow"
                        width: list_column.width
                        friend: model
                        hosting_game: view.panel.hosting_game
                        block_confirm_user_id: view.panel.block_confirm_user_id
                        onOpen_chat: id => view.panel.open_chat(id)
                        onProfile_pressed: id => view.panel.open_profile_from_row(id)
                        onRemove_friend: id => view.panel.remove_friend(id)
                        onBlock_pressed: id => view.panel.press_block(id)
                        onAnswer_friend_request: (id, action) => view.panel.answer_friend_request(id, action)
                        onJoin_friend: (id, game) => view.panel.join_friend(id, game)
                        onInvite_friend: (id, name) => view.panel.invite_friend(id, name)
                    }
                }
                Loader {
                    objectName: "blockedUsersHeaderLoader"
                    active: view.friends.blocked_user_rows.count > 0
                    visible: active
                    width: list_column.width
                    sourceComponent: BlockedUsersHeader {
                        count: view.friends.blocked_user_rows.count
                        expanded: view.panel.blocked_list_expanded
                        onToggle: view.panel.blocked_list_expanded = !view.panel.blocked_list_expanded
                    }
                }
                Loader {
                    id: blocked_loader
                    objectName: "blockedUsersListLoader"
                    active: view.panel.blocked_list_expanded
                    visible: active
                    width: list_column.width
                    sourceComponent: BlockedUsersList {
                        model: view.friends.blocked_user_rows
                        onUnblock_user: id => view.panel.unblock_user(id)
                    }
                }
            }
        }
    }
}
