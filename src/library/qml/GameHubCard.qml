import QtQuick
import Halvenport

// "CENTRAL DO JOGO": links to the store page (page 0) and the community hub (page 2).
Rectangle {
    id: hub
    objectName: "hubCard"
    signal open_page(int index)
    height: links.height + 32
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    component LinkRow: Rectangle {
        id: link
        property string label
        property url icon
        property color icon_color
        signal clicked()
        width: parent.width
        height: 36
        radius: Theme.radius_medium
        border.width: 1
        border.color: Theme.border
        color: link_area.containsMouse ? Theme.control : Theme.surface_raised
        Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
        MouseArea {
            id: link_area
            objectName: "area"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: link.clicked()
        }
        SvgIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: link.icon
            color: link.icon_color
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            x: 32
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: link.label
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_semibold
            color: Theme.text
        }
        SvgIcon {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            source: "qrc:/Halvenport/icons/chevron-right.svg"
            color: Theme.text_dim
        }
    }

    Column {
        id: links
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        PlainLabel {
            text: "CENTRAL DO JOGO"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
            color: Theme.text_muted
        }
        LinkRow {
            objectName: "storeLink"
            label: "Página na Loja Orvek"
            icon: "qrc:/Halvenport/icons/cart.svg"
            icon_color: Theme.accent_text
            onClicked: hub.open_page(0)
        }
        LinkRow {
            objectName: "communityLink"
            label: "Hub da Comunidade"
            icon: "qrc:/Halvenport/icons/globe.svg"
            icon_color: Theme.special
            onClicked: hub.open_page(2)
        }
    }
}
