import QtQuick
import Halvenport

// Nothing running, paused or queued: every game is up to date, and a button back to the library.
Rectangle {
    id: card
    objectName: "downloadsEmptyState"
    required property var page

    implicitHeight: 180
    implicitWidth: Math.max(48, title.implicitWidth, subtitle.implicitWidth, label.implicitWidth + 32)
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8

    Column {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            objectName: "iconDisc"
            x: (parent.width - 48) / 2
            width: 48
            height: 48
            radius: 24
            color: "#222222"
            SvgIcon {
                objectName: "checkIcon"
                x: 13
                y: 13
                width: 22
                height: 22
                source: "qrc:/Halvenport/icons/check-pill.svg"
                color: "#22c55e"
                Accessible.role: Accessible.Graphic
            }
        }
        Text {
            id: title
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Nenhum download ou atualização na fila"
            font.pixelSize: 15
            font.weight: 700
            color: "#ffffff"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: subtitle
            objectName: "subtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Todos os seus jogos estão atualizados e prontos para jogar."
            font.pixelSize: 12
            color: "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "libraryButton"
            width: parent.width
            height: 32
            radius: 4
            color: "#1d4ed8"
            MouseArea {
                objectName: "area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.page.open_library()
            }
            Text {
                id: label
                objectName: "label"
                x: 16
                width: parent.width - 32
                height: 32
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "VER MINHA BIBLIOTECA"
                font.pixelSize: 11
                font.weight: 700
                color: "#ffffff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
