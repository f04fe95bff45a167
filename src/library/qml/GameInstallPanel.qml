import QtQuick
import Halvenport

// "INSTALAÇÃO": the install state, the version and the library folder of the selected game.
Rectangle {
    id: panel
    objectName: "installPanel"
    property string situation_text
    property color situation_color: Theme.danger_text
    property string version_value
    property string folder_value

    height: rows.height + 32
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    component InfoRow: Rectangle {
        id: info_row
        property string label
        property string value
        property color value_color: Theme.text
        width: parent.width
        height: 36
        color: Theme.surface_raised
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_medium
        PlainLabel {
            x: 12
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: info_row.label
            font.pixelSize: Theme.font_small
            color: Theme.text_dim
        }
        PlainLabel {
            objectName: "value"
            anchors.right: parent.right
            anchors.rightMargin: 12
            width: Math.min(implicitWidth, parent.width * 0.6)
            height: 36
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: info_row.value
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            color: info_row.value_color
        }
    }

    Column {
        id: rows
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        GameCardHeader {
            icon: "qrc:/Halvenport/icons/shield.svg"
            icon_color: Theme.accent_text
            title: "INSTALAÇÃO"
        }
        InfoRow {
            objectName: "situationRow"
            label: "Situação"
            value: panel.situation_text
            value_color: panel.situation_color
        }
        InfoRow {
            objectName: "versionRow"
            label: "Versão"
            value: panel.version_value
            value_color: Theme.accent_text
        }
        InfoRow {
            objectName: "folderRow"
            label: "Pasta da biblioteca"
            value: panel.folder_value
        }
    }
}
