import QtQuick
import Halvenport

// Nothing running, paused or queued: every game is up to date, and a button back to the library.
Rectangle {
    id: card
    objectName: "downloadsEmptyState"
    signal open_library()

    implicitHeight: 180
    implicitWidth: Math.max(48, title.implicitWidth, subtitle.implicitWidth, button.implicitWidth + 2 * border.width)
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            objectName: "iconDisc"
            x: (parent.width - 48) / 2
            width: 48
            height: 48
            radius: height / 2
            color: Theme.control
            SvgIcon {
                objectName: "checkIcon"
                x: 13
                y: 13
                width: 22
                height: 22
                source: "qrc:/Halvenport/icons/check-pill.svg"
                color: Theme.success
                Accessible.role: Accessible.Graphic
            }
        }
        PlainLabel {
            id: title
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Nenhum download ou atualização na fila"
            font.pixelSize: Theme.font_title
            font.weight: Theme.weight_bold
            color: Theme.text_bright
        }
        PlainLabel {
            id: subtitle
            objectName: "subtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Todos os seus jogos estão atualizados e prontos para jogar."
            font.pixelSize: Theme.font_body
            color: Theme.text_dim
        }
        // As wide as its label and centred: a card-wide button would paint over the card's side borders.
        Rectangle {
            id: button
            objectName: "libraryButton"
            implicitWidth: label.implicitWidth + 32
            x: (parent.width - width) / 2
            width: Math.min(implicitWidth, card.width - 2 * card.border.width)
            height: 32
            radius: Theme.radius_small
            color: Theme.accent_deep
            MouseArea {
                objectName: "area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.open_library()
            }
            PlainLabel {
                id: label
                objectName: "label"
                x: 16
                width: parent.width - 32
                height: 32
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "VER MINHA BIBLIOTECA"
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_bold
                color: Theme.text_bright
            }
        }
    }
}
