import QtQuick
import Halvenport

// One library folder in the settings window: label, "PADRÃO" badge, path, usage bar, free space and
// games, and the folder's buttons. The default folder can only be opened; a folder holding games
// cannot be removed from here. The row reads its entry and only raises signals with its path.
Rectangle {
    id: row
    objectName: "libraryFolderRow"

    required property string label
    required property string path
    required property string free_space
    required property string games_summary
    required property real used_fraction
    required property bool is_default
    required property int installed_count
    signal open_folder(string path)
    signal make_default_folder(string path)
    signal remove_folder(string path)

    implicitHeight: 64
    height: 64
    radius: Theme.radius_large
    color: Theme.surface_raised
    border.width: 1
    border.color: row.is_default ? Theme.accent : Theme.border

    Column {
        id: left
        objectName: "leftColumn"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(240, titleLine.implicitWidth)
        spacing: 4

        Row {
            id: titleLine
            objectName: "titleLine"
            spacing: 8
            PlainLabel {
                id: title
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                font.pixelSize: Theme.font_text
                font.weight: Font.Bold
                color: Theme.text_bright
            }
            Loader {
                objectName: "defaultBadge"
                active: row.is_default
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    width: 58
                    height: 18
                    radius: Theme.radius_small
                    color: Theme.accent_deep
                    PlainLabel {
                        anchors.centerIn: parent
                        text: "PADRÃO"
                        font.pixelSize: Theme.font_tiny
                        font.weight: Font.Bold
                        color: Theme.accent_text
                    }
                }
            }
        }
        PlainLabel {
            objectName: "path"
            width: Math.min(left.width, 340)
            text: row.path
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.font_small
            color: Theme.text_muted
        }
        Rectangle {
            objectName: "usageTrack"
            width: 240
            height: 4
            radius: Theme.radius_tiny
            color: Theme.surface
            clip: true
            Rectangle {
                objectName: "usageFill"
                width: 240 * row.used_fraction
                height: 4
                radius: Theme.radius_tiny
                color: row.used_fraction > 0.9 ? Theme.danger : Theme.accent
            }
        }
    }

    Row {
        objectName: "rightPart"
        anchors.right: parent.right
        anchors.rightMargin: 14
        height: 64
        spacing: 10

        Column {
            objectName: "infoColumn"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            width: Math.max(freeSpace.implicitWidth, games.implicitWidth)
            PlainLabel {
                id: freeSpace
                objectName: "freeSpace"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: row.free_space === "" ? "" : row.free_space + " livres"
                font.pixelSize: Theme.font_small
                font.weight: Font.DemiBold
                color: Theme.success
            }
            PlainLabel {
                id: games
                objectName: "games"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: row.games_summary === "" ? "Nenhum jogo instalado" : row.games_summary
                font.pixelSize: Theme.font_tiny
                color: Theme.text_dim
            }
        }
        // Centred in the row like the texts beside it: at the row's top the buttons would cover its border.
        Row {
            objectName: "buttonLine"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Loader {
                objectName: "makeDefaultButton"
                active: !row.is_default
                sourceComponent: FolderRowButton {
                    width: 90
                    text: "Tornar Padrão"
                    bordered: true
                    normal_color: Theme.control
                    hover_color: Theme.control_hover
                    label_color: Theme.text
                    label_weight: Font.DemiBold
                    onClicked: row.make_default_folder(row.path)
                }
            }
            FolderRowButton {
                objectName: "openButton"
                width: 76
                text: "Abrir Pasta"
                normal_color: Theme.surface_raised
                hover_color: Theme.control
                label_color: Theme.text_muted
                label_weight: Font.Normal
                onClicked: row.open_folder(row.path)
            }
            Loader {
                objectName: "removeButton"
                active: !row.is_default && row.installed_count === 0
                sourceComponent: FolderRowButton {
                    width: 28
                    text: "✕"
                    normal_color: Theme.surface_raised
                    hover_color: Theme.control
                    label_color: Theme.danger
                    label_weight: Font.Bold
                    onClicked: row.remove_folder(row.path)
                }
            }
        }
    }
}
