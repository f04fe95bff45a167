import QtQuick
import Halvenport

// Offline mode, with the way back: "Ficar Online"; or, for a user who did not choose it, that the
// server cannot be reached now, which needs no button: the launcher reconnects by itself.
Rectangle {
    id: notice
    objectName: "panelOfflineNotice"

    // Whether the user chose to be offline; else the server cannot be reached.
    property bool chosen: true

    signal go_online()

    implicitHeight: 52
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_large

    BoxLayout {
        anchors.fill: parent
        left_padding: 14
        right_padding: 14
        spacing: 12
        alignment: BoxLayout.SpaceBetween

        Item {
            objectName: "offlineTexts"
            implicitWidth: Math.max(title.implicitWidth, subtitle.implicitWidth)
            implicitHeight: 52

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 2

                PlainLabel {
                    id: title
                    objectName: "offlineTitle"
                    width: parent.width
                    text: notice.chosen ? "Você está no Modo Offline" : "Sem conexão com o servidor"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_body
                    font.weight: Theme.weight_heavy
                }
                PlainLabel {
                    id: subtitle
                    objectName: "offlineSubtitle"
                    width: parent.width
                    text: notice.chosen ? "A presença social e a lista de amigos estão desativadas."
                                        : "Não é possível acessar a lista de amigos agora. O Halvenport reconecta sozinho."
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_tiny
                }
            }
        }
        PanelButton {
            objectName: "goOnlineButton"
            visible: notice.chosen
            BoxLayout.minimum: 96
            BoxLayout.maximum: 96
            BoxLayout.fill_cross: false
            implicitWidth: 96
            implicitHeight: 30
            radius: Theme.radius_item
            rest_color: Theme.accent_deep
            label: "Ficar Online"
            onClicked: notice.go_online()
        }
    }
}
