import QtQuick
import Halvenport

// While the conversation's history loads.
Item {
    objectName: "chatViewLoadingState"
    implicitWidth: text.implicitWidth + 80
    implicitHeight: text.implicitHeight + 80

    PlainLabel {
        id: text
        objectName: "loadingText"
        x: 40
        width: Math.max(0, parent.width - 80)
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: "Carregando histórico de conversa..."
        color: Theme.text_dim
        font.pixelSize: Theme.font_body
    }
}
