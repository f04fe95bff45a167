import QtQuick
import Halvenport

// Takes the place of the message rows while the conversation has none: a bubble icon and two lines,
// centred in a fixed 180 px block.
Item {
    id: block
    objectName: "chat_empty_state"

    property string friend_name: "Amigo"

    implicitHeight: 180

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: block.width
        spacing: 10

        SvgIcon {
            objectName: "chat_empty_icon"
            x: (block.width - 36) / 2
            width: 36
            height: 36
            source: "qrc:/Halvenport/icons/chat.svg"
            color: Theme.text_dim
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            objectName: "chat_empty_title"
            width: block.width
            text: "Início da conversa com " + block.friend_name
            color: Theme.text_muted
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            objectName: "chat_empty_hint"
            width: block.width
            text: "Diga olá para começar a conversar!"
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
