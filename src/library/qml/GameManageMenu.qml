import QtQuick
import Halvenport
import Halvenport.Library

// The manage bar of the detail page: "Abrir Pasta Local" always, then, for an installed game, verify,
// move (with two or more library folders), uninstall and the library-folder chip, on one line: the
// detail page widens its information column to the bar's width.
Row {
    id: bar
    objectName: "gameManageMenu"
    required property LibraryState library
    readonly property bool installed: library.selected_game_installed
    readonly property int folder_count: folders.count
    // Launching or running: the game's files must stay where they are.
    readonly property bool running: library.selected_game_running
    spacing: 10

    Repeater {
        id: folders
        model: bar.library.library_folder_rows
        delegate: Item {}
    }

    GameManageButton {
        objectName: "openFolderButton"
        width: 180
        label: "Abrir Pasta Local"
        icon: "qrc:/Halvenport/icons/folder.svg"
        onClicked: bar.library.open_game_folder()
    }
    Loader {
        objectName: "verifyItemLoader"
        active: bar.installed
        sourceComponent: GameManageButton {
            objectName: "gameManageVerifyItem"
            width: 170
            label: "Verificar Integridade"
            icon: "qrc:/Halvenport/icons/shield.svg"
            icon_color: Theme.accent_text
            normal_color: Theme.control
            hover_color: Theme.control_hover
            onClicked: bar.library.check_game_files()
        }
    }
    Loader {
        objectName: "moveItemLoader"
        active: bar.installed && bar.folder_count >= 2
        sourceComponent: GameManageButton {
            objectName: "gameManageMoveItem"
            width: 130
            label: "Mover Jogo..."
            enabled: !bar.running
            icon: "qrc:/Halvenport/icons/move.svg"
            icon_color: Theme.success
            label_color: Theme.success
            border.color: Theme.success
            onClicked: bar.library.open_move_install(bar.library.selected_game_id)
        }
    }
    Loader {
        objectName: "uninstallItemLoader"
        active: bar.installed
        sourceComponent: GameManageButton {
            objectName: "gameManageUninstallItem"
            width: 145
            label: "Desinstalar Jogo"
            enabled: !bar.running
            icon: "qrc:/Halvenport/icons/x.svg"
            icon_size: 11
            icon_color: Theme.danger_text
            label_color: Theme.danger_text
            border.color: Theme.danger_deep
            onClicked: bar.library.uninstall_game()
        }
    }
    Loader {
        objectName: "folderChipLoader"
        active: bar.installed && bar.library.library_folder_label !== ""
        sourceComponent: Rectangle {
            objectName: "gameManageIconItem"
            width: chip_row.implicitWidth + 20
            height: 34
            radius: Theme.radius_medium
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            Row {
                id: chip_row
                x: 10
                height: 34
                spacing: 6
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    source: "qrc:/Halvenport/icons/folder.svg"
                    color: Theme.text_dim
                    Accessible.role: Accessible.Graphic
                }
                PlainLabel {
                    objectName: "label"
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: bar.library.library_folder_label
                    font.pixelSize: Theme.font_small
                    color: Theme.text_muted
                }
            }
        }
    }
}
