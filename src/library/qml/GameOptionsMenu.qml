import QtQuick
import Halvenport
import Halvenport.Library

// The context menu of one game of the library list, placed at (menu_x, menu_y) of the page. A
// transparent overlay over the whole page closes it on any press outside the frame; every entry
// closes it and then raises its callback on the library state.
Item {
    id: menu
    objectName: "gameOptionsMenu"
    required property LibraryState library
    // The right-clicked game and where the page places the menu.
    property string game_id
    property string game_name
    property bool installed: false
    property real menu_x: 0
    property real menu_y: 0

    signal close_requested()
    // Opens a page of the main window with its reloads (0 the store); the page closes the menu first.
    signal open_page(int page)
    readonly property int folder_count: folders.count
    // The menu's game is the selected one; launching or running, its files must stay where they are.
    readonly property bool running: library.selected_game_running
    // The entry does what the card's button does: an installed game whose card downloads (a repair, an
    // update) is not offered for play.
    readonly property bool plays: installed && library.selected_game_action !== "download"

    function close_then(action) {
        menu.close_requested()
        action()
    }

    Repeater {
        id: folders
        model: menu.library.library_folder_rows
        delegate: Item {}
    }

    MouseArea {
        objectName: "overlay"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: menu.close_requested()
    }

    BoxShadow {
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        radius: Theme.radius_large
        offset_y: 6
        blur: 16
        color: Theme.shadow
    }

    Rectangle {
        id: frame
        objectName: "frame"
        x: menu.menu_x
        y: menu.menu_y
        width: 220
        height: column.implicitHeight
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_large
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
                PlainLabel {
                    objectName: "header"
                    x: 8
                    width: 192
                    height: 24
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: menu.game_name
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                    color: Theme.text_muted
                }
            }
            Rectangle { width: 208; height: 1; color: Theme.control }
            Item { width: 208; height: 2 }
            // The game that runs (or is starting) says so instead of offering to start it again.
            GameMenuEntry {
                objectName: "primaryEntry"
                enabled: !(menu.installed && menu.running)
                label: menu.installed && menu.running ? "Jogo em execução" : menu.plays ? "Jogar Agora" : "Instalar Jogo"
                icon: menu.plays ? "qrc:/Halvenport/icons/play.svg" : "qrc:/Halvenport/icons/download.svg"
                icon_color: menu.plays ? Theme.success : Theme.accent_text
                label_color: Theme.text_bright
                label_weight: 600
                onClicked: menu.close_then(() => menu.library.run_game_action())
            }
            GameMenuEntry {
                objectName: "filesEntry"
                label: "Ver Local dos Arquivos"
                icon: "qrc:/Halvenport/icons/folder.svg"
                onClicked: menu.close_then(() => menu.library.open_game_folder())
            }
            Loader {
                objectName: "verifyEntryLoader"
                active: menu.installed
                sourceComponent: GameMenuEntry {
                    objectName: "gameOptionsVerifyItem"
                    label: "Verificar Integridade"
                    icon: "qrc:/Halvenport/icons/shield.svg"
                    icon_color: Theme.accent_text
                    onClicked: menu.close_then(() => menu.library.check_game_files())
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
                    icon_color: Theme.success
                    label_color: Theme.success
                    onClicked: {
                        const game_id = menu.game_id
                        menu.close_then(() => menu.library.open_move_install(game_id))
                    }
                }
            }
            GameMenuEntry {
                objectName: "storeEntry"
                label: "Ver Página na Loja"
                icon: "qrc:/Halvenport/icons/cart.svg"
                onClicked: menu.open_page(0)
            }
            GameMenuEntry {
                objectName: "propertiesEntry"
                label: "Propriedades..."
                icon: "qrc:/Halvenport/icons/cog.svg"
                onClicked: {
                    const game_id = menu.game_id
                    menu.close_then(() => menu.library.open_game_properties(game_id))
                }
            }
            Loader {
                objectName: "separatorLoader"
                active: menu.installed
                sourceComponent: Rectangle { width: 208; height: 1; color: Theme.control }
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
                    icon_color: Theme.danger
                    label_color: Theme.danger_text
                    label_weight: 600
                    hover_color: Theme.surface_raised
                    onClicked: menu.close_then(() => menu.library.uninstall_game())
                }
            }
        }
    }
}
