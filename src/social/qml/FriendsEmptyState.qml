import QtQuick
import Halvenport

// Fills the place of the friend rows when the loaded list holds nobody.
Item {
    id: box
    objectName: "empty_state_box"

    implicitHeight: 120

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: box.width
        spacing: 6

        SvgIcon {
            objectName: "empty_state_icon"
            x: (box.width - 28) / 2
            width: 28
            height: 28
            source: "qrc:/Halvenport/icons/friends.svg"
            color: Theme.text_dim
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            objectName: "empty_state_title"
            width: box.width
            text: "Nenhum amigo encontrado"
            color: Theme.text_dim
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            objectName: "empty_state_hint"
            width: box.width
            text: "Compartilhe seu código para adicionar amigos."
            color: Theme.text_dim
            font.pixelSize: Theme.font_tiny
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
