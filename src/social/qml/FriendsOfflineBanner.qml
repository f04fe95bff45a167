import QtQuick
import Halvenport

// Above the friend list: the offline mode the user chose, with the way back ("Ficar Online"); or, for
// a user who did not choose it, that the server cannot be reached now, which needs no button: the
// launcher reconnects by itself.
Rectangle {
    id: banner
    objectName: "banner_frame"

    // Whether the user chose to be offline; else the server cannot be reached.
    property bool chosen: true

    signal go_online()

    implicitHeight: Math.max(52, texts.implicitHeight + 12)
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_medium

    Column {
        id: texts
        objectName: "banner_texts"
        x: 12
        width: (banner.chosen ? go_online_button.x : banner.width) - 12 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        PlainLabel {
            objectName: "banner_title"
            width: parent.width
            text: banner.chosen ? "Você está no Modo Offline" : "Sem conexão com o servidor"
            elide: Text.ElideRight
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "banner_detail"
            width: parent.width
            text: banner.chosen ? "Presença e chat social desconectados"
                                : "Não é possível acessar a lista de amigos agora. O Halvenport reconecta sozinho."
            wrapMode: Text.WordWrap
            color: Theme.text_muted
            font.pixelSize: 9
        }
    }

    Rectangle {
        id: go_online_button
        objectName: "go_online_button"
        visible: banner.chosen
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
