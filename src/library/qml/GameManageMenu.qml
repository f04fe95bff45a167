import QtQuick
import Halvenport
import Halvenport.Library

// The manage bar of the detail page: "Abrir Pasta Local" always, then, for an installed game, verify,
// move (with two or more library folders), uninstall and the library-folder chip. The buttons keep
// their widths: the detail page widens its information column to the bar's one line while the window
// has room, and where it has not the bar wraps onto the next line.
Flow {
    id: bar
    objectName: "gameManageMenu"
    required property LibraryState library
    readonly property bool installed: library.selected_game_installed
    readonly property int folder_count: folders.count
    // Launching or running: the game's files must stay where they are.
    readonly property bool running: library.selected_game_running
    // The width of the bar on one line, the chip with its whole label.
    readonly property real one_line_width: {
        const present = [open_folder.width, verify_loader.width, move_loader.width, uninstall_loader.width,
                         chip_loader.item ? (chip_loader.item as Item).implicitWidth : 0].filter(w => w > 0)
        return present.reduce((sum, w) => sum + w, 0) + (present.length - 1) * spacing
    }
    spacing: 10

    // The library folder holding the game, without input.
    component FolderChip: Rectangle {
        id: chip
        property string label
        property real max_width
        objectName: "gameManageIconItem"
        // A label longer than the bar is shortened rather than pushing the chip out of it.
        implicitWidth: chip_label.implicitWidth + 38
        width: Math.min(implicitWidth, max_width)
        height: 34
        radius: Theme.radius_medium
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        SvgIcon {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: "qrc:/Halvenport/icons/folder.svg"
            color: Theme.text_dim
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            id: chip_label
            objectName: "label"
            x: 28
            width: Math.max(0, chip.width - 38)
            height: 34
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: chip.label
            font.pixelSize: Theme.font_small
            color: Theme.text_muted
        }
    }

    Repeater {
        id: folders
        model: bar.library.library_folder_rows
        delegate: Item {}
    }

    GameManageButton {
        id: open_folder
        objectName: "openFolderButton"
        width: 180
        label: "Abrir Pasta Local"
        icon: "qrc:/Halvenport/icons/folder.svg"
        onClicked: bar.library.open_game_folder()
    }
    Loader {
        id: verify_loader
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
        id: move_loader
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
        id: uninstall_loader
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
        id: chip_loader
        objectName: "folderChipLoader"
        active: bar.installed && bar.library.library_folder_label !== ""
        sourceComponent: FolderChip {
            label: bar.library.library_folder_label
            max_width: bar.width
        }
    }
}
