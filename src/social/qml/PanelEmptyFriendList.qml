import QtQuick
import Halvenport

// In place of the rows while the friend list is empty, or could not be loaded (then it says so instead).
Item {
    id: box
    objectName: "panelEmptyFriendList"

    property string title_text: "Nenhum amigo adicionado ainda."
    property string subtitle_text: "Compartilhe seu Friend Code acima com seus companheiros de guilda!"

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
            text: box.title_text
            color: Theme.text_dim
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            id: subtitle
            objectName: "emptySubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: box.subtitle_text
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
        }
    }
}
