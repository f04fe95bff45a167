import QtQuick
import Halvenport

// While the own presence is "offline": says so above the friend list and offers to go online.
Rectangle {
    id: banner
    objectName: "banner_frame"

    signal go_online()

    implicitHeight: 52
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_medium

    Column {
        objectName: "banner_texts"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        PlainLabel {
            objectName: "banner_title"
            text: "Você está no Modo Offline"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "banner_detail"
            text: "Presença e chat social desconectados"
            color: Theme.text_muted
            font.pixelSize: 9
        }
    }

    Rectangle {
        objectName: "go_online_button"
        x: banner.width - 12 - 86
        y: 12
        width: 86
        height: 28
        radius: Theme.radius_small
        color: Theme.accent_deep

        MouseArea {
            objectName: "go_online_touch_area"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.go_online()
        }
        PlainLabel {
            objectName: "go_online_label"
            anchors.centerIn: parent
            text: "Ficar Online"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
        }
    }
}
