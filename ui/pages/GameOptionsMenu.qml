import QtQuick
import Halvenport

// The context menu of one game of the library list, placed at (options_menu_x, options_menu_y) of
// the page. A transparent overlay over the whole page closes it on any press outside the frame;
// every entry closes it and then raises its page callback.
Item {
    id: menu
    objectName: "gameOptionsMenu"
    required property var page
    readonly property MainWindowState win: page ? page.win : null
    readonly property bool installed: page.options_menu_game_installed
    readonly property int folder_count: folders.count
    // The menu's game is the selected one; launching or running, its files must stay where they are.
    readonly property bool running: win ? win.selected_game_running : false

    width: win ? win.page_area_width : 0
    height: win ? win.page_area_height : 0

    function close_then(action) {
        menu.page.options_menu_open = false
        action()
    }

    Repeater {
        id: folders
        model: menu.win ? menu.win.library_folder_rows : null
        delegate: Item {}
    }

    MouseArea {
        objectName: "overlay"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: menu.page.options_menu_open = false
    }

    BoxShadow {
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        radius: 8
        offset_y: 6
        blur: 16
        color: "#de000000"
    }

    Rectangle {
        id: frame
        objectName: "frame"
        x: menu.page.options_menu_x
        y: menu.page.options_menu_y
        width: 220
        height: column.implicitHeight
        color: "#151515"
        border.width: 1
        border.color: "#383838"
        radius: 8
        clip: true

        MouseArea {
            objectName: "frameCatcher"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Column {
            id: column
            x: 6
            width: 208
            topPadding: 6
            bottomPadding: 6
            spacing: 2

            Item {
                width: 208
                height: 24
                Text {
                    objectName: "header"
                    x: 8
                    width: 192
                    height: 24
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: menu.page.options_menu_game_name
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: 800
                    color: "#a3a3a3"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Rectangle { width: 208; height: 1; color: "#222222" }
            Item { width: 208; height: 2 }
            GameMenuEntry {
                objectName: "primaryEntry"
                label: menu.installed ? "Jogar Agora" : "Instalar Jogo"
                icon: menu.installed ? "qrc:/Halvenport/icons/play.svg" : "qrc:/Halvenport/icons/download.svg"
                icon_color: menu.installed ? "#22c55e" : "#60a5fa"
                label_color: "#ffffff"
                label_weight: 600
                onClicked: menu.close_then(() => menu.page.run_game_action())
            }
            GameMenuEntry {
                objectName: "filesEntry"
                label: "Ver Local dos Arquivos"
                icon: "qrc:/Halvenport/icons/folder.svg"
                onClicked: menu.close_then(() => menu.page.open_game_folder())
            }
            Loader {
                objectName: "verifyEntryLoader"
                active: menu.installed
                sourceComponent: GameMenuEntry {
                    objectName: "gameOptionsVerifyItem"
                    label: "Verificar Integridade"
                    icon: "qrc:/Halvenport/icons/shield.svg"
                    icon_color: "#60a5fa"
                    onClicked: menu.close_then(() => menu.page.check_game_files())
                }
            }
            Loader {
                objectName: "moveEntryLoader"
                active: menu.installed && menu.folder_count >= 2
                sourceComponent: GameMenuEntry {
                    objectName: "gameOptionsMoveItem"
                    label: "Mover Instalação..."
                    enabled: !menu.running
                    icon: "qrc:/Halvenport/icons/move.svg"
                    icon_color: "#22c55e"
                    label_color: "#22c55e"
                    onClicked: {
                        const game_id = menu.page.options_menu_game_id
                        menu.close_then(() => menu.page.open_move_install(game_id))
                    }
                }
            }
            GameMenuEntry {
                objectName: "storeEntry"
                label: "Ver Página na Loja"
                icon: "qrc:/Halvenport/icons/cart.svg"
                onClicked: menu.close_then(() => menu.page.navigate_to_page(0))
            }
            GameMenuEntry {
                objectName: "propertiesEntry"
                label: "Propriedades..."
                icon: "qrc:/Halvenport/icons/cog.svg"
                onClicked: {
                    const game_id = menu.page.options_menu_game_id
                    menu.close_then(() => menu.page.open_game_properties(game_id))
                }
            }
            Loader {
                objectName: "separatorLoader"
                active: menu.installed
                sourceComponent: Rectangle { width: 208; height: 1; color: "#222222" }
            }
            Loader {
                objectName: "spacerLoader"
                active: menu.installed
                sourceComponent: Item { width: 208; height: 2 }
            }
            Loader {
                objectName: "uninstallEntryLoader"
                active: menu.installed
                sourceComponent: GameMenuEntry {
                    objectName: "gameOptionsUninstallItem"
                    label: "Desinstalar Jogo"
                    enabled: !menu.running
                    icon: "qrc:/Halvenport/icons/x.svg"
                    icon_size: 11
                    icon_color: "#ef4444"
                    label_color: "#f87171"
                    label_weight: 600
                    hover_color: "#1b1b1b"
                    onClicked: menu.close_then(() => menu.page.uninstall_game())
                }
            }
        }
    }
}
