import QtQuick
import Halvenport

// The current-status card: the presence of the profile shown (the viewer's own, live, on the own
// profile) and its region.
Rectangle {
    id: card

    property string status
    property string country

    readonly property color dot_color: Theme.presence_color(status)
    readonly property color text_color: status === "in_game" ? Theme.success
                                      : status === "online" ? Theme.accent_text
                                      : status === "away" ? Theme.warning : Theme.text_muted
    readonly property string status_text: status === "in_game" ? "Em jogo agora"
                                        : status === "online" ? "Online no Halvenport"
                                        : status === "away" ? "Ausente" : "Offline"

    implicitHeight: stack.implicitHeight + 28
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "profileStatusStack"
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        PlainLabel {
            objectName: "profileStatusTitle"
            width: stack.width
            text: "STATUS ATUAL"
            color: Theme.text_muted
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        Item {
            objectName: "profileStatusLine"
            width: stack.width
            height: Math.max(10, status_label.implicitHeight)

            Rectangle {
                objectName: "profileStatusDot"
                y: (parent.height - 10) / 2
                width: 10
                height: 10
                radius: Theme.radius_item
                color: card.dot_color
            }
            PlainLabel {
                id: status_label
                objectName: "profileStatusText"
                x: 18
                width: parent.width - 18
                height: parent.height
                text: card.status_text
                color: card.text_color
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_bold
            }
        }
        Loader {
            objectName: "profileRegionLoader"
            active: card.country !== ""
            visible: active
            width: stack.width
            sourceComponent: ProfileRegion { country: card.country }
        }
    }
}
