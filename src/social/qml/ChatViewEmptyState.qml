import QtQuick
import Halvenport

// A loaded conversation without messages.
Item {
    id: state
    objectName: "chatViewEmptyState"

    property string friend_name

    implicitWidth: Math.max(title.implicitWidth, hint.implicitWidth)
    implicitHeight: title.implicitHeight + 8 + hint.implicitHeight + 120

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 8

        PlainLabel {
            id: title
            objectName: "emptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Início da conversa com " + state.friend_name
            color: Theme.text_dim
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            id: hint
            objectName: "emptyHint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Envie uma mensagem abaixo para combinar jogatinas!"
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
        }
    }
}
