import QtQuick
import Halvenport

// Offline mode, with the way back: "Ficar Online".
Rectangle {
    id: notice
    objectName: "panelOfflineNotice"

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
                    text: "Você está no Modo Offline"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_body
                    font.weight: Theme.weight_heavy
                }
                PlainLabel {
                    id: subtitle
                    objectName: "offlineSubtitle"
                    width: parent.width
                    text: "A presença social e a lista de amigos estão desativadas."
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_tiny
                }
            }
        }
        PanelButton {
            objectName: "goOnlineButton"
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
