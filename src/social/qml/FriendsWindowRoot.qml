import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Social

// The friends window's content: title bar, the own header with the status menu, the search bar,
// the notice bar, the friend list and the add-friend bar. An Item, so the overlay host can render
// it off-screen (`overlay_mode`).
Item {
    id: root
    objectName: "friendsWindowRoot"

    required property FriendsWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_window() }

    readonly property string own_status_text: win.presence_status === "in_game"
                                              ? (win.selected_status === "away" ? "Em jogo (Ausente)" : "Em jogo")
                                              : win.presence_status === "online" ? "Disponível"
                                              : win.presence_status === "away" ? "Ausente"
                                              : win.presence_status === "invisible" ? "Invisível" : "Offline"
    readonly property color own_status_color: Theme.presence_text_color(win.presence_status)
    readonly property string own_name: win.own_display_name !== "" ? win.own_display_name : win.own_username

    // Reads the field, raises the request with the text as typed, then empties the field.
    function submit_friend_request() {
        const text = add_friend_field.text
        if (text === "")
            return
        win.send_friend_request(text)
        add_friend_field.text = ""
    }

    // The menu goes first: its entry is destroyed with it, so the key is copied before.
    function choose_status(key) {
        const chosen = String(key)
        win.status_menu_open = false
        win.selected_status = chosen
        win.set_presence_status(chosen)
    }

    function go_online() {
        win.presence_status = "online"
        win.set_presence_status("online")
    }

    // The standard controls draw with the dark scheme in the desktop window and in the overlay.
    function apply_dark_scheme() {
        palette.window = Theme.surface
        palette.windowText = Theme.text
        palette.base = Theme.surface_raised
        palette.text = Theme.text
        palette.placeholderText = Theme.text_dim
        palette.button = Theme.control
        palette.buttonText = Theme.text
        palette.highlight = Theme.accent
        palette.highlightedText = Theme.text_bright
        palette.mid = Theme.border
        palette.dark = Theme.surface_deep
    }
    Component.onCompleted: apply_dark_scheme()
    Connections {
        target: root.win
        function onOverlay_mode_changed() {
            if (root.win.overlay_mode)
                root.apply_dark_scheme()
        }
        function onAdd_friend_field_focus_requested() {
            add_friend_field.forceActiveFocus()
        }
    }

    WindowFrame {
        objectName: "window_frame"
        border_width: 0
        radius: Theme.radius_dialog
    }

    BoxLayout {
        objectName: "main_column"
        anchors.fill: parent
        anchors.margins: 1
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Stretch

        Item {
            objectName: "title_bar"
            BoxLayout.minimum: 36
            BoxLayout.maximum: 36

            WindowDragArea {
                objectName: "title_drag_area"
                anchors.fill: parent
            }
            Row {
                objectName: "title_group"
                x: 12
                height: 36
                spacing: 8

                SvgIcon {
                    y: 11
                    width: 14
                    height: 14
                    source: "qrc:/Halvenport/icons/users.svg"
                    color: Theme.accent_text
                    Accessible.role: Accessible.Graphic
                }
                PlainLabel {
                    objectName: "title_label"
                    height: 36
                    text: "Amigos - Halvenport"
                    color: Theme.text
                    font.pixelSize: Theme.font_body
                    font.weight: Theme.weight_bold
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Row {
                objectName: "window_buttons"
                x: parent.width - 8 - width
                y: 6
                spacing: 4

                TitleButton {
                    objectName: "launcher_button"
                    width: 26
                    height: 24
                    icon: "qrc:/Halvenport/icons/gamepad.svg"
                    icon_size: 12
                    hover_color: Theme.control_hover
                    pressed_color: Theme.control_hover
                    icon_hover_color: Theme.accent_text
                    fade_ms: Motion.hover_ms
                    icon_fade_ms: 0
                    onClicked: root.win.open_launcher()
                }
                TitleButton {
                    objectName: "minimize_button"
                    width: 26
                    height: 24
                    icon: "qrc:/Halvenport/icons/minus.svg"
                    icon_size: 10
                    onClicked: root.win.minimize_window()
                }
                TitleButton {
                    objectName: "close_button"
                    width: 26
                    height: 24
                    icon: "qrc:/Halvenport/icons/x.svg"
                    icon_size: 10
                    hover_color: Theme.danger
                    pressed_color: Theme.danger
                    onClicked: root.win.close_window()
                }
            }
        }

        Rectangle { BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }

        Rectangle {
            objectName: "own_header"
            BoxLayout.minimum: 82
            BoxLayout.maximum: 82
            color: Theme.surface_raised

            Rectangle {
                y: 81
                width: parent.width
                height: 1
                color: Theme.control
            }

            Row {
                objectName: "identity_group"
                x: 14
                y: 10
                height: 62
                spacing: 12

                Rectangle {
                    objectName: "own_avatar"
                    y: 9
                    width: 44
                    height: 44
                    radius: Theme.radius_medium
                    color: Theme.control
                    border.width: 2
                    border.color: Theme.presence_color(root.win.presence_status)

                    PlainLabel {
                        objectName: "own_avatar_letter"
                        anchors.centerIn: parent
                        text: root.win.own_avatar_letter
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_heading
                        font.weight: Theme.weight_black
                    }
                    Rectangle {
                        objectName: "own_presence_dot"
                        x: 32
                        y: 32
                        width: 12
                        height: 12
                        radius: Theme.radius_medium
                        color: Theme.presence_color(root.win.presence_status)
                        border.width: 2
                        border.color: Theme.border
                    }
                }

                Column {
                    objectName: "name_column"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Item {
                        objectName: "status_button"
                        width: Math.max(name_row.width, status_row.width)
                        height: 20

                        Row {
                            id: name_row
                            height: 20
                            spacing: 6

                            PlainLabel {
                                objectName: "own_name_label"
                                height: 20
                                text: root.own_name
                                color: status_area.containsMouse ? Theme.accent_text : Theme.text_bright
                                font.pixelSize: Theme.font_large
                                font.weight: Theme.weight_heavy
                                verticalAlignment: Text.AlignVCenter
                            }
                            PlainLabel {
                                objectName: "status_marker"
                                height: 20
                                text: "▾"
                                color: status_area.containsMouse ? Theme.accent_text : Theme.text_muted
                                font.pixelSize: Theme.font_body
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        MouseArea {
                            id: status_area
                            objectName: "status_button_area"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.win.status_menu_open = !root.win.status_menu_open
                        }
                    }
                    Row {
                        id: status_row
                        objectName: "status_row"
                        spacing: 6

                        PlainLabel {
                            objectName: "own_status_label"
                            text: root.own_status_text
                            color: root.own_status_color
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_bold
                            verticalAlignment: Text.AlignVCenter
                        }
                        Loader {
                            objectName: "friend_code_loader"
                            active: root.win.own_friend_code > 0
                            visible: active
                            sourceComponent: FriendsFriendCodeLabel { code: root.win.own_friend_code }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "copy_code_button"
                x: parent.width - 14 - 32
                y: 10
                width: 32
                height: 32
                radius: Theme.radius_medium
                color: Theme.control
                border.width: 1
                border.color: Theme.border_strong

                SvgIcon {
                    x: 9
                    y: 9
                    width: 14
                    height: 14
                    source: "qrc:/Halvenport/icons/gift.svg"
                    color: copy_area.containsMouse ? Theme.accent_text : Theme.text_muted
                    Accessible.role: Accessible.Graphic
                }
                MouseArea {
                    id: copy_area
                    objectName: "copy_code_area"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.win.copy_friend_code()
                }
            }
        }

        Rectangle {
            objectName: "search_bar"
            BoxLayout.minimum: 44
            BoxLayout.maximum: 44
            color: Theme.surface

            Rectangle {
                y: 43
                width: parent.width
                height: 1
                color: Theme.control
            }
            BoxLayout {
                anchors.fill: parent
                left_padding: 12
                right_padding: 12
                bottom_padding: 1
                spacing: 8

                SvgIcon {
                    objectName: "search_icon"
                    BoxLayout.minimum: 14
                    BoxLayout.maximum: 14
                    BoxLayout.fill_cross: false
                    implicitWidth: 14
                    implicitHeight: 14
                    source: "qrc:/Halvenport/icons/search.svg"
                    color: Theme.text_dim
                    Accessible.role: Accessible.Graphic
                }
                TextField {
                    objectName: "search_field"
                    BoxLayout.minimum: 160
                    BoxLayout.preferred: 0
                    BoxLayout.stretch: 1
                    BoxLayout.fill_cross: false
                    implicitHeight: 30
                    placeholderText: "Buscar amigos..."
                    text: root.win.search_text
                    onTextEdited: root.win.search_text = text
                }
            }
        }

        Loader {
            objectName: "message_bar_loader"
            active: root.win.action_message !== ""
            BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
            BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
            sourceComponent: FriendsActionMessageBar { text: root.win.action_message }
        }

        HpScrollView {
            id: list
            objectName: "friend_list"
            BoxLayout.minimum: 50
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            contentWidth: availableWidth
            contentHeight: list_column.implicitHeight + 20
            clip: true

            Column {
                id: list_column
                objectName: "list_column"
                x: 10
                y: 10
                width: list.availableWidth - 20
                spacing: 8

                Loader {
                    id: offline_banner_loader
                    objectName: "offline_banner_loader"
                    // The offline mode the user chose, else a server that cannot be reached: each says its
                    // own; while the connection is still being tried, neither.
                    readonly property bool chosen: root.win.presence_status === "offline"
                                                   && root.win.selected_status === "offline"
                    active: chosen || root.win.server_unreachable
                    visible: active
                    width: list_column.width
                    sourceComponent: FriendsOfflineBanner {
                        chosen: offline_banner_loader.chosen
                        onGo_online: root.go_online()
                    }
                }
                Item {
                    objectName: "list_header"
                    width: list_column.width
                    height: Math.max(header_label.implicitHeight, hint_label.implicitHeight)

                    PlainLabel {
                        id: header_label
                        objectName: "list_header_label"
                        x: 4
                        text: "TODOS OS AMIGOS (" + root.win.friend_count + ")"
                        color: Theme.text_dim
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                        font.letterSpacing: 0.5
                    }
                    PlainLabel {
                        id: hint_label
                        objectName: "list_hint_label"
                        x: parent.width - 4 - width
                        text: "Duplo clique para abrir chat"
                        color: Theme.text_dim
                        font.pixelSize: Theme.font_tiny
                    }
                }
                Loader {
                    objectName: "empty_state_loader"
                    active: root.win.friend_count === 0 && !root.win.friends_loading
                    visible: active
                    width: list_column.width
                    // A list that could not be loaded is not an empty one.
                    sourceComponent: FriendsEmptyState {
                        title: root.win.friends_error === "" ? "Nenhum amigo encontrado"
                                                             : "Não foi possível carregar a lista de amigos"
                        hint: root.win.friends_error === "" ? "Compartilhe seu código para adicionar amigos."
                                                            : root.win.friends_error
                    }
                }
                Repeater {
                    objectName: "friend_rows"
                    model: root.win.shown_friends
                    delegate: FriendsFriendRow {
                        required property var model
                        width: list_column.width
                        height: 52
                        friend: model
                        hosting_game: root.win.hosting_game
                        onRow_clicked: user_id => root.win.friend_clicked(user_id)
                        onOpen_chat: user_id => root.win.open_chat(user_id)
                        onOpen_profile: user_id => root.win.open_profile(user_id)
                        onJoin_friend: (user_id, game_id) => root.win.join_friend(user_id, game_id)
                        onInvite_friend: (user_id, username) => root.win.invite_friend(user_id, username)
                    }
                }
            }
        }

        Rectangle {
            objectName: "add_friend_bar"
            BoxLayout.minimum: 48
            BoxLayout.maximum: 48
            color: Theme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.control
            }
            BoxLayout {
                x: 10
                y: 9
                width: parent.width - 20
                height: 30
                spacing: 8

                TextField {
                    id: add_friend_field
                    objectName: "add_friend_field"
                    BoxLayout.minimum: 160
                    BoxLayout.preferred: 0
                    BoxLayout.stretch: 1
                    implicitHeight: 30
                    placeholderText: "Nome ou #código do amigo..."
                    onAccepted: root.submit_friend_request()
                }
                Rectangle {
                    objectName: "add_friend_button"
                    BoxLayout.minimum: 72
                    BoxLayout.maximum: 72
                    implicitWidth: 72
                    implicitHeight: 30
                    radius: Theme.radius_small
                    color: Theme.accent_deep

                    MouseArea {
                        objectName: "add_friend_area"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.submit_friend_request()
                    }
                    PlainLabel {
                        anchors.centerIn: parent
                        text: "ADICIONAR"
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_tiny
                        font.weight: Theme.weight_heavy
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "frame_border"
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_dialog
    }

    Loader {
        objectName: "dismiss_layer_loader"
        anchors.fill: parent
        active: root.win.status_menu_open
        sourceComponent: MouseArea {
            objectName: "status_menu_dismiss_layer"
            onClicked: root.win.status_menu_open = false
        }
    }

    Loader {
        objectName: "status_menu_loader"
        x: 68
        y: 62
        active: root.win.status_menu_open
        sourceComponent: FriendsStatusMenu {
            selected_status: root.win.selected_status
            onChosen: key => root.choose_status(key)
            ModalLayer { onClose_requested: root.win.status_menu_open = false }
        }
    }
}
