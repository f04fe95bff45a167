import QtQuick
import Halvenport
import Halvenport.Launcher

// The main window's own title bar in two rows: the 32 px menu row (brand menu, text menus,
// drag area, notices and notifications, account button, window buttons) and the 40 px row of
// page tabs. It only shows its inputs and reports clicks: the menu buttons ask for a new
// `open_menu`, the tabs ask for a page; the main window writes both values back.
Item {
    id: bar

    property int current_page: 1
    property int open_menu: 0
    property bool signed_in: false
    property bool window_maximized: false
    property string display_name
    property string user_name
    property string avatar_letter: "O"
    property imageRef avatar_image
    property string presence_status: "offline"
    property int wallet_cents: 0
    property string wallet_text: "R$ 0,00"
    property int unread_notice_count: 0
    property int unread_notification_count: 0

    signal minimize_window()
    signal toggle_maximize()
    signal close_window()
    signal drag_window()
    signal sign_in_requested()
    signal navigate(int page)
    // The value `open_menu` should take after a menu button was clicked.
    signal open_menu_requested(int menu)

    // One click on button k opens menu k, or closes it when it is the open one.
    function toggle_menu(k) {
        open_menu_requested(open_menu === k ? 0 : k)
    }

    readonly property string account_label: !signed_in ? "Entrar" : display_name !== "" ? display_name : user_name
    readonly property string profile_tab_label: display_name !== "" ? "MEU PERFIL (" + display_name + ")"
                                                : user_name !== "" ? "MEU PERFIL (" + user_name + ")" : "MEU PERFIL"

    // The menu row's height: what a modal dialog of the main window leaves live above it.
    readonly property int menu_row_height: 32

    implicitWidth: Math.max(menu_row.implicitWidth, nav_row.implicitWidth)
    implicitHeight: 72

    Rectangle {
        objectName: "menuRow"
        width: bar.width
        height: bar.menu_row_height
        color: Theme.surface

        Rectangle {
            y: 31
            width: parent.width
            height: 1
            color: Theme.control
        }

        BoxLayout {
            id: menu_row
            anchors.fill: parent
            left_padding: 8
            right_padding: 0
            spacing: 4
            alignment: BoxLayout.Stretch

            BoxLayout {
                id: left_group
                objectName: "leftMenuGroup"
                spacing: 2
                alignment: BoxLayout.Stretch

                TopBarMenuButton {
                    id: brand_button
                    objectName: "brandMenuButton"
                    menu_number: 1
                    open_menu: bar.open_menu
                    implicitWidth: brand_row.implicitWidth
                    BoxLayout.fill_cross: false
                    onClicked: bar.toggle_menu(menu_number)

                    BoxLayout {
                        id: brand_row
                        anchors.fill: parent
                        left_padding: 6
                        right_padding: 8
                        spacing: 6

                        Rectangle {
                            objectName: "brandLogoTile"
                            implicitWidth: 16
                            implicitHeight: 16
                            BoxLayout.minimum: 16
                            BoxLayout.maximum: 16
                            BoxLayout.fill_cross: false
                            radius: Theme.radius_chip
                            color: Theme.accent

                            PlainLabel {
                                x: (16 - width) / 2
                                y: (16 - height) / 2
                                text: "O"
                                font.pixelSize: Theme.font_tiny
                                font.weight: Theme.weight_black
                                color: Theme.text_bright
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        PlainLabel {
                            objectName: "brandName"
                            text: "HALVENPORT"
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_heavy
                            color: brand_button.active ? Theme.text_bright : Theme.text
                            verticalAlignment: Text.AlignVCenter
                        }
                        PlainLabel {
                            objectName: "brandCaret"
                            text: "▾"
                            font.pixelSize: 9
                            color: brand_button.active ? Theme.accent_text : Theme.text_dim
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                Repeater {
                    model: [{ label: "View", number: 2 }, { label: "Friends", number: 3 },
                            { label: "Games", number: 4 }, { label: "Help", number: 5 }]

                    TopBarMenuButton {
                        id: text_button
                        required property var modelData
                        objectName: "menuButton" + modelData.label
                        menu_number: modelData.number
                        open_menu: bar.open_menu
                        implicitWidth: menu_label.implicitWidth + 16
                        BoxLayout.fill_cross: false
                        onClicked: bar.toggle_menu(menu_number)

                        PlainLabel {
                            id: menu_label
                            objectName: "menuLabel"
                            x: 8
                            height: 24
                            text: text_button.modelData.label
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_semibold
                            color: text_button.active ? Theme.text_bright : Theme.text_muted
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }

            WindowDragArea {
                objectName: "topBarDragArea"
                BoxLayout.minimum: 0
                BoxLayout.preferred: 0
                BoxLayout.stretch: 1
                onDrag_pressed: bar.drag_window()
            }

            BoxLayout {
                id: right_group
                objectName: "rightGroup"
                spacing: 4
                alignment: BoxLayout.Stretch

                Repeater {
                    model: [{ name: "noticesButton", dot: "TopBarNoticesDot", icon: "megaphone", number: 6, dot_color: Theme.accent },
                            { name: "notificationsButton", dot: "TopBarNotificationsDot", icon: "bell", number: 7, dot_color: Theme.success }]

                    TopBarMenuButton {
                        id: icon_button
                        required property var modelData
                        readonly property int unread: modelData.number === 6 ? bar.unread_notice_count
                                                                              : bar.unread_notification_count
                        objectName: modelData.name
                        menu_number: modelData.number
                        open_menu: bar.open_menu
                        implicitWidth: 28
                        BoxLayout.minimum: 28
                        BoxLayout.maximum: 28
                        BoxLayout.fill_cross: false
                        onClicked: bar.toggle_menu(menu_number)

                        SvgIcon {
                            objectName: "icon"
                            x: 7.5
                            y: 5.5
                            width: 13
                            height: 13
                            source: "qrc:/Halvenport/icons/" + icon_button.modelData.icon + ".svg"
                            color: icon_button.active ? Theme.text_bright : Theme.text_muted
                        }
                        Loader {
                            objectName: icon_button.modelData.dot + "Loader"
                            active: icon_button.unread > 0
                            sourceComponent: Rectangle {
                                objectName: icon_button.modelData.dot
                                x: 21
                                y: 3
                                width: 6
                                height: 6
                                radius: Theme.radius_chip
                                color: icon_button.modelData.dot_color
                            }
                        }
                    }
                }

                TopBarMenuButton {
                    id: account_button
                    objectName: "accountButton"
                    menu_number: 8
                    open_menu: bar.open_menu
                    hover_border_color: Theme.border_strong
                    implicitWidth: account_row.implicitWidth
                    BoxLayout.fill_cross: false
                    onClicked: {
                        if (!bar.signed_in)
                            bar.sign_in_requested()
                        else
                            bar.toggle_menu(menu_number)
                    }

                    BoxLayout {
                        id: account_row
                        anchors.fill: parent
                        left_padding: 6
                        right_padding: 8
                        spacing: 6
                        alignment: BoxLayout.Stretch

                        Rectangle {
                            objectName: "avatarFrame"
                            implicitWidth: 18
                            implicitHeight: 18
                            BoxLayout.minimum: 18
                            BoxLayout.maximum: 18
                            BoxLayout.fill_cross: false
                            radius: Theme.radius_small
                            color: Theme.control
                            border.width: 1.5
                            border.color: Theme.presence_color(bar.presence_status)

                            // The picture is cut to the frame's rounded inside; the letter
                            // only to its box.
                            Item {
                                anchors.fill: parent
                                clip: true

                                Loader {
                                    objectName: "TopBarAvatarImageLoader"
                                    active: bar.avatar_image.width !== 0
                                    sourceComponent: RoundedImage {
                                        objectName: "TopBarAvatarImage"
                                        width: 18
                                        height: 18
                                        radius: Theme.radius_small
                                        fill_mode: RoundedImage.Cover
                                        source: bar.avatar_image.url
                                    }
                                }
                                Loader {
                                    objectName: "TopBarAvatarLetterLoader"
                                    active: bar.avatar_image.width === 0
                                    sourceComponent: PlainLabel {
                                        objectName: "TopBarAvatarLetter"
                                        x: (18 - width) / 2
                                        y: (18 - height) / 2
                                        text: bar.avatar_letter
                                        font.pixelSize: Theme.font_tiny
                                        font.weight: Theme.weight_heavy
                                        color: Theme.text_bright
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                            }
                        }
                        PlainLabel {
                            objectName: "accountName"
                            text: bar.account_label
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_bold
                            color: account_button.active ? Theme.text_bright : Theme.text
                            verticalAlignment: Text.AlignVCenter
                        }
                        Loader {
                            objectName: "TopBarWalletChipLoader"
                            active: bar.signed_in && bar.wallet_cents > 0
                            BoxLayout.fill_cross: false
                            sourceComponent: Rectangle {
                                objectName: "TopBarWalletChip"
                                implicitWidth: wallet_label.implicitWidth + 12
                                implicitHeight: 18
                                radius: Theme.radius_chip
                                color: Theme.surface_raised
                                border.width: 1
                                border.color: Theme.success_edge_soft

                                PlainLabel {
                                    id: wallet_label
                                    objectName: "walletText"
                                    x: 6
                                    width: parent.width - 12
                                    height: 18
                                    text: bar.wallet_text
                                    font.pixelSize: Theme.font_tiny
                                    font.weight: Theme.weight_heavy
                                    color: Theme.success
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "windowControlsSeparator"
                    implicitWidth: 1
                    implicitHeight: 14
                    BoxLayout.minimum: 1
                    BoxLayout.maximum: 1
                    BoxLayout.fill_cross: false
                    color: Theme.control
                }

                Item {
                    objectName: "windowControls"
                    implicitWidth: 134
                    BoxLayout.minimum: 134
                    BoxLayout.maximum: 134

                    TitleButton {
                        objectName: "minimizeButton"
                        width: 44
                        height: 32
                        icon: "qrc:/Halvenport/icons/minus.svg"
                        onClicked: bar.minimize_window()
                    }
                    TitleButton {
                        objectName: "maximizeButton"
                        x: 44
                        width: 44
                        height: 32
                        icon: bar.window_maximized ? "qrc:/Halvenport/icons/restore.svg"
                                                   : "qrc:/Halvenport/icons/maximize.svg"
                        onClicked: bar.toggle_maximize()
                    }
                    TitleButton {
                        objectName: "closeButton"
                        x: 88
                        width: 46
                        height: 32
                        icon: "qrc:/Halvenport/icons/x.svg"
                        hover_color: Theme.danger
                        pressed_color: Theme.danger
                        onClicked: bar.close_window()
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "navRow"
        y: bar.menu_row_height
        width: bar.width
        height: 40
        color: Theme.surface

        Rectangle {
            y: 39
            width: parent.width
            height: 1
            color: Theme.control
        }

        BoxLayout {
            id: nav_row
            anchors.fill: parent
            left_padding: 10
            right_padding: 12
            spacing: 8
            alignment: BoxLayout.Stretch

            BoxLayout {
                objectName: "tabGroup"
                spacing: 4
                alignment: BoxLayout.Start
                BoxLayout.fill_cross: false
                BoxLayout.cross_minimum: 30
                BoxLayout.cross_maximum: 30

                Repeater {
                    model: [{ page: 0, label: "LOJA", icon: "cart", size: 13 },
                            { page: 1, label: "BIBLIOTECA", icon: "gamepad", size: 14 },
                            { page: 2, label: "COMUNIDADE", icon: "globe", size: 14 },
                            { page: 3, label: "", icon: "user", size: 13 }]

                    TopBarTab {
                        required property var modelData
                        objectName: "tab" + modelData.page
                        page: modelData.page
                        current_page: bar.current_page
                        label: modelData.page === 3 ? bar.profile_tab_label : modelData.label
                        icon: "qrc:/Halvenport/icons/" + modelData.icon + ".svg"
                        icon_size: modelData.size
                        onClicked: bar.navigate(page)
                    }
                }
            }

            Item {
                objectName: "navFiller"
                BoxLayout.minimum: 0
                BoxLayout.preferred: 0
                BoxLayout.stretch: 1
            }
        }
    }
}
