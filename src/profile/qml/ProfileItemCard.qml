import QtQuick
import Halvenport

// One inventory item as a clickable card: the rarity-tinted icon box, the name and the rarity and kind
// line. Selection wins over hover; a click on the selected card raises the click again.
Rectangle {
    id: card
    objectName: "ProfileItemCard"

    property var item
    property int index: -1
    property bool selected: false
    signal clicked(int index)

    readonly property bool hovered: area.containsMouse
    readonly property color rarity_color: item ? item.rarity_color : Theme.text_muted

    // The picture of an icon key; anything unknown, "" included, is the package.
    function icon_source(key) {
        if (key === "trophy") return "qrc:/Halvenport/icons/item-trophy.svg"
        if (key === "flame") return "qrc:/Halvenport/icons/item-flame.svg"
        if (key === "sparkles") return "qrc:/Halvenport/icons/sparkle.svg"
        return "qrc:/Halvenport/icons/package.svg"
    }

    height: 48
    radius: Theme.radius_medium
    color: selected ? Theme.control : hovered ? Theme.surface_raised : Theme.surface
    border.width: selected ? 2 : 1
    border.color: selected ? rarity_color : Theme.border
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: area
        objectName: "itemCardArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked(card.index)
    }
    Rectangle {
        objectName: "itemIconBox"
        x: 8
        y: 8
        width: 32
        height: 32
        radius: Theme.radius_item
        color: card.item ? card.item.rarity_background : Theme.transparent
        border.width: 1
        border.color: card.rarity_color

        SvgIcon {
            objectName: "itemIcon"
            x: 8
            y: 8
            width: 16
            height: 16
            source: card.icon_source(card.item ? card.item.icon : "")
            color: card.rarity_color
            Accessible.role: Accessible.Graphic
        }
    }
    Column {
        x: 50
        width: card.width - 58
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        PlainLabel {
            objectName: "itemName"
            width: parent.width
            text: card.item ? card.item.name : ""
            color: Theme.text_bright
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            objectName: "itemRarityLine"
            width: parent.width
            text: card.item ? card.item.rarity_label + " • " + card.item.kind_label : ""
            color: card.rarity_color
            font.pixelSize: Theme.font_tiny
        }
    }
}
