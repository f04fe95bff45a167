import QtQuick
import Halvenport

// In place of the rows while the friend list is empty.
Item {
    objectName: "panelEmptyFriendList"
    implicitHeight: title.implicitHeight + subtitle.implicitHeight + 90

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 10

        PlainLabel {
            id: title
            objectName: "emptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Nenhum amigo adicionado ainda."
            color: Theme.text_dim
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            id: subtitle
            objectName: "emptySubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Compartilhe seu Friend Code acima com seus companheiros de guilda!"
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
        }
    }
}
