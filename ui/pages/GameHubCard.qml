import QtQuick
import Halvenport

// "CENTRAL DO JOGO": links to the store page (page 0) and the community hub (page 2).
Rectangle {
    id: hub
    objectName: "hubCard"
    signal open_page(int index)
    height: links.height + 32
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8

    component LinkRow: Rectangle {
        id: link
        property string label
        property url icon
        property color icon_color
        signal clicked()
        width: parent.width
        height: 36
        radius: 6
        border.width: 1
        border.color: "#262626"
        color: link_area.containsMouse ? "#222222" : "#1b1b1b"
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
        Text {
            x: 32
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: link.label
            font.pixelSize: 12
            font.weight: 600
            color: "#d9d9d9"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SvgIcon {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            source: "qrc:/Halvenport/icons/chevron-right.svg"
            color: "#6f6f6f"
        }
    }

    Column {
        id: links
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        Text {
            text: "CENTRAL DO JOGO"
            font.pixelSize: 11
            font.weight: 800
            color: "#a3a3a3"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LinkRow {
            objectName: "storeLink"
            label: "Página na Loja Orvek"
            icon: "qrc:/Halvenport/icons/cart.svg"
            icon_color: "#60a5fa"
            onClicked: hub.open_page(0)
        }
        LinkRow {
            objectName: "communityLink"
            label: "Hub da Comunidade"
            icon: "qrc:/Halvenport/icons/globe.svg"
            icon_color: "#a855f7"
            onClicked: hub.open_page(2)
        }
    }
}
