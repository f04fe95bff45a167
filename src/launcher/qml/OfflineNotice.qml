import QtQuick
import Halvenport

// The strip under the top bar while the server cannot be reached: it says so once, for every page, and
// that what is installed here still plays. It goes by itself once the connection is back.
Rectangle {
    id: notice
    objectName: "offlineNotice"

    implicitHeight: 32
    color: Theme.warning_wash

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.warning_edge
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.warning
        }
        PlainLabel {
            objectName: "offlineNoticeTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: "Sem conexão com o servidor"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: Theme.text_bright
        }
        PlainLabel {
            objectName: "offlineNoticeDetail"
            anchors.verticalCenter: parent.verticalCenter
            text: "Você está offline: jogos instalados continuam jogáveis, e o Halvenport reconecta sozinho."
            font.pixelSize: Theme.font_small
            color: Theme.text_muted
            elide: Text.ElideRight
        }
    }
}
