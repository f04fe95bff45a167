import QtQuick
import Halvenport

// "INSTALAÇÃO": the install state, the version and the library folder of the selected game.
Rectangle {
    id: panel
    objectName: "installPanel"
    property string situation_text
    property color situation_color: "#f87171"
    property string version_value
    property string folder_value

    height: rows.height + 32
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8

    component InfoRow: Rectangle {
        id: info_row
        property string label
        property string value
        property color value_color: "#d9d9d9"
        width: parent.width
        height: 36
        color: "#1b1b1b"
        border.width: 1
        border.color: "#262626"
        radius: 6
        Text {
            x: 12
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: info_row.label
            font.pixelSize: 11
            color: "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "value"
            anchors.right: parent.right
            anchors.rightMargin: 12
            width: Math.min(implicitWidth, parent.width * 0.6)
            height: 36
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: info_row.value
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 700
            color: info_row.value_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
            icon_color: "#60a5fa"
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
            value_color: "#60a5fa"
        }
        InfoRow {
            objectName: "folderRow"
            label: "Pasta da biblioteca"
            value: panel.folder_value
        }
    }
}
