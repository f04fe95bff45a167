import QtQuick
import Halvenport

// The manage bar of the detail page: "Abrir Pasta Local" always, then, for an installed game, verify,
// move (with two or more library folders), uninstall and the library-folder chip.
Row {
    id: bar
    objectName: "gameManageMenu"
    required property var page
    readonly property MainWindowState win: page ? page.win : null
    readonly property bool installed: win ? win.selected_game_installed : false
    readonly property int folder_count: folders.count
    // Launching or running: the game's files must stay where they are.
    readonly property bool running: win ? win.selected_game_running : false
    spacing: 10
    height: 34

    Repeater {
        id: folders
        model: bar.win ? bar.win.library_folder_rows : null
        delegate: Item {}
    }

    GameManageButton {
        objectName: "openFolderButton"
        width: 180
        label: "Abrir Pasta Local"
        icon: "qrc:/Halvenport/icons/folder.svg"
        onClicked: bar.page.open_game_folder()
    }
    Loader {
        objectName: "verifyItemLoader"
        active: bar.installed
        sourceComponent: GameManageButton {
            objectName: "gameManageVerifyItem"
            width: 170
            label: "Verificar Integridade"
            icon: "qrc:/Halvenport/icons/shield.svg"
            icon_color: "#60a5fa"
            normal_color: "#222222"
            hover_color: "#2b2b2b"
            onClicked: bar.page.check_game_files()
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
            icon_color: "#22c55e"
            label_color: "#22c55e"
            border.color: "#22c55e"
            onClicked: bar.page.open_move_install(bar.win ? bar.win.selected_game_id : "")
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
            icon_color: "#f87171"
            label_color: "#f87171"
            border.color: "#7f1d1d"
            onClicked: bar.page.uninstall_game()
        }
    }
    Loader {
        objectName: "folderChipLoader"
        active: bar.installed && bar.win && bar.win.library_folder_label !== ""
        sourceComponent: Rectangle {
            objectName: "gameManageIconItem"
            width: chip_row.implicitWidth + 20
            height: 34
            radius: 6
            color: "#151515"
            border.width: 1
            border.color: "#262626"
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
                    color: "#6f6f6f"
                    Accessible.role: Accessible.Graphic
                }
                Text {
                    objectName: "label"
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: bar.win ? bar.win.library_folder_label : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: "#a3a3a3"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: bar.page.library_folder_label
                }
            }
        }
    }
}
