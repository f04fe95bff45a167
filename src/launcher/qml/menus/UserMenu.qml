import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher

// The account drop-down under the user badge (open_menu 8): the signed-in user with their presence,
// then the own profile, switching account, ending the session and ending every session. Each entry
// closes the menu and then raises its callback once; clicks elsewhere on the menu keep it open.
Item {
    id: menu
    objectName: "userMenu"

    required property MainWindowState win
    required property AccountState account
    property real window_width: 0

    readonly property string presence: account.presence_status
    readonly property string presence_label: presence === "in_game"
                                             ? (account.chosen_presence_status === "away" ? "Em jogo (Ausente)"
                                                                                           : "Em jogo")
                                             : presence === "online" ? "Disponível"
                                             : presence === "away" ? "Ausente"
                                             : presence === "invisible" ? "Invisível" : "Offline"
    readonly property color presence_color: Theme.presence_color(presence)
    readonly property color presence_label_color: Theme.presence_text_color(presence)
    // The rows' width: 184, or what the widest entry needs to show its label whole.
    readonly property real row_width: Math.max(184, profile_entry.natural_width, switch_entry.natural_width,
                                               sign_out_entry.natural_width, everywhere_entry.natural_width)

    // Closes the menu, then raises the entry's callback; what it needs is copied first, as closing
    // destroys the menu.
    function choose(entry) {
        const w = menu.win
        const account = menu.account
        w.open_menu = 0
        switch (entry) {
        case "profile": w.refresh_all(3); break
        case "switch": account.switch_account(); break
        case "sign_out": account.sign_out(); break
        case "sign_out_everywhere": account.sign_out_everywhere(); break
        }
    }

    x: window_width - 340
    y: 32
    width: row_width + 16
    height: 212
    opacity: 0
    Component.onCompleted: fade.start()

    DropDownFade {
        id: fade
        target: menu
    }

    BoxShadow {
        width: menu.width
        height: 212
        radius: Theme.radius_medium
        offset_y: 6
        blur: 14
        color: Theme.scrim
    }

    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_medium
    }

    Item {
        objectName: "clip"
        x: 1
        y: 1
        width: menu.width - 2
        height: 210
        clip: true

        MouseArea {
            objectName: "clickCatcher"
            anchors.fill: parent
        }

        Column {
            objectName: "content"
            x: 7
            y: 7
            spacing: 4

            Item {
                id: header
                objectName: "header"
                width: menu.row_width
                height: Math.max(30, name_column.implicitHeight) + 10

                Rectangle {
                    objectName: "avatar"
                    x: 6
                    y: 4
                    width: 30
                    height: 30
                    radius: Theme.radius_medium
                    color: Theme.control
                    border.width: 2
                    border.color: menu.presence_color

                    PlainLabel {
                        objectName: "avatarLetter"
                        anchors.centerIn: parent
                        text: menu.account.avatar_letter
                        font.pixelSize: Theme.font_text
                        font.weight: Theme.weight_heavy
                        color: Theme.text_bright
                    }
                }

                Column {
                    id: name_column
                    objectName: "nameColumn"
                    x: 44
                    y: 4 + (header.height - 10 - implicitHeight) / 2
                    spacing: 1

                    PlainLabel {
                        objectName: "name"
                        text: menu.account.display_name !== "" ? menu.account.display_name
                                                               : menu.account.user_name
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_bold
                        color: Theme.text_bright
                    }
                    Row {
                        objectName: "status"
                        spacing: 4

                        Rectangle {
                            objectName: "presenceDot"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: Theme.radius_chip
                            color: menu.presence_color
                        }
                        PlainLabel {
                            objectName: "presenceLabel"
                            text: menu.presence_label
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_semibold
                            color: menu.presence_label_color
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }

            Rectangle {
                objectName: "separator1"
                width: menu.row_width
                height: 1
                color: Theme.control
            }
            UserMenuEntry {
                id: profile_entry
                objectName: "profileEntry"
                width: menu.row_width
                text: "Ver meu perfil"
                icon: "user"
                onClicked: menu.choose("profile")
            }
            UserMenuEntry {
                id: switch_entry
                objectName: "switchAccountEntry"
                width: menu.row_width
                text: "Trocar de conta"
                icon: "friends"
                onClicked: menu.choose("switch")
            }
            Rectangle {
                objectName: "separator2"
                width: menu.row_width
                height: 1
                color: Theme.control
            }
            UserMenuEntry {
                id: sign_out_entry
                objectName: "signOutEntry"
                width: menu.row_width
                text: "Encerrar sessão"
                icon: "log-out"
                icon_color: Theme.danger
                label_color: Theme.danger
                hover_background: Theme.danger_deep
                hover_icon_color: Theme.text_bright
                hover_label_color: Theme.text_bright
                onClicked: menu.choose("sign_out")
            }
            UserMenuEntry {
                id: everywhere_entry
                objectName: "signOutEverywhereEntry"
                width: menu.row_width
                text: "Sair de todos os dispositivos"
                icon: "log-out"
                icon_color: Theme.danger
                label_color: Theme.danger
                hover_background: Theme.danger_deep
                hover_icon_color: Theme.text_bright
                hover_label_color: Theme.text_bright
                onClicked: menu.choose("sign_out_everywhere")
            }
        }
    }
}
