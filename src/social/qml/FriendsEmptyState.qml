import QtQuick
import Halvenport

// Fills the place of the friend rows when the loaded list holds nobody, or says why it could not be loaded.
Item {
    id: box
    objectName: "empty_state_box"

    property string title: "Nenhum amigo encontrado"
    property string hint: "Compartilhe seu código para adicionar amigos."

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
            text: box.title
            color: Theme.text_dim
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            objectName: "empty_state_hint"
            width: box.width
            text: box.hint
            color: Theme.text_dim
            font.pixelSize: Theme.font_tiny
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
